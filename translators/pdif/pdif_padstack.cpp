// PAD, PAD_DEF and their pictures, and the passes after the section.
#include "translators/pdif/pdif_padstack.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/thru.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"
#include "translators/pdif/pdif_structure.h"

namespace pdif {
namespace {

// Turns PAD entries into a table from pad type to padstack and PAD_DEF pictures into the pads of
// those padstacks. The table in Run().padTypes is the shared state: parsePad fills it, the picture
// code notes the sides drawn, and the later passes walk it. PAD entries have to precede the
// PAD_DEF that uses them, because a definition finds its padstack by name and its pad type through
// the table. Records are read, changed and stored again through PutThru, which normalises the
// pads. ChangeThruName replaces the names, so it belongs after the definitions are read.
constexpr int32_t kBoxLow = 2147483647, kBoxHigh = -2147483647;

// Starts inside out, low above high, so the first point sets all four sides and empty() holds
// until then.
struct Box {
  int32_t lx = kBoxLow, ly = kBoxLow, hx = kBoxHigh, hy = kBoxHigh;
  void add(int32_t x, int32_t y) {
    lx = std::min(lx, x);
    ly = std::min(ly, y);
    hx = std::max(hx, x);
    hy = std::max(hy, y);
  }
  bool empty() const { return lx > hx; }
};

// Halves towards zero, so 125 gives 62, and clamps the result to the 32-bit range.
int32_t half(int64_t v) { return int32_t(std::clamp<int64_t>(v / 2, -INT32_MAX, INT32_MAX)); }

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

uint32_t orElse(const char *a, const char *b) {
  uint32_t m = LayerMapBits(a);
  return m ? m : LayerMapBits(b);
}

// Read afresh on each call, because ThruCreate adds padstacks during the section.
int16_t thruCount() {
  Db h;
  DbGet(&h);
  return h.thruCount;
}

int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

bool routingOrSpare(int layer) {
  Lev lev;
  LevGet(int16_t(layer), &lev);
  return (lev.flags & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED)) != 0;
}

// Makes the pad symmetric: extents 0 and 2 are the horizontal halves, 1 and 3 the vertical ones.
void setPad(PadShape &p, uint8_t shape, int32_t hx, int32_t hy, int16_t angle) {
  p.shape = shape;
  p.extent[0] = p.extent[2] = hx;
  p.extent[1] = p.extent[3] = hy;
  p.rotation = angle;
}

void statusPadstack(int16_t thru) {
  char text[256];
  kv::MsgFormat<45801>(text, sizeof text, int(thru));
  tr::Status(6, text);
}

// A via pad of PAD: padstack t of the template, or a fresh one in the via
// slot of the pad type.
int16_t viaPadstack(int padType, const std::string &name, int16_t vias) {
  if (int16_t found = FindThruNamed(name, 1, vias)) return found;
  // Pad type 0 maps to slot 1, 51 to slot 2 and 63 to slot 14. A slot beyond the template's vias
  // gives 0, and parsePad then makes an ordinary padstack.
  const int16_t slot = int16_t(padType == 0 ? 1 : padType - 49);
  if (slot > vias) return 0;
  Thru rec;
  DbDefault(KIND_THRU, &rec, slot);
  rec.name = NameCreate(upper(name).c_str());
  // A default round pad for routing and spare layers. It counts as defined, so in parsePadPic only
  // a picture on an FL layer replaces it.
  const int32_t size = UserDiv() * 20;
  const int16_t layers = layerCount();
  for (int i = 1; i <= layers; ++i) {
    if (routingOrSpare(i))
      setPad(rec.pad[i], PAD_ROUND, size, size, 0);
    else
      setPad(rec.pad[i], PAD_UNDEF, 0, 0, 0);
  }
  PutThru(slot, rec);
  return slot;
}

// Searches and creates behind the via slots only, so a via of the same name is not returned here.
int16_t otherPadstack(const std::string &name, int16_t vias) {
  if (int16_t found = FindThruNamed(name, int16_t(vias + 1), thruCount())) return found;
  const int16_t t = ThruCreate();
  Thru rec;
  DbDefault(KIND_THRU, &rec, t);
  rec.name = NameCreate(upper(name).c_str());
  rec.pad[1].shape = PAD_ROUND;
  if (DebugMode) OutFormat("parsePadStack: name %s %ld", name.c_str(), long(t));
  PutThru(t, rec);
  return t;
}

void parsePad() {
  Reader &r = TheReader();
  r.section = "DETAIL/PAD_STACK/PAD";
  const int32_t t = ReadInt();
  if (DebugMode) OutFormat("ParsePadStack: pad %d", int(t));
  NextToken();
  const std::string name = r.token;
  // A negative number cannot index the table, so the entry is reported and its block skipped to
  // keep the reader in step.
  if (t < 0) {
    PdifLineErrorMsg(45619);
    SkipBlock();
    return;
  }
  // Numbers above 999 share entry 999, so the last of them read decides its padstack.
  const int index = t > 999 ? 999 : int(t);
  const int16_t vias = ViaCount();
  int16_t thru = 0;
  if (IsViaPadType(index)) thru = viaPadstack(index, name, vias);
  if (thru == 0) thru = otherPadstack(name, vias);
  Run().padTypes[size_t(index)].thru = thru;
  if (DebugMode) OutFormat("ParsePadStack: padtype %d thruId %d", index, int(thru));
  SkipBlock();
}

// At the first PAD_DEF: a via whose name a non-via padstack has hands its
// name over, and is told apart as "Via n".
void renameVias() {
  RunState &run = Run();
  const int16_t vias = ViaCount(), count = thruCount();
  for (int16_t i = 1; i <= vias; ++i) {
    Thru via;
    ThruGet(i, &via);
    // Looks only behind the vias. A via without a namesake keeps its name and its viaRename entry
    // of 0.
    int16_t b = FindThruNamed(ThruName(via), int16_t(vias + 1), count);
    if (!b) continue;
    // Remembered so that parsePadDef can copy the finished pads back into this via, which can no
    // longer be found under the old name.
    run.viaRename[size_t(i)] = b;
    via.name = NameCreate(("Via " + std::to_string(i)).c_str());
    PutThru(i, via);
  }
}

// The SMD request of an ATR block: SMD "Y" inside IN.
bool readAtrSmd(int padType) {
  bool smd = false;
  // On 0 the closing brace of ATR has already been consumed, so there is nothing left to skip.
  if (FindKeyword("IN") != 1) return false;
  for (;;) {
    int k = FindKeyword("SMD,ORG,TY");
    if (k == 0) break;
    if (k == 1) {
      NextToken();
      if (DebugMode) OutFormat("ParsePadDef:IN Thru %d", padType);
      if (TheReader().token == "Y") {
        smd = true;
        // Assumes the component side first; parsePadDef switches to the solder side when only the
        // bottom pad turns out to be defined.
        if (padType >= 0) Run().padMasks[size_t(padType)] = orElse("COMP", "PADCOM");
      }
    }
    SkipBlock();
  }
  // The loop consumed the end of IN; this skips the rest of ATR itself.
  SkipBlock();
  return smd;
}

} // namespace

