// CP and FP records: pads of the current footprint, free pads of the
// pseudo-component NONCOMP, and free pads that meet a plane, which become
// vias. Each pad's padstack is built layer by layer from the record and
// shared with every other pad whose pads are the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/footprint_pads.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// Turns one pad record into copper on the board. ParsePadRecord reads it into a PadRecord, then
// ProcessPad has BuildPadstack lay out a pad for each board layer and decides where the result
// goes: into the current component's footprint, relative to its origin; into a via when a free pad
// has a plane code; or into the NONCOMP footprint. Footprint pads look for an equal padstack
// through a hash index kept in State. FindPadstack extends that index as padstacks appear, and
// PadstackChanged drops it when an indexed padstack is rewritten.
struct PadSize {
  int32_t x = 0, y = 0, shape = 0;
};

// Sizes and positions stay in the units of the record; BuildPadstack and ProcessPad convert them.
// Fields a record does not carry keep their zero, which later steps read as "none".
struct PadRecord {
  int32_t x = 0, y = 0;
  PadSize top, mid, bottom;
  int32_t hole = 0, plane = 0, layer = 0, net = 0;
  float rotation = 0;
  int32_t solder = 0, paste = 0, clearance = 0;
  std::string name;
};

// All values stand on one line, in the order of the list below. Only mid gets a size here, while
// top and bottom stay zero. The name line is read for component pads alone; for a free pad that
// read would swallow the line after the record.
PadRecord readPad4(bool isComponent) {
  State &s = St();
  PadRecord p;
  NextLine();
  int32_t *fields[] = {&p.x, &p.y, &p.mid.x, &p.mid.y, &p.mid.shape, &p.hole, &p.plane, &p.layer};
  for (int32_t *f : fields) {
    Next(kInt);
    *f = s.tok.intValue;
  }
  if (isComponent) p.name = NextTextLine();
  return p;
}

// Values are told apart by position alone. The short form gives 12 values with a single size, kept
// in mid. The long form gives 18, or 26 from subversion 2.7, and may run over several lines, which
// NextValue follows. Rotation, solder, paste and clearance come after the 18th value, so they stay
// 0 in the 18-value form.
PadRecord readPad6() {
  State &s = St();
  PadRecord p;
  NextLine();
  if (!SubAtLeast(2.555)) {
    for (int i = 1; i <= 12; ++i) {
      Next(kInt);
      const int32_t n = s.tok.intValue;
      // Position i picks the target, and a null entry means the value is read and dropped. Entry 0
      // only lets i count from 1.
      int32_t *f[] = {nullptr,      nullptr, nullptr,  &p.x,     &p.y,   &p.mid.x, &p.mid.y,
                      &p.mid.shape, &p.hole, &p.plane, &p.layer, &p.net, nullptr};
      if (f[i]) *f[i] = n;
    }
  } else {
    const int count = SubAtLeast(2.7) ? 26 : 18;
    for (int i = 1; i <= count; ++i) {
      // When the input ends inside a record, the fields not reached keep their zeros.
      if (!NextValue(kInt | kReal)) break;
      const int32_t n = s.tok.intValue;
      switch (i) {
      case 3:
        p.x = n;
        break;
      case 4:
        p.y = n;
        break;
      case 5:
        p.top.x = n;
        break;
      case 6:
        p.top.y = n;
        break;
      case 7:
        p.top.shape = n;
        break;
      case 8:
        p.mid.x = n;
        break;
      case 9:
        p.mid.y = n;
        break;
      case 10:
        p.mid.shape = n;
        break;
      case 11:
        p.bottom.x = n;
        break;
      case 12:
        p.bottom.y = n;
        break;
      case 13:
        p.bottom.shape = n;
        break;
      case 14:
        p.hole = n;
        break;
      case 15:
        p.plane = n;
        break;
      case 16:
        p.layer = n;
        break;
      case 17:
        p.net = n;
        break;
      case 19:
        p.rotation = s.tok.kind == kReal ? s.tok.realValue : 0;
        break;
      case 20:
        p.solder = n;
        break;
      case 21:
        p.paste = n;
        break;
      case 24:
        p.clearance = n;
        break;
      default:
        break;
      }
    }
  }
  // The name has a line of its own, so the rest of the value line must be dropped before it is
  // read.
  PtDiscardRest(s.reader);
  p.name = NextTextLine();
  return p;
}

