// NET_DEF: N, DG, W, V, POLY, R and ARC; and MinTree.
#include "translators/pdif/pdif_nets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/net.h"
#include "frame/status.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_shapes.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Reads the net section and gives each net its wires, vias, polygons, rectangles and arcs.
// ParseNetDef creates the net, then passes each block to a handler; wires, vias and arcs share one
// Section, whose piece buffer is reused and whose info word carries a wire's width and layer on to
// later vias. In netlist mode the net's name and record are written instead, and its number is
// kept for the instances. MinTree reconnects the nets one by one and relies on their pieces having
// been added.
constexpr uint32_t kClearedBits = 0x7u << 24; // locked, latched, arc

// The wire width in PDIF units, as a corner's info word holds it.
uint32_t wireWidth() {
  const int32_t ud = UserDiv();
  const int32_t w = TheReader().attr.width;
  int64_t units = 10;
  if (w > 0)
    units = w / ud;
  else if (Run().defaultWidth != 0)
    units = Run().defaultWidth / ud;
  return uint32_t(std::clamp<int64_t>(units, 0, CORNER_WIDTH_MASK));
}

// Reads the point pairs to the end of the block into the piece, at most a
// connection's corners; false when more were given.
bool readPieceCorners(Conn &piece, uint32_t info) {
  piece.corners = 0;
  bool full = false;
  while (MoreInBlock()) {
    const int32_t x = ReadCoord(), y = ReadCoord();
    // Further points are read and dropped, so that the reader still arrives at the end of the
    // block.
    if (piece.corners >= CONN_MAX_CORNERS) {
      full = true;
      continue;
    }
    ConnCorner &c = piece.corner[piece.corners++];
    c.x = x;
    c.y = y;
    c.info = info;
  }
  return !full;
}

// Adds the piece once per board layer of the reader's layer.
void addOnLayers(Conn &piece) {
  const int32_t mask = TheReader().attr.layerMask;
  // Stops at an empty mask and also at the negative special sets, for which no pieces are added.
  if (mask <= 0) return;
  for (int layer : MaskLayers(mask)) {
    for (int i = 0; i < piece.corners; ++i)
      piece.corner[i].info =
          (piece.corner[i].info & ~CORNER_LAYER_MASK) | (uint32_t(layer) << CORNER_LAYER_SHIFT);
    SegAdd(&piece);
  }
}

// Lives for the whole NET_DEF section, so the info word and polygon width carry over from one net
// to the next.
struct Section {
  std::unique_ptr<Conn> piece = std::make_unique<Conn>();
  uint32_t info = 0; // the info word the last wire left
  int32_t polygonWidth = 0;
};

void wire(Section &s, int16_t net) {
  // Clears the old width, via and flag bits but keeps the layer field left by the previous wire.
  s.info = (s.info & ~(CORNER_WIDTH_MASK | CORNER_VIA_MASK | kClearedBits)) | wireWidth();
  Conn &p = *s.piece;
  p.net = net;
  // Too many points are reported, yet the wire is still added with the corners that fitted.
  if (!readPieceCorners(p, s.info)) PdifLineErrorMsg(45507);
  if (p.corners < 2)
    PdifLineErrorMsg(45508);
  else
    addOnLayers(p);
  // Kept for the vias that follow: after a wire on layers 1 and 3 they carry layer 3 and that
  // wire's width.
  if (p.corners > 0) s.info = p.corner[p.corners - 1].info;
  SkipBlock();
}

void via(Section &s, int16_t net) {
  Conn &p = *s.piece;
  p.corners = 1;
  p.corner[0].x = ReadCoord();
  p.corner[0].y = ReadCoord();
  const int32_t t = ReadInt();
  // A via names a via padstack of the board: one the template lacks is
  // its first.
  uint32_t code = t >= 51 && t <= 63 ? uint32_t(t - 49) : 1;
  if (code > uint32_t(ViaCount())) code = 1;
  p.corner[0].info = (s.info & ~(CORNER_VIA_MASK | kClearedBits)) | (code << CORNER_VIA_SHIFT);
  p.net = net;
  SegAdd(&p);
  SkipBlock();
}

// A POLYAP width applies to the outlines after it. If none has been given, the first outline takes
// the run's polygon aperture, which then stays in the section for later polygons.
void polygon(Section &s, int16_t net) {
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  for (;;) {
    const int k = FindKeyword("OL,CV,PV,POLYAP");
    if (k == 0) return;
    if (k == 1) {
      ReadInt();
      o.corners = 0;
      ReadPolyPoints(o);
      if (s.polygonWidth == 0) s.polygonWidth = Run().polygonAperture;
      o.type = 1;
      o.width = s.polygonWidth;
      o.owner = 0;
      o.net = net;
      // The outline has been read by now even if the reader has no layer, so skipping the obstacle
      // does not disturb the parsing.
      if (TheReader().attr.layerMask != 0) CreateShapeObstacle(o);
    } else if (k == 4) {
      s.polygonWidth = ReadCoord();
    }
    SkipBlock();
  }
}

