// COMP and PAD records: the footprint of each Tango component is built from
// its pads in the first pass, the component placed on it and its pads tied
// to their nets in the second. Every distinct pad becomes a padstack; free
// pads become one-pad components, or vias where they meet a plane.
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/footprint_pads.h"
#include "translators/common/status_lines.h"
#include "translators/tango/tango_state.h"

namespace tango {
namespace {

// Turns component and pad records into padstacks, footprints, placed components and connection
// pieces. ParseCompPads gathers the pads of each numbered component into a footprint at board
// positions; parseCompName then creates the component and makes those pads relative to it, and
// AddPadNet ties them to nets. The three share the comps map of the run state, keyed by Tango
// component number, and a component without a footprint is not placed, so pads must be read first.
// Padstacks are shared through a hash of their pad shapes, while vias come from the numbered slots
// of the template.
struct PadRecord {
  std::string shape, side, type, name;
  // readPad leaves x and y converted by Db60, but sx, sy and drill as read; ParseCompPads converts
  // and halves those.
  int32_t sx = 0, sy = 0, drill = 0, x = 0, y = 0, net = 0, number = 0;
};

// Extents are half sizes measured from the pad's centre: 0 and 2 run along x, 1 and 3 along y.
PadShape shapeOf(uint8_t shape, int32_t hx, int32_t hy) {
  PadShape p{};
  p.shape = shape;
  p.extent[0] = p.extent[2] = hx;
  p.extent[1] = p.extent[3] = hy;
  return p;
}

void putOn(Thru &t, uint32_t mask, const PadShape &p) {
  ForEachLayer(mask, [&](int16_t n) { t.pad[n] = p; });
}

bool samePad(const PadShape &a, const PadShape &b) {
  return a.shape == b.shape && std::memcmp(a.extent, b.extent, sizeof a.extent) == 0;
}

bool samePads(const Thru &a, const Thru &b) {
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers && n < LEV_SLOTS; ++n)
    if (!samePad(a.pad[n], b.pad[n])) return false;
  return true;
}

// It mixes in just the fields that samePads compares, over the same layers. Hashing anything more
// would put equal padstacks under different keys, and FindSamePadstack would miss them.
uint64_t padsHash(const Thru &t) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers && n < LEV_SLOTS; ++n) {
    mix(t.pad[n].shape);
    for (int32_t e : t.pad[n].extent)
      mix(uint32_t(e));
  }
  return h;
}

void copyPads(Thru &to, const Thru &from) {
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers && n < LEV_SLOTS; ++n)
    to.pad[n] = from.pad[n];
}

int16_t FindSamePadstack(const Thru &work) {
  auto it = St().padstacksByPads.find(padsHash(work));
  if (it == St().padstacksByPads.end()) return 0;
  Thru other;
  for (int16_t i : it->second) {
    ThruGet(i, &other);
    if (samePads(work, other)) return i;
  }
  return 0;
}

int16_t NewPadstack(const Thru &work) {
  const int16_t index = ThruCreate();
  Thru rec;
  DbDefault(KIND_THRU, &rec, index);
  copyPads(rec, work);
  ThruPut(index, &rec);
  St().padstacksByPads[padsHash(work)].push_back(index);
  return index;
}

int16_t padstackOf(const Thru &work) {
  const int16_t same = FindSamePadstack(work);
  return same ? same : NewPadstack(work);
}

uint8_t shapeCode(const std::string &word, int32_t hx, int32_t hy) {
  // Equal half sizes of 30 by 30 give a round pad, 30 by 45 an oblong one.
  if (word == "RR" || word == "EL") return hx == hy ? PAD_ROUND : PAD_OBLONG;
  if (word == "SQ") return PAD_RECT;
  if (word == "MH" || word == "TG") return PAD_ROUND;
  return PAD_OVAL;
}

PadRecord readPad(bool sizes) {
  PadRecord p;
  if (sizes) {
    p.shape = ReadWord();
    p.sx = ReadInt();
    p.sy = ReadInt();
    p.drill = ReadInt();
  } else {
    // The shape, both sizes and the drill are stepped over as four tokens of any kind, so that the
    // reads below still start at the side.
    for (int i = 0; i < 4; ++i)
      Tok(tr::kTokAny);
  }
  p.side = ReadWord();
  p.type = ReadWord();
  p.name = ReadString();
  p.x = Db60(ReadInt());
  p.y = Db60(ReadInt());
  p.net = ReadInt();
  p.number = ReadInt();
  return p;
}