struct Shape {
  uint8_t shape = 0;
  int32_t halfX = 0, halfY = 0;
};

// Picks the top size for 1, the bottom size for 3 and mid for anything else, and returns half
// sizes in board units. The same code means different shapes in the two versions: code 1 with 60
// by 40 is oblong in version 6 but round in version 4.
Shape PadSizeAndShape(const PadRecord &p, int which) {
  const PadSize &z = which == 1 ? p.top : which == 3 ? p.bottom : p.mid;
  Shape out;
  bool round = false;
  if (St().version >= 6) {
    switch (z.shape) {
    case 1:
      out.shape = z.x == z.y ? PAD_ROUND : PAD_OBLONG;
      break;
    case 2:
      out.shape = z.x == z.y ? PAD_SQUARE : PAD_RECT;
      break;
    case 3:
      out.shape = PAD_OBLONG;
      break;
    default:
      out.shape = 8;
      break;
    }
  } else {
    switch (z.shape) {
    case 1:
    case 3:
      out.shape = PAD_ROUND;
      break;
    case 2:
      out.shape = PAD_RECT;
      break;
    case 4:
      out.shape = PAD_OBLONG;
      break;
    default:
      out.shape = 8;
      break; // 5, 6 and codes the format does not name
    }
  }
  round = out.shape == PAD_ROUND;
  // A size of 0 by 0 means no copper, so the shape chosen above is dropped too.
  if (z.x == 0 && z.y == 0) return Shape{};
  out.halfX = HalfDb(z.x);
  // A round pad takes both halves from x: a version 4 pad with code 1 and 60 by 50 becomes a
  // circle 60 across.
  out.halfY = round ? out.halfX : HalfDb(z.y);
  // Pads are stored as turned on the board, so a 60 by 20 pad at 90 degrees becomes 20 by 60. A
  // turn of 180 needs no change, as the extents are symmetric.
  if (p.rotation == 90.0f || p.rotation == 270.0f) std::swap(out.halfX, out.halfY);
  return out;
}

PadShape shapeOf(uint8_t shape, int32_t hx, int32_t hy) {
  PadShape p{};
  // The padstack store knows no "other" shape: such a pad keeps its copper
  // as the rectangle that holds it. A negative size or a mask expansion
  // larger than the pad leaves no copper on that side.
  p.shape = shape > PAD_ANNULAR ? PAD_RECT : shape;
  hx = hx < 0 ? 0 : hx;
  hy = hy < 0 ? 0 : hy;
  // Extents 0 and 2 are the two x sides and 1 and 3 the two y sides, so the pad is centred on its
  // position.
  p.extent[0] = p.extent[2] = hx;
  p.extent[1] = p.extent[3] = hy;
  return p;
}

// Overwrites whatever the layers in mask held, so with overlapping masks the last call wins.
void putOn(Thru &t, uint32_t mask, const PadShape &p) {
  ForEachLayer(mask, [&](int16_t n) { t.pad[n] = p; });
}

bool isKeepClear4(int32_t c) { return c == 3 || c == 5; }