bool IsViaPadType(int t) { return t == 0 || (t >= 51 && t <= 63); }

int PadTypeOf(int16_t thru) {
  const RunState &run = Run();
  for (int t = 0; t < kPadTypes; ++t)
    if (run.padTypes[size_t(t)].thru == thru) return t;
  return -1;
}

// Changes rec in place, so the caller sees the normalised pads afterwards.
void PutThru(int16_t thru, Thru &rec) {
  for (PadShape &p : rec.pad) {
    // Negative extents are cleared first, so they count as zeros in the test below.
    for (int32_t &e : p.extent)
      if (e < 0) e = 0;
    if (p.shape == PAD_ROUND || p.shape == PAD_SQUARE || p.shape == PAD_THERMAL ||
        p.shape == PAD_ANNULAR) {
      int32_t m = *std::max_element(p.extent, p.extent + 4);
      // A pad with any zero extent is not evened out: 10,12,10,12 becomes 12 on four sides, but
      // 0,12,0,12 stays as it is.
      bool any0 = std::find(p.extent, p.extent + 4, 0) != p.extent + 4;
      if (!any0)
        for (int32_t &e : p.extent)
          e = m;
    }
    if (p.shape > PAD_ANNULAR) p.shape = PAD_RECT;
  }
  ThruPut(thru, &rec);
}

