// I: CN, IPT, ATR and ASG, board mode.
#include "translators/pdif/pdif_instance.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_mirror.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_shapes.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Turns one instance block into a board component or, in netlist mode, into component and
// pin-reference records. ParseInstance picks the mode, finds the footprint and creates the
// component, then lets the keyword handlers fill one shared Instance. The component record is
// written back last, because the mirrored footprint can be chosen once the side is known. The
// token and text attributes come from the shared Reader; counters, name maps and the current
// footprint copy come from RunState.
constexpr uint8_t kTextMirrored = 0x1;

// Working copy of the component being read. Angles are in minutes, 21600 to a turn; side is 0
// unmirrored, 1 after MR Y and 2 after PS B. Nothing in comp reaches the board until ParseInstance
// calls CompPut.
struct Instance {
  int16_t index = 0, footprint = 0, pads = 0;
  Comp comp{};
  int32_t angle = 0;
  int side = 0;
};

void connections(const Instance &in) {
  Reader &r = TheReader();
  auto piece = std::make_unique<Conn>();
  int n = 0;
  while (MoreInBlock()) {
    NextToken();
    // Counted before the "?" test, so an unconnected pin still takes its place: "A ? B" joins pin
    // 1 to A and pin 3 to B.
    ++n;
    if (r.token == "?") continue;
    const int16_t net = NetFind(r.token.c_str());
    if (!net) {
      PdifLineErrorMsg(45612);
      continue;
    }
    // A pin the footprint lacks gets no connection.
    if (n > in.pads) {
      PdifLineErrorMsg(45613);
      continue;
    }
    // The buffer is reused for each pin, so it is cleared to leave just this end and its net set.
    std::memset(piece.get(), 0, sizeof(Conn));
    piece->compA = in.index;
    piece->pinA = int16_t(n);
    piece->net = net;
    SegAdd(piece.get());
  }
  SkipBlock();
}

// The angle kept within one turn and never negative: a turn the other way
// round is the same place, and the reference text turns its offset by it.
int32_t turned(int32_t angle, int32_t by) { return ((angle + by) % 21600 + 21600) % 21600; }

// Handles the entries in file order. The reference text is made with the angle gathered so far, so
// a rotation that follows NL does not turn it.
void attributes(Instance &in) {
  Reader &r = TheReader();
  if (FindKeyword("IN") != 1) return;
  for (;;) {
    const int k = FindKeyword("PL,RO,PA,MR,PS,NL");
    if (k == 0) break;
    switch (k) {
    case 1:
      in.comp.x = ReadCoord();
      in.comp.y = ReadCoord();
      break;
    case 2:
      // RO counts quarter turns and adds to any angle already read: RO 1 with PA 30 gives 5400 +
      // 1800 = 7200. A negative count also works, as -1 gives -5400, which turned() makes 16200.
      in.angle = turned(in.angle, (ReadInt() % 4) * 5400);
      break;
    case 3:
      // Whole degrees, reduced before the multiplication so that the product stays small: 450
      // becomes 90, or 5400 minutes.
      in.angle = turned(in.angle, (ReadInt() % 360) * 60);
      break;
    case 4:
      NextToken();
      // MR and PS write the same field, so the later one wins; an MR N after PS B puts the side
      // back to 0.
      if (r.token == "N")
        in.side = 0;
      else if (r.token == "Y")
        in.side = 1;
      else
        PdifLineErrorMsg(45614);
      break;
    case 5:
      NextToken();
      if (r.token == "B")
        in.side = 2;
      else
        PdifLineErrorMsg(45615);
      break;
    default:
      InstanceRefText(int16_t(-in.index), in.comp.name, in.angle);
      break;
    }
    SkipBlock();
  }
  SkipBlock();
}

uint32_t SymHeaderName(int16_t sym) {
  SymHeader h;
  SymGetHeader(sym, &h);
  return h.name;
}