// Works from general to special: the pad's own layers first, then separate outer sizes, the mask
// layers, and for a drilled pad the drill, the planes and at last the one plane its code names.
// Later steps overwrite earlier ones, so their order is part of the result.
void BuildPadstack(Thru &t, const PadRecord &p) {
  State &s = St();
  const int16_t layers = LayerCount();
  Shape sh = PadSizeAndShape(p, 2);
  const int32_t holeHalf = HalfDb(p.hole);
  const bool v27 = s.version >= 6 && SubAtLeast(2.7);
  const int32_t solder = v27 ? HalfDb(p.solder) : 0;
  const int32_t paste = v27 ? HalfDb(p.paste) : 0;
  const int32_t fifteen =
      s.version >= 6 && SubAtLeast(2.0) ? 15000 * s.unitFactor : 15 * s.unitFactor;
  // Must be computed while sh still holds the mid size, because sh is reused for top and bottom
  // further down. From subversion 2.7 the ring is the pad's half width plus the clearance; before
  // that it is the hole's half size plus a fixed margin.
  const int32_t ring = v27 ? sh.halfX + HalfDb(p.clearance) : holeHalf + fifteen;

  const uint32_t own = LayerMask(p.layer);
  for (int16_t n = 1; n <= layers; ++n)
    t.pad[n] = (own & (1u << (n - 1))) ? shapeOf(sh.shape, sh.halfX, sh.halfY) : PadShape{};
  if (p.layer == 34)
    putOn(t, PasteSolderMask(34, 4), shapeOf(sh.shape, sh.halfX + solder, sh.halfY + solder));
  if (s.version >= 6 && SubAtLeast(2.55)) {
    if (p.layer == 34 || p.layer == 1) {
      sh = PadSizeAndShape(p, 1);
      putOn(t, LayerMask(1), shapeOf(sh.shape, sh.halfX, sh.halfY));
    }
    if (p.layer == 34 || p.layer == 16) {
      sh = PadSizeAndShape(p, 3);
      putOn(t, LayerMask(16), shapeOf(sh.shape, sh.halfX, sh.halfY));
    }
    // For a pad on one outer layer, sh now holds the size of that side, left there by whichever
    // branch above ran.
    if (p.layer == 1 || p.layer == 16)
      putOn(t, PasteSolderMask(p.layer, 1),
            shapeOf(sh.shape, sh.halfX + solder, sh.halfY + solder));
  }
  if (p.hole != 0 && p.layer == 34)
    putOn(t, PasteSolderMask(34, 3), PadShape{});
  else
    putOn(t, PasteSolderMask(p.layer, 2), shapeOf(sh.shape, sh.halfX + paste, sh.halfY + paste));
  // Without a hole there is nothing to drill and no plane is passed, so the drill and plane layers
  // keep what they have.
  if (p.hole == 0) return;
  putOn(t, DrillLayers(), shapeOf(PAD_ROUND, holeHalf, holeHalf));
  // Every plane first gets the round ring; the plane code below then replaces it on a single
  // layer.
  putOn(t, PlaneLayers(), shapeOf(PAD_ROUND, ring, ring));
  const PadShape thermal = shapeOf(PAD_THERMAL, ring, ring);
  if (s.version >= 6) {
    // Three codes belong to each of four planes: 1 to 3 give n = 1, 4 to 6 give 2, and so on up to
    // 12. Code 5 gives (5 + 2) / 3 = 2, which is Protel layer 24, and leaves it empty; code 4 puts
    // a thermal there. Code 0 gives n = 0 and changes nothing. The wide type keeps the addition
    // from overflowing.
    const int64_t n = (int64_t(p.plane) + 2) / 3;
    if (n >= 1 && n <= 4) {
      const bool clear = p.plane == 2 || p.plane == 5 || p.plane == 8 || p.plane == 11;
      putOn(t, LayerMask(int(22 + n)), clear ? PadShape{} : thermal);
    }
  } else if (p.plane > 1) {
    uint32_t mask = 0;
    if (p.plane == 2 || p.plane == 3 || p.plane == 6) mask = 1u << 8; // board layer 9
    if (p.plane == 4 || p.plane == 5 || p.plane == 7) mask = 1u << 9; // board layer 10
    // Drops plane layers the board does not have: with 9 layers the mask keeps layer 9 and loses
    // layer 10.
    if (layers < 10) mask &= (1u << layers) - 1;
    putOn(t, mask, isKeepClear4(p.plane) ? PadShape{} : thermal);
  }
}