// The rotation is not copied; the target keeps its own.
void CopyPad(PadShape &to, const PadShape &from) {
  to.shape = from.shape;
  std::copy(from.extent, from.extent + 4, to.extent);
}

bool EmptyPad(const PadShape &p) {
  return p.shape == PAD_UNDEF || (p.shape == PAD_ROUND && p.extent[0] == 0);
}

std::string ThruName(const Thru &rec) {
  const char *s = rec.name ? NameStr(rec.name) : nullptr;
  return s ? s : "";
}

int16_t FindThruNamed(const std::string &name, int16_t from, int16_t to) {
  // The index finds the first of the name; a padstack of the range behind
  // it, or one spelt in another case, needs the walk.
  int16_t first = ThruFind(name.c_str());
  if (first == 0) return 0;
  // The walk is skipped when the index already points at an exact match inside the range.
  if (first >= from && first <= to) {
    Thru rec;
    ThruGet(first, &rec);
    if (ThruName(rec) == name) return first;
  }
  for (int16_t i = from; i <= to; ++i) {
    Thru rec;
    ThruGet(i, &rec);
    if (ThruName(rec) == name) return i;
  }
  return 0;
}

void LogPadTypeChanged(int padType) {
  LogStr(("WARNING!! pad type " + std::to_string(padType) + " changed").c_str());
}

void ParsePadStack() {
  RunState &run = Run();
  // Indexed by via number from 1; entry 0 is unused.
  run.viaRename.assign(size_t(ViaCount()) + 1, 0);
  bool first = true;
  for (;;) {
    // Set again on each turn, because parsePad and PAD_DEF change it and error messages quote it.
    TheReader().section = "DETAIL/PAD_STACK";
    int k = FindKeyword("PAD,PAD_DEF");
    if (k == 0) return;
    if (k == 1) {
      parsePad();
      continue;
    }
    TheReader().section = "DETAIL/PAD_STACK/PAD_DEF";
    // Runs once, when the PAD entries before the first PAD_DEF are bound. From then on a shared
    // name leads to the non-via padstack.
    if (first) renameVias();
    first = false;
    parsePadDef();
  }
}