// The footprint "NAME-M" of mirrored instances, made on its first use.
int16_t mirroredFootprint(int16_t footprint, int side) {
  // The name built here must match the one CreateMirroredSym gives its copy. Otherwise the search
  // would miss it and a new footprint would be made for each mirrored instance.
  const char *name = NameStr(SymHeaderName(footprint));
  const std::string mirrored = std::string(name ? name : "") + "-M";
  if (int16_t g = SymFind(mirrored.c_str())) return g;
  const int16_t g = CreateMirroredSym(footprint, side);
  MirrorSymObstacles(footprint, g);
  return g;
}

} // namespace

// Netlist mode: the component of a name, written on its first use.
int NetlistComp(uint32_t name) {
  RunState &run = Run();
  auto found = run.componentNumber.find(name);
  if (found != run.componentNumber.end()) return found->second;
  if (int(run.componentNames.size()) >= tr::kNumberMax) return 0;
  run.componentNames.push_back(name);
  const int n = int(run.componentNames.size());
  run.componentNumber.emplace(name, n);
  const char *text = NameStr(name);
  tr::WriteName(text ? text : "");
  tr::WriteName(run.packageId.c_str());
  const char *fp = NameStr(run.footprintCopy->hdr.name);
  tr::WriteName(fp ? fp : "");
  Comp comp;
  DbDefault(KIND_COMP, &comp, int16_t(n));
  comp.package = int16_t(run.packages);
  comp.footprint = 0;
  comp.flags = 0x2000;
  tr::WriteRecord(KIND_COMP, &comp);
  char line[256];
  kv::MsgFormat<45610>(line, sizeof line, n);
  tr::Status(12, line);
  return n;
}

namespace {

// Pushes one number per token, with 0 for "?" and for an unknown net, so that entry i - 1 belongs
// to pin i.
void netlistPins(std::vector<int> &pinNets) {
  Reader &r = TheReader();
  RunState &run = Run();
  char text[256];
  while (MoreInBlock()) {
    NextToken();
    int net = 0;
    if (r.token != "?") {
      auto found = run.netNumber.find(r.token);
      if (found == run.netNumber.end())
        PdifLineErrorMsg(45612);
      else
        net = found->second;
      kv::MsgFormat<45670>(text, sizeof text, ++run.connections);
      tr::Status(13, text);
    }
    pinNets.push_back(net);
  }
  SkipBlock();
}

// The name after RD selects or creates the component at once, and a later RD replaces an earlier
// one. The value after PN is read and dropped.
void netlistAssignment(int &component) {
  Reader &r = TheReader();
  for (;;) {
    const int k = FindKeyword("RD,PN");
    if (k == 0) return;
    NextToken();
    if (k == 1) component = NetlistComp(NameCreate(r.token.c_str()));
    SkipBlock();
  }
}

// Netlist mode: an instance as a component (merged by its reference
// designator) and the pin references of its connected pins.
void netlistInstance() {
  Reader &r = TheReader();
  RunState &run = Run();
  NextToken(); // the footprint: the latest COMP_DEF's stands for it
  NextToken();
  const uint32_t name = NameCreate(r.token.c_str());
  // Nets are collected first and written after the loop, since the ASG block that names the
  // component may follow the CN block.
  std::vector<int> pinNets;
  int component = 0;
  for (;;) {
    const int k = FindKeyword("CN,IPT,ATR,ASG");
    if (k == 0) break;
    if (k == 1)
      netlistPins(pinNets);
    else if (k == 4)
      netlistAssignment(component);
    else
      SkipBlock();
  }
  // Without a reference designator the instance's own name identifies the component.
  if (!component) {
    component = NetlistComp(name);
    char text[256];
    kv::MsgFormat<45610>(text, sizeof text, int(run.componentNames.size()));
    tr::Status(12, text);
  }
  // Still 0 when the component limit is reached; the pins then have no component to refer to and
  // are dropped.
  if (!component) return;
  const Sym &fp = *run.footprintCopy;
  for (size_t i = 1; i <= pinNets.size(); ++i) {
    if (pinNets[i - 1] == 0) continue;
    // A pin the footprint lacks has no name to refer to it by.
    if (int(i) > fp.hdr.pads) {
      PdifLineErrorMsg(45613);
      continue;
    }
    const char *pad = fp.pad[i].name ? NameStr(fp.pad[i].name) : nullptr;
    tr::WriteName(pad ? pad : "");
    tr::WritePinRef(component, pinNets[i - 1]);
  }
}

} // namespace