bool samePad(const PadShape &a, const PadShape &b) {
  return a.shape == b.shape && a.extent[0] == b.extent[0] && a.extent[1] == b.extent[1] &&
         a.extent[2] == b.extent[2] && a.extent[3] == b.extent[3];
}

// Must mix exactly what samePad compares, or equal pads could land under different keys and never
// be found. Two different padstacks with one hash do no harm, since FindPadstack compares the pads
// themselves.
uint64_t padsHash(const Thru &t, int16_t layers) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int16_t n = 1; n <= layers; ++n) {
    mix(t.pad[n].shape);
    for (int32_t e : t.pad[n].extent)
      mix(uint32_t(e));
  }
  return h;
}

// The first padstack after the vias with the same pads on every layer. All
// four extents count: pads that differ only toward plus x or y are not the
// same pad.
int16_t FindPadstack(const Thru &t) {
  State &s = St();
  Db h;
  DbGet(&h);
  // Fewer padstacks than were indexed means some are gone, so the old entries can no longer be
  // relied on.
  if (s.padstacksIndexed > h.thruCount) PadstackChanged(h.thruCount);
  Thru other;
  // Only padstacks added since the last call are hashed. They are filed in rising order, so the
  // first match in a bucket has the lowest index.
  for (int16_t i = std::max<int16_t>(s.padstacksIndexed, h.viaCount) + 1; i <= h.thruCount; ++i) {
    ThruGet(i, &other);
    s.padstacksByPads[padsHash(other, h.layerCount)].push_back(i);
  }
  s.padstacksIndexed = h.thruCount;
  auto it = s.padstacksByPads.find(padsHash(t, h.layerCount));
  if (it == s.padstacksByPads.end()) return 0;
  for (int16_t i : it->second) {
    ThruGet(i, &other);
    if (SamePads(t, other)) return i;
  }
  return 0;
}

// The new record is read back before its pads are filled in, so the other fields that ThruCreate
// set survive the write.
int16_t CreatePadstack(const Thru &t) {
  const int16_t index = ThruCreate();
  Thru rec;
  ThruGet(index, &rec);
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n)
    rec.pad[n] = t.pad[n];
  ThruPut(index, &rec);
  return index;
}

// Gives padstack index the pads of built, a new name when one is given, and
// the hole attribute.
void takePadstack(int16_t index, const Thru &built, const char *name, int32_t hole) {
  Thru rec;
  ThruGet(index, &rec);
  if (name) rec.name = NameCreate(name);
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n)
    rec.pad[n] = built.pad[n];
  ThruPut(index, &rec);
  // The new pads change the hash, and an index entry made from the old ones would give out the
  // wrong padstack.
  PadstackChanged(index);
  SetHoleAttribute(index, hole);
}

std::string thruName(int16_t index) {
  Thru t;
  ThruGet(index, &t);
  return t.name ? NameStr(t.name) : "";
}