void rectangle(int16_t net) {
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  ReadRectCorners(o);
  o.net = net;
  o.type = 0;
  o.owner = 0;
  o.width = CurrentWidth();
  if (TheReader().attr.layerMask != 0) CreateShapeObstacle(o);
}

// A new net of the name; 0 (the block skipped) when the name is refused.
int16_t newNet(const std::string &name) {
  if (name.empty() || NetFind(name.c_str()) != 0) {
    PdifLineErrorMsg(name.empty() ? 45504 : 45506);
    SkipBlock();
    return 0;
  }
  if (DebugMode) OutFormat("ParseNetDef Net %s", name.c_str());
  char text[256];
  kv::MsgFormat<45501>(text, sizeof text, ++Run().nets);
  tr::Status(9, text);
  const int16_t net = NetCreate();
  Net rec;
  NetGet(net, &rec);
  rec.name = NameCreate(name.c_str());
  rec.W = 10;
  NetPut(net, &rec);
  return net;
}

// Netlist mode: the net's name and net records; its number is kept for
// the instances.
void netlistNet(const std::string &name) {
  RunState &run = Run();
  if (name.empty()) {
    PdifLineErrorMsg(45504);
    SkipBlock();
    return;
  }
  std::string upper = name;
  for (char &ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  // Tested before the count goes up, so no net gets a number above the limit.
  if (run.nets >= tr::kNumberMax) {
    PdifLineErrorMsg(45966);
    SkipBlock();
    return;
  }
  char text[256];
  kv::MsgFormat<45501>(text, sizeof text, ++run.nets);
  tr::Status(9, text);
  tr::WriteName(upper.c_str());
  Net rec;
  DbDefault(KIND_NET, &rec, int16_t(run.nets));
  rec.W = 10;
  tr::WriteRecord(KIND_NET, &rec);
  // The upper-case name is the key. An existing entry is not replaced, so a repeated name keeps
  // its first number.
  run.netNumber.emplace(upper, run.nets);
  SkipBlock();
}

} // namespace

// Needs exactly three points. The first one given moves to the middle and carries the arc bit, so
// A, B, C is stored as B, A, C with A marked.
void ParseNetArc(int16_t net, Conn &piece) {
  const uint32_t info = wireWidth();
  const bool whole = readPieceCorners(piece, info);
  if (piece.corners >= 2) {
    std::swap(piece.corner[0], piece.corner[1]);
    piece.corner[1].info |= CORNER_ARC;
  }
  piece.flags |= CONN_FLAG_ARC;
  piece.net = net;
  SkipBlock();
  if (!whole || piece.corners != 3)
    PdifLineErrorMsg(45509);
  else
    addOnLayers(piece);
  // The piece is shared with the wires and vias that follow, which must not inherit the arc flag.
  piece.flags &= uint16_t(~CONN_FLAG_ARC);
}

void ParseNetDef() {
  Reader &r = TheReader();
  Section s;
  std::memset(s.piece.get(), 0, sizeof(Conn));
  for (;;) {
    r.section = "DETAIL/NET_DEF";
    if (FindKeyword("N") != 1) return;
    NextToken();
    if (r.tokenCut) {
      PdifLineErrorMsg(45505);
      SkipBlock();
      continue;
    }
    if (Run().netlist) {
      netlistNet(r.token);
      continue;
    }
    const int16_t net = newNet(r.token);
    // newNet has already reported the error and skipped the block, so reading goes on with the
    // next N.
    if (!net) continue;
    while (FindKeyword("DG") == 1) {
      for (;;) {
        const int k = FindKeyword("W,V,POLY,R,ARC");
        if (k == 0) break;
        if (k == 1)
          wire(s, net);
        else if (k == 2)
          via(s, net);
        else if (k == 3)
          polygon(s, net);
        else if (k == 4)
          rectangle(net);
        else
          ParseNetArc(net, *s.piece);
      }
    }
  }
}

// Returns 0 when the user interrupts; nets handled before that stay reconnected. The question is
// asked before each net, so a net is never left out halfway by it.
int MinTree() {
  Db h;
  DbGet(&h);
  char text[512];
  for (int16_t n = 1; n <= h.netCount; ++n) {
    Net rec;
    NetGet(n, &rec);
    const char *name = rec.name ? NameStr(rec.name) : "";
    kv::MsgFormat<45502>(text, sizeof text, name ? name : "");
    tr::Status(13, text);
    if (frame::AskInterrupt()) return 0;
    SegReconn(n);
  }
  kv::MsgFormat<45503>(text, sizeof text, "MinTree complete");
  tr::Status(13, text);
  return 1;
}

} // namespace pdif