// Appends a pad to footprint sym; false when it holds all it can.
bool appendPad(int16_t sym, const std::string &tangoName, int32_t x, int32_t y, int16_t thru) {
  auto padName = [&](int16_t n) {
    if (!tangoName.empty()) return tangoName;
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "P %d", int(n));
    return std::string(fallback);
  };
  if (tr::AppendSymPad(sym, padName, x, y, thru) != 0) return true;
  tr::LogLineError(St().reader, "%s", LangStr(49723));
  return false;
}

void freePad(const PadRecord &p, const Thru &work, int planeType) {
  State &s = St();
  if (planeType != 0) {
    // On a plane the pad is a via of the net it is joined to.
    auto conn = std::make_unique<Conn>();
    *conn = Conn{};
    conn->corners = 1;
    conn->corner[0] = {p.x, p.y,
                       uint32_t(uint8_t(FindViaCode(work, planeType))) << CORNER_VIA_SHIFT};
    SegAdd(conn.get());
    return;
  }
  const int16_t thru = padstackOf(work);
  const int16_t sym = SymCreate();
  if (!appendPad(sym, p.name, p.x, p.y, thru)) return;
  ++s.nonComp;
  const int16_t comp = CompCreate();
  Comp c;
  DbDefault(KIND_COMP, &c, comp);
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", "NONCOMP", int(s.nonComp));
  c.name = NameCreate(name);
  c.footprint = sym;
  c.rotation = 0;
  // The footprint holds the pad at its board position, so the component must sit at the origin
  // unrotated.
  c.x = c.y = 0;
  CompPut(comp, &c);
  char text[64];
  kv::MsgFormat<49715>(text, sizeof text, int(comp));
  tr::Status(8, text);
}

void componentPad(const PadRecord &p, const Thru &work) {
  State &s = St();
  CompInfo &info = s.comps[p.number];
  const int16_t thru = padstackOf(work);
  if (info.footprint == 0) {
    info.footprint = SymCreate();
    ++s.footprintsMade;
  }
  appendPad(info.footprint, p.name, p.x, p.y, thru);
}

// Ties one pad of a placed component to its net: the first pad of the
// footprint at the record's place with the record's name (any name when it
// has none).
void connectPin(const CompInfo &info, const CompInfo::Pin &p) {
  State &s = St();
  // Left uncleared: SymGet fills the header and every pad the footprint has.
  const auto sym = std::make_unique_for_overwrite<Sym>();
  SymGet(info.footprint, sym.get());
  int16_t pin = 0;
  for (int16_t i = 1; i <= sym->hdr.pads && pin == 0; ++i) {
    const SymPad &pad = sym->pad[i];
    // Footprint pads are relative, so the component's origin is added back: a pad at 50 in a
    // component at 100 matches a record at 150. The sums are 64-bit so that they cannot overflow.
    if (int64_t(pad.x) + info.x != p.x || int64_t(pad.y) + info.y != p.y) continue;
    if (!p.name.empty() && std::strcmp(NameStr(pad.name), p.name.c_str()) != 0) continue;
    pin = i;
  }
  if (pin == 0) {
    const int32_t line = s.reader.lineNumber;
    // A pending pad is tied long after its record was read, so the error borrows that record's
    // line number and then restores the reader's own.
    s.reader.lineNumber = p.line;
    tr::LogLineError(s.reader, "%s", LangStr(49727));
    s.reader.lineNumber = line;
    return;
  }
  // Net 0 means unconnected. It is tested after the search, so a pad missing from the footprint is
  // reported even without a net.
  if (p.net == 0) return;
  const int16_t net = NetOfNumber(p.net);
  if (net == 0) {
    char text[64];
    std::snprintf(text, sizeof text, "pad net:%d not found ", int(p.net));
    tr::Status(21, text);
    return;
  }
  auto conn = std::make_unique<Conn>();
  *conn = Conn{};
  conn->compA = info.comp;
  conn->pinA = pin;
  conn->net = net;
  SegAdd(conn.get());
}

} // namespace

// The codes index kPrefix in FindViaCode and steer PadThruLayers: 1 and 2 belong to Tango layer 2,
// 3 and 4 to layer 3, and the even ones get a thermal pad. 0 means no plane.
int PlaneKind(const std::string &word) {
  if (word == "PD") return 1;
  if (word == "PT") return 2;
  if (word == "GD") return 3;
  if (word == "GT") return 4;
  return 0;
}

const CompInfo *CompOfNumber(int32_t number) {
  auto it = St().comps.find(number);
  return it != St().comps.end() && it->second.comp != 0 ? &it->second : nullptr;
}