// Returns the via padstack for a free pad on a plane, with 2 as the fallback. In version 6 the
// first pad of a code takes the padstack named just G-PLANEn or P-PLANEn and adds "-0" to the
// name. Later pads reuse one with equal pads or take the next spare, named by how many exist:
// after P-PLANE4-0 comes P-PLANE4-1.
int16_t CreatePlanePadstack(const PadRecord &p, const Thru &built) {
  State &s = St();
  char name[64] = "";
  char renamed[80];
  if (s.version < 6) {
    if (p.plane < 2 || p.plane > 5) return 2;
    std::snprintf(name, sizeof name, p.plane <= 3 ? "G-PLANE%ld" : "P-PLANE%ld", long(p.plane));
    for (int16_t i = 1; i <= 5; ++i)
      if (thruName(i) == name) {
        // The name stays as it is, so the next pad with this code finds and refills the same
        // padstack.
        takePadstack(i, built, nullptr, p.hole);
        return i;
      }
    return 2;
  }
  if (p.plane < 1 || p.plane > 11) return 2;
  const int c = p.plane;
  // Codes 3, 6 and 9 would leave the name empty, but isPlaneConnection lets none of them get here.
  if (c == 1 || c == 2)
    std::snprintf(name, sizeof name, "G-PLANE%ld", long(c));
  else if (c != 3 && c != 6 && c != 9)
    std::snprintf(name, sizeof name, "P-PLANE%ld", long(c));
  Db h;
  DbGet(&h);
  for (int16_t i = 1; i <= h.viaCount; ++i)
    if (thruName(i) == name) {
      std::snprintf(renamed, sizeof renamed, "%s-%d", name, 0);
      takePadstack(i, built, renamed, p.hole);
      return i;
    }
  int k = 0;
  int16_t last = 0;
  Thru other;
  for (int16_t i = 1; i <= h.viaCount; ++i) {
    // Eight characters cover a name such as P-PLANE4 without its suffix, so the numbered ones
    // match as well.
    if (std::strncmp(thruName(i).c_str(), name, 8) != 0) continue;
    ++k;
    last = i;
    ThruGet(i, &other);
    if (SamePads(built, other)) return i;
  }
  ++s.planePadstackCount;
  // Spare padstacks run up to templateViaCount. Past it the count is put back, the line is
  // reported, and the pad shares the last padstack of its name even though the pads differ.
  if (s.planePadstackCount > s.templateViaCount) {
    s.planePadstackCount = s.templateViaCount;
    tr::LogLineError(s.reader, "%s", LangStr(58021));
    return last ? last : 2;
  }
  std::snprintf(renamed, sizeof renamed, "%s-%d", name, k);
  takePadstack(s.planePadstackCount, built, renamed, p.hole);
  return s.planePadstackCount;
}

// Decides only whether a free pad becomes a via. Version 6 codes 3, 6, 9 and 12 and version 4
// codes 6 and 7 still get a thermal in BuildPadstack when drilled, but remain pads.
bool isPlaneConnection(const PadRecord &p) {
  if (St().version < 6) return p.plane >= 2 && p.plane <= 5;
  const int c = p.plane;
  return c == 1 || c == 2 || c == 4 || c == 5 || c == 7 || c == 8 || c == 10 || c == 11;
}

// Appends a pad to footprint sym; false, after a report, when the footprint
// is full.
bool appendPad(int16_t sym, const std::string &name, int32_t x, int32_t y, int16_t thru) {
  // A pad without a name is called after its number, padded to three places: pad 7 becomes "P  7".
  auto padName = [&](int16_t n) {
    if (!name.empty()) return BoardNameText(name, true);
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "P%3d", int(n));
    return std::string(fallback);
  };
  if (tr::AppendSymPad(sym, padName, x, y, thru) != 0) return true;
  tr::LogLineError(St().reader, "%s", LangStr(58442));
  return false;
}

// The component and its footprint are made when the first such pad arrives. Both sit at 0, 0
// without rotation, so board coordinates serve as footprint coordinates unchanged.
void nonCompPad(const PadRecord &p, int32_t x, int32_t y, int16_t thru) {
  State &s = St();
  if (s.nonComp == 0) {
    s.nonCompSym = SymCreate();
    s.nonComp = CompCreate();
    Comp c;
    CompGet(s.nonComp, &c);
    c.name = NameCreate("NONCOMP");
    c.footprint = s.nonCompSym;
    c.x = c.y = 0;
    c.rotation = 0;
    CompPut(s.nonComp, &c);
    char text[64];
    if (s.version >= 6)
      kv::MsgFormat<58025>(text, sizeof text, int(s.nonComp));
    else
      kv::MsgFormat<58024>(text, sizeof text, int(s.nonComp));
    tr::Status(8, text);
  }
  if (appendPad(s.nonCompSym, p.name, x, y, thru)) ++s.nonCompPads;
}

