// NETFILE, NET, LINE/TR and VIA records: the nets, their route pieces and
// vias, lines on planes and documentation layers as obstacle pieces, and
// component lines; at the end every net's connections are built from the
// pieces collected.
#include <cstdio>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/obspieces/collect.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "frame/status.h"
#include "translators/common/status_lines.h"
#include "translators/tango/tango_state.h"

namespace tango {
namespace {

// Creates the nets and collects routes, vias and lines as loose pieces that FinishConnectivity
// turns into connections. ParseNets fills netOfNumber, through which later records find their
// board net, so NET records must come before the traces and vias that name a net. parseTrace sorts
// each line by its component and net numbers into a component obstacle, a free line or a net's
// route. Free lines off the copper layers go to a separate obstacle collection, and obstaclePieces
// tells the last step to build it.
constexpr uint16_t kPlaneNetFlags = NET_FLAG_DISABLED | NET_FLAG_NOSHOVE | NET_FLAG_NORIPUP |
                                    NET_FLAG_NOSHARE | NET_FLAG_NORECONNECT;

// Layers 2 and 3, POWER and GROUND, are left out, so free lines on them become obstacle pieces.
bool isCopper(int layer) {
  return layer == 0 || layer == 1 || (layer >= 4 && layer <= 7) || layer >= 19;
}

uint32_t cornerInfo(int16_t layer, int32_t width) {
  // The width is kept to the low sixteen bits: 70000 is cut to 65535, so that it cannot spill into
  // the layer number.
  const uint32_t w = width < 0 ? 0 : width > 0xFFFF ? 0xFFFF : uint32_t(width);
  return (uint32_t(layer) << CORNER_LAYER_SHIFT) | w;
}

void addPiece(int16_t net, int16_t layer, int32_t width, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2) {
  auto conn = std::make_unique<Conn>();
  *conn = Conn{};
  conn->net = net;
  conn->corners = 2;
  conn->corner[0] = {x1, y1, cornerInfo(layer, width)};
  conn->corner[1] = {x2, y2, cornerInfo(layer, width)};
  SegAdd(conn.get());
}

void ComponentLine(int32_t number, int32_t width, uint32_t mask, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2) {
  const CompInfo *info = CompOfNumber(number);
  if (!info) return;
  auto built = std::make_unique<Obs>();
  *built = Obs{};
  built->net = OBS_NO_NET;
  built->corners = 2;
  built->corner[0] = {Minus(x1, info->x), Minus(y1, info->y), 0, 0};
  built->corner[1] = {Minus(x2, info->x), Minus(y2, info->y), 0, 0};
  built->width = Db60(width);
  built->type = 7;
  built->flags = 0x1;
  built->owner = info->footprint;
  StoreObstacle(*built, mask);
}

void FreeLine(int layer, uint32_t mask, int32_t width, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2) {
  if (!isCopper(layer)) {
    ForEachLayer(mask, [&](int16_t n) {
      ObsSegAdd(x1, y1, x2, y2, Db60(width), 0, n);
      St().obstaclePieces = true;
    });
    return;
  }
  ForEachLayer(mask, [&](int16_t n) { addPiece(0, n, width, x1, y1, x2, y2); });
}

void NetLine(int32_t width, uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t tangoNet) {
  State &s = St();
  const int16_t net = NetOfNumber(tangoNet);
  if (net == 0) {
    tr::LogLineError(s.reader, "%s", LangStr(49463));
    return;
  }
  // A trace of no width gets 10, the width ParseNets gives a net.
  ForEachLayer(mask, [&](int16_t n) { addPiece(net, n, width > 0 ? width : 10, x1, y1, x2, y2); });
  ++s.traceCount;
  char text[64];
  kv::MsgFormat<49451>(text, sizeof text, long(s.traceCount));
  tr::Status(11, text);
}

} // namespace

int16_t NetOfNumber(int32_t number) {
  auto it = St().netOfNumber.find(number);
  return it == St().netOfNumber.end() ? 0 : it->second;
}

void ParseNetfile() {
  State &s = St();
  const std::string file = ReadString();
  if (file == "XX") {
    tr::LogLineError(s.reader, "%s", LangStr(49010));
    NextRecord();
    return;
  }
  ReadString();
  // ParseNets compares net numbers with these two in variant 17, so this record has to be read
  // before the nets.
  s.planeNet1 = ReadInt();
  ReadString();
  s.planeNet2 = ReadInt();
  NextRecord();
}

void ParseNets() {
  State &s = St();
  do {
    ++s.netRecords;
    const std::string name = ReadString();
    const int32_t number = ReadInt();
    std::string word;
    if (s.variant == 20) {
      for (int i = 0; i < 3; ++i)
        ReadInt();
      word = ReadWord();
    }
    // Number 0 stands for no net in the trace and via records, so it gets none here.
    if (number != 0) {
      const int16_t net = NetCreate();
      if (net <= 0) {
        NextRecord();
        continue;
      }
      Net rec;
      NetGet(net, &rec);
      rec.name = NameCreate(name.c_str());
      if (s.variant == 17) {
        if (number == s.planeNet1 || number == s.planeNet2) rec.flags = kPlaneNetFlags;
      } else if (word != "NP") {
        rec.flags = kPlaneNetFlags;
        char note[128];
        std::snprintf(note, sizeof note, "%d %s", int(number), word.c_str());
        NoteCreate(note);
      }
      rec.W = 10;
      NetPut(net, &rec);
      // netNumbers is indexed by board net and grows to reach it: net 5 needs a size of 6.
      if (size_t(net) >= s.netNumbers.size()) s.netNumbers.resize(size_t(net) + 1, 0);
      s.netNumbers[size_t(net)] = number;
      // emplace keeps the first net when a number comes twice.
      s.netOfNumber.emplace(number, net);
      char text[64];
      kv::MsgFormat<49841>(text, sizeof text, int(net));
      tr::Status(10, text);
    }
    NextRecord();
  } while (SameKeyword());
}

void parseTrace() {
  const int32_t width = ReadInt(), layer = ReadInt();
  const int32_t x1 = Db60(ReadInt()), y1 = Db60(ReadInt()), x2 = Db60(ReadInt()),
                y2 = Db60(ReadInt());
  const int32_t net = ReadInt(), number = ReadInt();
  const uint32_t mask = TangoLayerMask(layer);
  // The component number decides first, so a line of a component ignores its net. A negative
  // number is read and dropped.
  if (number > 0)
    ComponentLine(number, width, mask, x1, y1, x2, y2);
  else if (number == 0 && net == 0)
    FreeLine(layer, mask, width, x1, y1, x2, y2);
  else if (number == 0)
    NetLine(width, mask, x1, y1, x2, y2, net);
  NextRecord();
}

void parseOneVia() {
  State &s = St();
  // Vias look up their net by number, so one ahead of all NET records is refused.
  if (s.netRecords == 0) {
    tr::LogLineError(s.reader, "%s", LangStr(49091));
    NextRecord();
    return;
  }
  const uint8_t shape = ReadWord() == "CR" ? PAD_ROUND : PAD_SQUARE;
  // Sizes are halved after conversion because pad extents are measured from the centre.
  const int32_t half = Db60(ReadInt()) / 2, hd = Db60(ReadInt()) / 2;
  const int kind = PlaneKind(ReadWord());
  const int32_t x = Db60(ReadInt()), y = Db60(ReadInt());
  const int32_t tangoNet = ReadInt();
  // A via of no known net is dropped before it takes a via padstack.
  const int16_t net = tangoNet == 0 ? 0 : NetOfNumber(tangoNet);
  // A via with net number 0 is kept as a piece of no net.
  if (tangoNet != 0 && net == 0) {
    tr::LogLineError(s.reader, "%d %d", int(tangoNet), int(s.netRecords));
    tr::LogLineError(s.reader, "%s", LangStr(49464));
  } else {
    auto work = std::make_unique<Thru>();
    *work = Thru{};
    PadThruLayers(*work, shape, half, half, LayerWordMask("AL"), kind, hd, "AL");
    const int16_t via = FindViaCode(*work, kind);
    auto conn = std::make_unique<Conn>();
    *conn = Conn{};
    conn->net = net;
    conn->corners = 1;
    // One corner makes the piece a via; its number is cut to eight bits before the shift.
    conn->corner[0] = {x, y, uint32_t(uint8_t(via)) << CORNER_VIA_SHIFT};
    SegAdd(conn.get());
  }
  NextRecord();
}

bool FinishConnectivity() {
  State &s = St();
  Db h;
  DbGet(&h);
  PlMakePoly();
  // Net 0 holds the pieces that name no net, such as free lines and plane pads; it is handled
  // before the named nets.
  SegReconn(0);
  char text[600];
  for (int16_t n = 1; n <= h.netCount; ++n) {
    Net rec;
    NetGet(n, &rec);
    std::snprintf(text, sizeof text, LangCache(49877), NameStr(rec.name));
    tr::Status(12, text);
    // An interrupt leaves the remaining nets and the obstacle pieces unbuilt, and false tells the
    // caller so.
    if (frame::AskInterrupt()) return false;
    SegReconn(n);
  }
  if (s.obstaclePieces) PlObsSeg(0);
  // Padding to 75 characters blanks out what a longer net line left behind.
  std::snprintf(text, sizeof text, "%-75s", LangStr(49899));
  tr::Status(12, text);
  return true;
}

} // namespace tango