// Pads may share template padstacks only above the via slots, which FindViaCode hands out and
// rewrites. This must run before the first pad, since it empties the index, and the layer count
// must not change afterwards because the hashes depend on it.
void IndexTemplatePadstacks() {
  State &s = St();
  s.padstacksByPads.clear();
  Db h;
  DbGet(&h);
  Thru t;
  for (int16_t i = int16_t(h.viaCount + 1); i <= h.thruCount && i > 0; ++i) {
    ThruGet(i, &t);
    s.padstacksByPads[padsHash(t)].push_back(i);
  }
}

void PadThruLayers(Thru &work, uint8_t shape, int32_t hx, int32_t hy, uint32_t mask, int planeType,
                   int32_t hd, const std::string &side) {
  for (auto &p : work.pad)
    p = PadShape{};
  int count = 0;
  ForEachLayer(mask, [&](int16_t n) {
    work.pad[n] = shapeOf(shape, hx, hy);
    ++count;
  });
  // A pad on one layer is a surface pad and gets no drill or plane shapes. Its shape on TSMASK or
  // BSMASK grows by 5 units on each side, so a half size of 30 units becomes 35.
  if (count == 1) {
    const int32_t m = 5 * kUnit;
    if (side == "TL" || side == "BL") {
      const bool top = side == "TL";
      putOn(work, LayerMaskByName(top ? "TSMASK" : "BSMASK"), shapeOf(shape, hx + m, hy + m));
      putOn(work, LayerMaskByName(top ? "SPT" : "SPB"), shapeOf(shape, hx, hy));
    }
    return;
  }
  if (hd == 0) return;
  putOn(work, DrillLayers(), shapeOf(PAD_ROUND, hd, hd));
  const int32_t c = hd + 15 * kUnit;
  // Order matters here: a mask of all layers has already put the full pad on the planes, so the
  // clearance replaces it, and the pad's own plane is then overwritten once more.
  putOn(work, PlaneLayers(), shapeOf(PAD_ROUND, c, c));
  if (planeType < 1 || planeType > 4) return;
  const uint32_t plane = TangoLayerMask(planeType <= 2 ? 2 : 3);
  const bool direct = planeType == 1 || planeType == 3;
  putOn(work, plane, direct ? PadShape{} : shapeOf(PAD_THERMAL, c, c));
}

int16_t FindViaCode(const Thru &work, int kind) {
  State &s = St();
  static const char *const kPrefix[5] = {"VI", "PD", "PT", "GD", "GT"};
  const char *prefix = kPrefix[kind >= 0 && kind <= 4 ? kind : 0];
  Db h;
  DbGet(&h);
  int16_t result = 1;
  Thru t;
  // Only slots up to nextVia are in use. A slot with the right two-letter prefix is remembered as
  // the fallback for when no slot is left.
  for (int16_t i = 1; i <= s.nextVia && i <= h.thruCount; ++i) {
    ThruGet(i, &t);
    const char *name = t.name ? NameStr(t.name) : "";
    if (std::strncmp(name, prefix, 2) != 0) continue;
    result = i;
    // A slot still named "VIA 1" takes these pads at once; its new name keeps it from being
    // claimed again.
    if (std::strcmp(name, "VIA 1") == 0) {
      char renamed[32];
      std::snprintf(renamed, sizeof renamed, "%s-%d", "VIA", int(i));
      t.name = NameCreate(renamed);
      copyPads(t, work);
      ThruPut(i, &t);
      return i;
    }
    if (samePads(t, work)) return i;
  }
  // With the template's via slots used up, the via shares the last one of its kind, or slot 1 when
  // there is none, though its pads differ.
  if (s.nextVia + 1 > s.templateViaCount || s.nextVia + 1 > h.thruCount) {
    tr::LogLineError(s.reader, "%s", LangStr(49465));
    return result;
  }
  ++s.nextVia;
  ThruGet(s.nextVia, &t);
  char renamed[32];
  // The name begins with the prefix the search looks for: slot 4 becomes "PD-4" for kind 1.
  std::snprintf(renamed, sizeof renamed, "%s-%d", kind == 0 ? "VIA" : prefix, int(s.nextVia));
  t.name = NameCreate(renamed);
  copyPads(t, work);
  ThruPut(s.nextVia, &t);
  return s.nextVia;
}

void CountComponents() {
  State &s = St();
  do {
    ++s.compRecords;
    for (int i = 0; i < 5; ++i)
      ReadString();
    int32_t number = 0;
    for (int i = 0; i < 7; ++i)
      number = ReadInt();
    if (number > s.largestComp) s.largestComp = number;
    NextRecord();
  } while (SameKeyword());
}