// Pads are stored in board orientation: one turned otherwise than its
// component is worth a line when debugging a file.
void logRotation(const PadRecord &p) {
  // Folds 360 to 0, so that a full turn and no turn count as equal.
  auto turn = [](float r) { return r >= 360.0f ? r - 360.0f : r; };
  if (turn(St().rotation) == turn(p.rotation)) return;
  Comp c;
  CompGet(St().curComp, &c);
  char text[600];
  std::snprintf(text, sizeof text, "Comp %s rotation is not the same as Pad %s rotation",
                NameStr(c.name), p.name.c_str());
  LogStr(text);
}

// A component pad met while no component is open is handled as a free pad. Version 6 pads whose
// mid shape is 6 are dropped before anything is created.
void ProcessPad(bool isComponent, const PadRecord &p) {
  State &s = St();
  if (s.version >= 6 && p.mid.shape == 6) return;
  const int32_t x = ToDb(p.x), y = ToDb(p.y);
  auto built = std::make_unique<Thru>();
  *built = Thru{};
  BuildPadstack(*built, p);
  if (isComponent && s.curComp != 0) {
    if (DebugMode) logRotation(p);
    int16_t thru = FindPadstack(*built);
    if (thru == 0) thru = CreatePadstack(*built);
    SymHeader hdr;
    SymGetHeader(s.curSym, &hdr);
    SymPutHeader(s.curSym, &hdr);
    // Footprint pads are stored relative to the component's origin, so the origin must be set
    // before its pads are read.
    appendPad(s.curSym, p.name, Minus(x, s.originX), Minus(y, s.originY), thru);
    return;
  }
  if (isPlaneConnection(p)) {
    // Version 4 pad records carry no net number, so the via starts with net 0.
    AddVia(x, y, CreatePlanePadstack(p, *built), s.version >= 6 ? NetByNumber(p.net) : 0);
    return;
  }
  int16_t thru = FindPadstack(*built);
  if (thru == 0) thru = CreatePadstack(*built);
  nonCompPad(p, x, y, thru);
}

} // namespace

// Drops the whole index, not one entry, because the key a padstack was filed under cannot be
// worked out once its pads have changed. The next FindPadstack builds it again.
void PadstackChanged(int16_t thru) {
  Db h;
  DbGet(&h);
  // Vias are not indexed, nor padstacks the index has not reached yet.
  if (thru <= h.viaCount || thru > St().padstacksIndexed) return;
  St().padstacksByPads.clear();
  St().padstacksIndexed = 0;
}

bool SamePads(const Thru &a, const Thru &b) {
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n)
    if (!samePad(a.pad[n], b.pad[n])) return false;
  return true;
}

// The value is stored as given; the callers here pass the hole as read from the record, not
// converted to board units. The padstack's id goes in with it, so the padstack must exist first.
void SetHoleAttribute(int16_t thru, int32_t holeSize) {
  Thru t;
  ThruGet(thru, &t);
  Attr a;
  AttrGet(ATTR_USER, uint8_t(KIND_THRU), thru, 0, &a);
  a.secondKind = 21;
  a.string = 0;
  a.Uid = t.id;
  a.value = holeSize;
  AttrPut(&a);
}

void ParsePadRecord() {
  State &s = St();
  // The first letter of the keyword has to be looked at now, because reading the record replaces
  // the token.
  const bool isComponent = s.tok.text[0] == 'C';
  const PadRecord p = s.version >= 6 ? readPad6() : readPad4(isComponent);
  ProcessPad(isComponent, p);
}

} // namespace protel