// Draws the pictures into the named padstack, settles its mask pads by whether it is SMD, then
// hands the result to the via and the other padstacks that shared its name. A name without a
// padstack is skipped.
void parsePadDef() {
  Reader &r = TheReader();
  RunState &run = Run();
  NextToken();
  if (DebugMode) OutFormat("ParsePadDef:%s ", r.token.c_str());
  const std::string u = upper(r.token);
  const int16_t p = ThruFind(u.c_str());
  if (DebugMode) OutFormat("parsePadDef: thruId %d %s", int(p), u.c_str());
  if (p == 0) {
    SkipBlock();
    return;
  }
  // May be -1 when no PAD bound this padstack, hence the checks of t below.
  const int t = PadTypeOf(p);
  bool smd = false;
  for (;;) {
    int k = FindKeyword("PIC,ATR");
    if (k == 0) break;
    if (k == 1)
      parsePadPic(p, t);
    else
      smd = readAtrSmd(t) || smd;
  }
  // Read only now, since parsePadPic stores its changes in the database and not in a record held
  // here.
  Thru rec;
  ThruGet(p, &rec);
  if (!smd) {
    const int s = LayerForRole("SMT"), b = LayerForRole("SMB");
    if (s > 0 && b > 0) {
      // Each mask side borrows the other's pad if its own is absent. With both absent nothing
      // changes.
      if (rec.pad[s].shape == PAD_UNDEF) rec.pad[s] = rec.pad[b];
      if (rec.pad[b].shape == PAD_UNDEF) rec.pad[b] = rec.pad[s];
    }
    PutThru(p, rec);
  } else {
    if (t >= 0) run.padTypes[size_t(t)].smd = true;
    const int top = LayerForRole("TOP"), bot = LayerForRole("BOT");
    if (top > 0 && bot > 0) {
      // A pad on the bottom alone moves the type's layer mask to the solder side, replacing the
      // component side set by the ATR block.
      if (t >= 0 && rec.pad[top].shape == PAD_UNDEF && rec.pad[bot].shape != PAD_UNDEF)
        run.padMasks[size_t(t)] = orElse("SOLDER", "PADSLD");
      MaskPadsFromCopper(p, rec);
    }
  }
  const int16_t vias = ViaCount();
  // The via that gave up its name to this padstack gets the finished pads but keeps its own name
  // and id. Only the first such via is served.
  for (int16_t i = 1; i <= vias && size_t(i) < run.viaRename.size(); ++i) {
    if (run.viaRename[size_t(i)] != p) continue;
    Thru via;
    ThruGet(i, &via);
    Thru copy = rec;
    copy.name = via.name;
    copy.id = via.id;
    PutThru(i, copy);
    break;
  }
  ThruGet(p, &rec);
  const int16_t count = thruCount();
  // Other non-via padstacks of the same name get the same pads and are named after their pad type,
  // such as "70". One without a type, or with type 999, becomes "999".
  for (int16_t i = int16_t(vias + 1); i <= count; ++i) {
    if (i == p) continue;
    Thru other;
    ThruGet(i, &other);
    if (ThruName(other) != u) continue;
    int type = PadTypeOf(i);
    if (type < 0 || type > 998) type = 999;
    Thru copy = rec;
    copy.name = NameCreate(std::to_string(type).c_str());
    copy.id = other.id;
    PutThru(i, copy);
  }
}