void parseCompName() {
  State &s = St();
  do {
    const std::string refdes = ReadString(), type = ReadString();
    ReadString();
    const std::string base = ReadString();
    ReadString();
    int32_t v[7];
    for (auto &value : v)
      value = ReadInt();
    const int32_t x = Db60(v[0]), y = Db60(v[1]), number = v[6];
    if (number < 0) {
      // Continue goes to the loop's test, so the next record has to be read first.
      NextRecord();
      continue;
    }
    CompInfo &info = s.comps[number];
    if (info.named) {
      // A second COMP record of one number would move the pads of the
      // first component's footprint: the first record stands.
      tr::LogLineError(s.reader, LangStr(49322), int(number));
      NextRecord();
      continue;
    }
    // Set before the pad check, so that a second record is turned away even when the first had no
    // pads.
    info.named = true;
    char name[600];
    std::snprintf(name, sizeof name, "%s-%d", base.c_str(), int(number));
    info.footprintName = name;
    info.refdes = refdes;
    info.type = type;
    if (info.footprint == 0) {
      std::snprintf(name, sizeof name, "WARNING comp %d ignored - NO PADS", int(number));
      tr::Status(25, name);
      kv::MsgFormat<49321>(name, sizeof name, int(number));
      LogStr(name);
      NextRecord();
      continue;
    }
    const int16_t comp = CompCreate();
    Comp c;
    CompGet(comp, &c);
    c.name = NameCreate(refdes.c_str());
    c.footprint = info.footprint;
    c.rotation = 0;
    c.x = x;
    c.y = y;
    CompPut(comp, &c);
    info.comp = comp;
    info.x = x;
    info.y = y;
    kv::MsgFormat<49320>(name, sizeof name, int(comp));
    tr::Status(8, name);

    // Left uncleared: SymGet fills the header and every pad the footprint
    // has, and SymPut reads no more than those.
    const auto sym = std::make_unique_for_overwrite<Sym>();
    SymGet(info.footprint, sym.get());
    // A pad at 1500 in a component at 1000 becomes 500. The shifted footprint must be stored
    // before connectPin runs, because that reads it back and adds the origin again.
    for (int16_t p = 1; p <= sym->hdr.pads; ++p) {
      sym->pad[p].x = Minus(sym->pad[p].x, x);
      sym->pad[p].y = Minus(sym->pad[p].y, y);
    }
    sym->hdr.name = NameCreate(info.footprintName.c_str());
    SymPut(info.footprint, sym.get());
    for (const CompInfo::Pin &pin : info.pendingPins)
      connectPin(info, pin);
    info.pendingPins.clear();

    auto o = std::make_unique<Obs>();
    const int16_t obs = ObsCreate();
    DbDefault(KIND_OBS, o.get(), obs);
    o->type = 11;
    o->layer = 0;
    o->net = OBS_NO_NET;
    o->owner = int16_t(-comp);
    const int32_t bx1 = Minus(Db60(v[2]), x), by1 = Minus(Db60(v[3]), y);
    const int32_t bx2 = Minus(Db60(v[4]), x), by2 = Minus(Db60(v[5]), y);
    o->corners = 5;
    o->corner[0] = {bx1, by1, 0, 0};
    o->corner[1] = {bx2, by1, 0, 0};
    o->corner[2] = {bx2, by2, 0, 0};
    o->corner[3] = {bx1, by2, 0, 0};
    o->corner[4] = {bx1, by1, 0, 0};
    ObsPut(obs, o.get());
    NextRecord();
  } while (SameKeyword());
}

void ParseCompPads() {
  auto work = std::make_unique<Thru>();
  do {
    const PadRecord p = readPad(true);
    const int32_t hx = Db60(p.sx) / 2, hy = Db60(p.sy) / 2, hd = Db60(p.drill) / 2;
    const int planeType = PlaneKind(p.type);
    *work = Thru{};
    PadThruLayers(*work, shapeCode(p.shape, hx, hy), hx, hy, LayerWordMask(p.side), planeType, hd,
                  p.side);
    // Number 0 marks a free pad; a negative number is read and dropped.
    if (p.number == 0)
      freePad(p, *work, planeType);
    else if (p.number > 0)
      componentPad(p, *work);
    NextRecord();
  } while (SameKeyword());
}

void AddPadNet() {
  State &s = St();
  do {
    const PadRecord p = readPad(false);
    auto it = p.number > 0 ? s.comps.find(p.number) : s.comps.end();
    if (it != s.comps.end() && it->second.footprint != 0) {
      CompInfo &info = it->second;
      const CompInfo::Pin pin{p.name, p.x, p.y, p.net, s.reader.lineNumber};
      // A pad record that comes ahead of its COMP record waits until parseCompName has placed the
      // component.
      if (info.comp != 0)
        connectPin(info, pin);
      else if (!info.named)
        info.pendingPins.push_back(pin);
    }
    NextRecord();
  } while (SameKeyword());
}

} // namespace tango