void ParseInstance() {
  Reader &r = TheReader();
  RunState &run = Run();
  if (run.netlist) {
    netlistInstance();
    return;
  }
  char text[256];
  kv::MsgFormat<45610>(text, sizeof text, ++run.components);
  tr::Status(12, text);
  Db h;
  DbGet(&h);
  h.flags |= DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED;
  DbPut(&h);
  NextToken();
  const std::string footprintName = r.token;
  Instance in;
  in.footprint = SymFind(footprintName.c_str());
  if (!in.footprint) {
    // An unknown footprint ends the instance before CompCreate, so no empty component stays
    // behind, though the number has been used up.
    PdifLineErrorMsg(45611);
    SkipBlock();
    return;
  }
  in.pads = SymPads(in.footprint);
  in.index = CompCreate();
  CompGet(in.index, &in.comp);
  NextToken();
  // A name too long for a name of the board gives way to a numbered one.
  char numbered[16];
  // The number is padded with blanks to three places, so instance 7 becomes "MR  7".
  std::snprintf(numbered, sizeof numbered, "MR%3d", run.components);
  in.comp.name = NameCreate(r.token.empty() || r.tokenCut ? numbered : r.token.c_str());
  auto pack = run.packageOf.find(footprintName);
  in.comp.package = pack != run.packageOf.end() ? pack->second : int16_t(run.compDefs);
  for (;;) {
    const int k = FindKeyword("CN,IPT,ATR,ASG");
    if (k == 0) break;
    if (k == 1)
      connections(in);
    else if (k == 3)
      attributes(in);
    else
      SkipBlock();
  }
  // The pin count came from the plain footprint and still holds for the mirrored one, which keeps
  // the same pads under the same numbers.
  in.comp.footprint = in.footprint;
  if (in.side != 0) {
    in.comp.footprint = mirroredFootprint(in.footprint, in.side);
    in.comp.flags |= COMP_FLAG_MIRRORED;
  }
  in.comp.rotation = int16_t(in.angle);
  CompPut(in.index, &in.comp);
}

// Reads the position from the open block and puts the text on the layers of the reader's current
// mask. The owner is stored as given, negative for a component; name 0 gives an empty text.
void InstanceRefText(int16_t owner, uint32_t name, int32_t r) {
  const Reader &rd = TheReader();
  const int32_t mask = CurrentMask();
  Text t;
  DbDefault(KIND_TEXT, &t, 0);
  const char *s = name ? NameStr(name) : nullptr;
  std::string str = s ? s : "";
  // Shortened before the copy, so that at most TEXT_MAX_CHARS characters and the terminator are
  // written.
  if (str.size() > size_t(TEXT_MAX_CHARS)) str.resize(TEXT_MAX_CHARS);
  std::memcpy(t.string, str.c_str(), str.size() + 1);
  int32_t x = ReadCoord(), y = ReadCoord();
  t.W = rd.attr.width != 0 ? rd.attr.width : UserDiv() * 10;
  t.H = rd.attr.textSize;
  t.Rad = 0;
  // For a quarter turn both the text and its offset are turned back by r. With r = 5400 the
  // rotation is 16200 and the offset (100, 0) becomes (0, -100). Any other angle, zero included,
  // leaves the offset alone and uses the reader's text rotation.
  if (r != 0 && r % 5400 == 0) {
    t.rotation = int16_t(21600 - r);
    const int q = (r / 5400) % 4;
    const int32_t ox = x, oy = y;
    if (q == 1) x = oy, y = -ox;
    if (q == 2) x = -ox, y = -oy;
    if (q == 3) x = -oy, y = ox;
  } else {
    t.rotation = int16_t((rd.attr.textRot & 3) * 5400);
  }
  t.x = x;
  t.y = y;
  t.owner = owner;
  t.type = 1;
  if (rd.attr.textMirror) t.flags |= kTextMirrored;
  TextOnLayers(mask, t);
}

} // namespace pdif