namespace {

// Carried from picture to picture within one PAD_DEF while the layer mask stays the same. The box
// collects line points, and arcHalf holds the largest arc so far, -1 before the first.
struct PicState {
  bool started = false;
  int32_t mask = 0;
  Box box;
  int32_t arcHalf = -1;
};

// Adds 60 when the number of whole 60s is odd: 100 holds one and becomes 160, while 130 holds two
// and stays.
int32_t oddRule(int64_t d) {
  if ((d / 60) % 2 != 0) d += 60;
  return int32_t(std::clamp<int64_t>(d, -INT32_MAX, INT32_MAX));
}

int32_t widthNow() {
  const int32_t w = TheReader().attr.width;
  return w > 0 ? w : Run().defaultWidth;
}

// The pad of one picture item; false when it gives none.
bool pictureItem(int k, int16_t thru, int padType, PicState &s, uint8_t &shape, int32_t &hx,
                 int32_t &hy, int16_t &angle) {
  const int32_t w = widthNow();
  const bool via = thru <= ViaCount();
  const std::string &layer = TheReader().attr.layerName;
  angle = 0;
  // The case numbers are positions in the keyword list of parsePadPic, so list and switch must
  // change together. A case also has to leave its block consumed when it gives no pad.
  switch (k) {
  case 1: { // C
    // The centre is read only to get past it. Radius 50 with width 10 makes 110, which oddRule
    // raises to 170, so the half size is 85.
    ReadCoord();
    ReadCoord();
    const int32_t radius = ReadCoord();
    SkipBlock();
    shape = PAD_ROUND;
    hx = hy = half(oddRule(2 * int64_t(radius) + w));
    return true;
  }
  case 3:   // R
  case 4: { // FR
    // Separate declarators are initialised from left to right, so the four reads follow the order
    // in the block.
    int64_t x1 = ReadCoord(), y1 = ReadCoord(), x2 = ReadCoord(), y2 = ReadCoord();
    SkipBlock();
    hx = half(std::llabs(x2 - x1));
    hy = half(std::llabs(y2 - y1));
    // R adds its line width around the corners and FR does not. From 0,0 to 100,40 with width 10,
    // R gives halves of 55 and 25, FR 50 and 20.
    if (k == 3) {
      hx += w / 2;
      hy += w / 2;
    }
    shape = PAD_RECT;
    // A rectangle on a via becomes a square of the larger half size, and the change is logged.
    if (via) {
      shape = PAD_SQUARE;
      hx = hy = std::max(hx, hy);
      LogPadTypeChanged(padType);
    }
    return true;
  }
  case 5: { // L
    int points = 0;
    while (MoreInBlock()) {
      int32_t x = ReadCoord(), y = ReadCoord();
      // The box also holds points of earlier lines on the same mask, while the point count covers
      // this line alone.
      s.box.add(x, y);
      ++points;
    }
    SkipBlock();
    if (s.box.empty()) return false;
    const int64_t dx = int64_t(s.box.hx) - s.box.lx, dy = int64_t(s.box.hy) - s.box.ly;
    shape = PAD_OBLONG;
    hx = half(dx + w);
    hy = half(dy + w);
    // Five points are taken as a closed rectangle.
    if (points == 5) {
      shape = hx == hy ? PAD_SQUARE : PAD_RECT;
    } else if (layer == "DRILL" && points == 2) {
      shape = PAD_SQUARE;
    } else if (points == 2) {
      // A straight two-point line gets no width added at its ends: 100 long and 20 wide, it gives
      // halves of 50 and 10.
      if (dx == 0) hy = half(dy);
      if (dy == 0) hx = half(dx);
      shape = PAD_RECT;
      if (DebugMode) OutFormat("parsePadPic: width %ld height %ld", long(hx), long(hy));
    }
    if (shape != PAD_SQUARE && via) {
      shape = PAD_SQUARE;
      hx = hy = std::max(hx, hy);
      LogPadTypeChanged(padType);
    }
    return true;
  }
  case 7: { // POLY
    PadValues v = PadOutline();
    shape = v.shape;
    hx = v.hx;
    hy = v.hy;
    return v.ok;
  }
  case 8: { // ARC
    int64_t x1 = ReadCoord(), y1 = ReadCoord(), x2 = ReadCoord(), y2 = ReadCoord();
    ReadCoord();
    ReadCoord();
    SkipBlock();
    // The distance between the first two points serves as the radius, and the third point is read
    // past. The limit of 2e9 keeps the conversion to an integer in range.
    const double dist =
        std::sqrt(double(x2 - x1) * double(x2 - x1) + double(y2 - y1) * double(y2 - y1));
    const int32_t d = oddRule(2 * int64_t(std::min(dist, 2e9)) + w);
    // Several arcs on one mask give one round pad of the largest size.
    s.arcHalf = std::max(s.arcHalf, half(d));
    shape = PAD_ROUND;
    hx = hy = s.arcHalf;
    return true;
  }
  case 9: { // FL
    // Without an aperture table a flash has no shape to look up and gives no pad.
    if (!Run().aperturesPresent) {
      SkipBlock();
      return false;
    }
    Flash f = ApertureShape();
    shape = f.shape;
    hx = f.halfWidth;
    hy = f.halfHeight;
    angle = f.rotation;
    return true;
  }
  default: // CV, T
    SkipBlock();
    return false;
  }
}

} // namespace

void parsePadPic(int16_t thru, int padType) {
  Reader &r = TheReader();
  PicState s;
  for (;;) {
    const int k = FindKeyword("C,CV,R,FR,L,T,POLY,ARC,FL");
    if (k == 0) return;
    const std::string layer = r.attr.layerName;
    const bool fill = layer.compare(0, 2, "FL") == 0;
    int32_t m = r.attr.layerMask;
    // For these layers the mask is worked out from the name here and replaces the one stored with
    // the attribute.
    if (layer == "PINTOP" || layer == "PINBOT" || layer == "GNDCLR" || fill)
      m = PdifLayerBits(layer);
    // Comes before the test for an empty mask, so a side is noted even if its name leads to no
    // board layer.
    NotePadTypeSide(padType);
    if (DebugMode) OutFormat("parsepadpic: layer %ld", long(m));
    // A change of mask starts the box and the arc size over, also when an earlier mask returns
    // later.
    if (!s.started || m != s.mask) {
      s.box = Box{};
      s.arcHalf = -1;
    }
    s.started = true;
    s.mask = m;
    if (m == 0) {
      SkipBlock();
      continue;
    }
    // Read again for each picture, because the previous one stored its pads.
    Thru rec;
    ThruGet(thru, &rec);
    statusPadstack(thru);
    uint8_t shape = 0;
    int32_t hx = 0, hy = 0;
    int16_t angle = 0;
    // A DRILL picture is still parsed, which moves the reader past it, but sets no pad.
    if (!pictureItem(k, thru, padType, s, shape, hx, hy, angle) || layer == "DRILL") continue;
    // An FL layer overwrites the pad and brings its rotation. Other layers fill only absent pads,
    // so there the first picture counts.
    for (int i : MaskLayers(m)) {
      if (fill)
        setPad(rec.pad[i], shape, hx, hy, angle);
      else if (rec.pad[i].shape == PAD_UNDEF)
        setPad(rec.pad[i], shape, hx, hy, 0);
    }
    PutThru(thru, rec);
  }
}

// Collects bits: 1 for the component side, 2 for the solder side, 4 for inner layers.
// CopyInnerPadDefs acts on 7, meaning drawn on all three.
void NotePadTypeSide(int t) {
  if (t < 0 || t >= kPadTypes) return;
  const std::string &l = TheReader().attr.layerName;
  uint16_t &sides = Run().padTypes[size_t(t)].sides;
  if (l == "PADCOM" || l == "COMP" || l == "FLCOMP" || l == "PINTOP") sides |= 1;
  if (l == "PADSLD" || l == "SOLDER" || l == "FLSOLD" || l == "PINBOT") sides |= 2;
  if (l == "PADINT" || l == "FLINT" || l.compare(0, 2, "IN") == 0) sides |= 4;
}

// Reduces a polygon to the rectangle around its OL points, widened by the polygon aperture. It
// reads to the closing brace even after a CV or PV has ruled the outline out, so the reader ends
// behind the block either way.
PadValues PadOutline() {
  PadValues v;
  v.ok = true;
  Box box;
  int32_t c = 0;
  for (;;) {
    int k = FindKeyword("OL,CV,PV,POLYAP");
    if (k == 0) break;
    if (k == 1) {
      ReadInt();
      int count = 0;
      while (MoreInBlock()) {
        int32_t x = ReadCoord(), y = ReadCoord();
        if (++count > kCornerMax) ComErrInt(45604, int16_t(count));
        box.add(x, y);
      }
    } else if (k == 2 || k == 3) {
      v.ok = false;
    } else {
      c = ReadCoord();
    }
    SkipBlock();
  }
  if (box.empty()) {
    v.ok = false;
    return v;
  }
  v.hx = half(int64_t(box.hx) - box.lx);
  v.hy = half(int64_t(box.hy) - box.ly);
  v.shape = v.hx == v.hy ? PAD_SQUARE : PAD_RECT;
  // Without a POLYAP value the design's polygon aperture applies. Points spanning 100 by 40 with
  // an aperture of 10 give halves of 55 and 25.
  if (c == 0) c = Run().polygonAperture;
  v.hx += c / 2;
  v.hy += c / 2;
  return v;
}

void MaskPadsFromCopper(int16_t thru, Thru &rec) {
  const int32_t margin = UserDiv() * 30;
  const int top = LayerForRole("TOP"), bot = LayerForRole("BOT");
  int source = top;
  const char *targets[2] = {"SMT", "SPT"};
  // Falls back to the bottom copper and its two layers when the top pad is absent.
  if (top <= 0 || rec.pad[top].shape == PAD_UNDEF) {
    source = bot;
    targets[0] = "SMB";
    targets[1] = "SPB";
  }
  if (source > 0)
    for (const char *role : targets) {
      const int target = LayerForRole(role);
      if (target <= 0) continue;
      // Replaces a target pad more than the margin larger than the copper. With a margin of 300
      // and copper of 500, a target of 900 is replaced and one of 800 is kept. Only the first
      // extent is compared.
      if (int64_t(rec.pad[source].extent[0]) + margin < rec.pad[target].extent[0])
        CopyPad(rec.pad[target], rec.pad[source]);
    }
  PutThru(thru, rec);
}

// Types are walked upwards, so a padstack shared by types 3 and 7 ends up named "7".
void ChangeThruName() {
  const RunState &run = Run();
  for (int t = 0; t < kPadTypes; ++t) {
    const int16_t thru = run.padTypes[size_t(t)].thru;
    if (!thru) continue;
    Thru rec;
    ThruGet(thru, &rec);
    rec.name = NameCreate(std::to_string(t).c_str());
    if (DebugMode) OutFormat("ChangeThruName: thruId %d %d", int(thru), t);
    PutThru(thru, rec);
  }
}

int FirstInnerLayer() {
  const int16_t layers = layerCount();
  for (int16_t i = 1; i <= layers; ++i) {
    Lev lev;
    LevGet(i, &lev);
    const char *name = lev.name ? NameStr(lev.name) : nullptr;
    const char *nick = lev.nickname ? NameStr(lev.nickname) : nullptr;
    if ((name && name[0] == 'I') || (nick && nick[0] == 'I')) return i;
  }
  return 0;
}

void CopyInnerPadDefs() {
  const RunState &run = Run();
  const int16_t layers = layerCount();
  for (int t = 0; t < kPadTypes; ++t) {
    const PadType &pt = run.padTypes[size_t(t)];
    if (!pt.thru || pt.sides != 7) continue;
    const int n = FirstInnerLayer();
    if (!n) continue;
    Thru rec;
    ThruGet(pt.thru, &rec);
    for (int i = 1; i <= layers; ++i) {
      Lev lev;
      LevGet(int16_t(i), &lev);
      // Fills only absent pads on plane layers; a pad drawn there stays.
      if ((lev.flags & LEV_FLAG_PLANE) && rec.pad[i].shape == PAD_UNDEF)
        CopyPad(rec.pad[i], rec.pad[n]);
    }
    PutThru(pt.thru, rec);
  }
}

// Counting stops at two, which is enough to decide. A padstack with no pad at all gives 0 as well.
int IsSingleLayerThru(int16_t thru) {
  const int16_t layers = layerCount();
  int count = 0;
  for (int16_t i = 1; i <= layers && count < 2; ++i) {
    Lev lev;
    LevGet(i, &lev);
    if (lev.flags & LEV_FLAG_DOC) continue;
    PadShape pad;
    ThruGetLev(thru, i, &pad);
    if (pad.shape != PAD_UNDEF) ++count;
  }
  return count == 1 ? 1 : 0;
}

namespace {
void copyRole(Thru &rec, const char *from, const char *to) {
  const int f = LayerForRole(from), t = LayerForRole(to);
  // An existing target pad is never overwritten, and nothing happens when either role has no
  // layer.
  if (f && t && rec.pad[t].shape == PAD_UNDEF) CopyPad(rec.pad[t], rec.pad[f]);
}
} // namespace

void CopyTopToSmt(Thru &rec) { copyRole(rec, "TOP", "SMT"); }
void CopyBotToSmb(Thru &rec) { copyRole(rec, "BOT", "SMB"); }

void FillSmtPadDefs() {
  const RunState &run = Run();
  for (int t = 0; t < kPadTypes; ++t) {
    const int16_t thru = run.padTypes[size_t(t)].thru;
    // A padstack with a pad on a single layer is left alone, so it gains no mask pad here.
    if (!thru || IsSingleLayerThru(thru)) continue;
    Thru rec;
    ThruGet(thru, &rec);
    CopyTopToSmt(rec);
    CopyBotToSmb(rec);
    PutThru(thru, rec);
  }
}

} // namespace pdif
