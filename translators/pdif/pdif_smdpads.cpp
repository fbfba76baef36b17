// Pads from picture graphics.
#include "translators/pdif/pdif_smdpads.h"

#include <algorithm>
#include <cstdlib>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/thru.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_padstack.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_shapes.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// A pad's edges as distances from its pin: mx to the left, px to the right, my down and py up. An
// off-centre pad has unequal pairs.
struct Extents {
  uint8_t shape = 0;
  int32_t mx = 0, px = 0, my = 0, py = 0;
};

// Tells which pad type's plain padstack the pin still has. Type 0 is not searched. A pin already
// moved to a variant matches none and gets t0.
int padTypeOfPin(const SymPad &pad, int t0) {
  const RunState &run = Run();
  for (int t = 1; t < kPadTypes; ++t)
    if (run.padTypes[size_t(t)].thru == pad.thru) return t;
  return t0;
}

// The record's order is left, down, right, up, which differs from the order of the fields in
// Extents.
void setPad(PadShape &p, const Extents &e) {
  p.shape = e.shape;
  p.extent[0] = e.mx;
  p.extent[1] = e.my;
  p.extent[2] = e.px;
  p.extent[3] = e.py;
}

// With leftAndDown the right and upper distances are not compared; ParseSmdRect asks for this, and
// its pads are symmetrical about the pin.
bool samePad(const PadShape &p, const Extents &e, bool leftAndDown) {
  if (p.shape != e.shape || p.extent[0] != e.mx || p.extent[1] != e.my) return false;
  return leftAndDown || (p.extent[2] == e.px && p.extent[3] == e.py);
}

// The name of the next variant of pad type t: the code after the last
// variant of t in the list, "A" for its first.
std::string variantName(int t) {
  // The hyphen belongs to the prefix, so type 3 does not take "31-A" for one of its own.
  const std::string prefix = std::to_string(t) + "-";
  const RunState &run = Run();
  std::string code;
  // Searched from the end, because the newest variant of the type has the highest code: after
  // "3-C" comes "3-D".
  for (auto v = run.variants.rbegin(); v != run.variants.rend(); ++v) {
    Thru rec;
    ThruGet(v->thru, &rec);
    std::string name = ThruName(rec);
    if (name.compare(0, prefix.size(), prefix) == 0) {
      code = NextVariantCode(name.substr(prefix.size()));
      break;
    }
  }
  if (code.empty()) code.push_back('A');
  return prefix + code;
}

int16_t appendVariant(Thru &rec, int t) {
  RunState &run = Run();
  // The limit is tested before ThruCreate, so a refused variant leaves no empty padstack behind.
  // The 0 returned passes up to the callers of the parse functions as no padstack.
  if (int(run.variants.size()) >= kVariantMax) {
    PdifLineErrorMsg(45964);
    return 0;
  }
  const int16_t thru = ThruCreate();
  // The name is worked out before the new entry joins the list, since variantName reads the names
  // already there.
  rec.name = NameCreate(variantName(t).c_str());
  rec.id = 0;
  PutThru(thru, rec);
  run.variants.push_back({thru, 0});
  return thru;
}

// The padstack whose pads are exactly e on the mask's layers and absent on
// all others.
int16_t findExact(const Extents &e, int32_t mask, bool leftAndDown) {
  const std::vector<int> layers = MaskLayers(mask);
  Db h;
  DbGet(&h);
  // All padstacks of the board are searched, not only the run's variants, so one that came with
  // the template can be reused.
  for (int16_t i = 1; i <= h.thruCount; ++i) {
    bool match = true;
    for (int16_t l = 1; l <= h.layerCount && match; ++l) {
      PadShape p;
      ThruGetLev(i, l, &p);
      const bool in = std::find(layers.begin(), layers.end(), l) != layers.end();
      match = in ? samePad(p, e, leftAndDown) : p.shape == PAD_UNDEF;
    }
    if (match) return i;
  }
  return 0;
}

int16_t findOrCreateVariant(Thru &rec, const Extents &e, int t, int32_t mask) {
  // The pad replaces whatever rec has on these layers. The changed rec is then compared with every
  // padstack, by shape and extents on each level including 0, and becomes a new variant only when
  // none is equal.
  for (int l : MaskLayers(mask))
    setPad(rec.pad[l], e);
  Db h;
  DbGet(&h);
  for (int16_t i = 1; i <= h.thruCount; ++i) {
    Thru other;
    ThruGet(i, &other);
    bool same = true;
    for (int l = 0; l <= h.layerCount && same; ++l)
      same = other.pad[l].shape == rec.pad[l].shape &&
             std::equal(other.pad[l].extent, other.pad[l].extent + 4, rec.pad[l].extent);
    if (same) return i;
  }
  return appendVariant(rec, t);
}

// The common last step: the padstack of pin with the pad e on mask.
int16_t padstackFor(const SymPad &pin, int t, const Extents &e, int32_t mask, bool first,
                    bool leftAndDown) {
  const RunState &run = Run();
  // The pin still has the plain padstack of its type, which other pins of the type share, so it is
  // not altered: the pin gets a matching padstack or a new variant. The range test comes first
  // because t indexes the table and may be the caller's t0.
  if (t >= 0 && t < kPadTypes && pin.thru == run.padTypes[size_t(t)].thru) {
    if (int16_t found = findExact(e, mask, leftAndDown)) return found;
    return CreateThruVariant(e.mx, e.px, e.my, e.py, t, e.shape, mask);
  }
  // The pin already has a padstack of its own, and the pad is added to that record in place, so
  // each pin with the same number gets it too. Layers that already have a pad keep it.
  Thru rec;
  ThruGet(pin.thru, &rec);
  for (int l : MaskLayers(mask)) {
    if (rec.pad[l].shape != PAD_UNDEF) continue;
    setPad(rec.pad[l], e);
    // With first set, one free layer is enough: the pad goes there and the search ends. Without
    // it, every free layer of the mask is filled before the single PutThru at the end.
    if (first) {
      PutThru(pin.thru, rec);
      return pin.thru;
    }
  }
  // With first set, this is reached only when no layer of the mask was free, so the existing pads
  // are replaced in a copy and not in the pin's padstack.
  if (first) return findOrCreateVariant(rec, e, t, mask);
  PutThru(pin.thru, rec);
  return pin.thru;
}

// Points on the edge count as inside. The low corner must be given first.
bool inBox(const SymPad &p, int32_t lx, int32_t ly, int32_t hx, int32_t hy) {
  return p.x >= lx && p.x <= hx && p.y >= ly && p.y <= hy;
}

// Takes 64 bits because the sum or difference of two coordinates may not fit in 32. An odd value
// loses its half: 7 gives 3.
int32_t halfOf(int64_t v) { return int32_t(std::clamp<int64_t>(v / 2, -INT32_MAX, INT32_MAX)); }

// A footprint obstacle of a shape that is no pad.
void createSymCop(int16_t footprint, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int kind,
                  int32_t mask) {
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  o.corners = 0;
  const int32_t w = CurrentWidth();
  // Draws the closed rectangle s inside the given one, so that a stroke of width 2s reaches just
  // to the given edges.
  auto inset = [&](int32_t s) {
    AddCorner(o, x1 + s, y1 + s);
    AddCorner(o, x1 + s, y2 - s);
    AddCorner(o, x2 - s, y2 - s);
    AddCorner(o, x2 - s, y1 + s);
    AddCorner(o, x1 + s, y1 + s);
  };
  if (kind == 1) {
    const int32_t wa = TheReader().attr.width > 0 ? TheReader().attr.width : Run().defaultWidth;
    // The stroke is counted in steps of 60 and may not exceed the box, less one step if there is
    // any. A box of 1200 by 600 with width 300 gives the least of 20, 10 and 5, then 4: a stroke
    // of 240, inset by 120.
    int64_t m = std::min<int64_t>(
        {std::llabs(int64_t(x2) - x1) / 60, std::llabs(int64_t(y2) - y1) / 60, int64_t(wa) / 60});
    if (m > 0) --m;
    if (DebugMode) OutFormat("createSymCop: width %ld", long(m));
    inset(int32_t(m * 60 / 2));
    o.width = int32_t(m * 60);
    o.type = 1;
  } else if (kind == 3) {
    // The width is rounded down to whole steps of 60 so that its half is a whole number too: 250
    // gives a stroke of 240, inset by 120.
    const int64_t m = w / 60;
    inset(int32_t(m * 60 / 2));
    o.width = int32_t(m * 60);
    o.type = 0;
  } else {
    // The caller has read the first two points; the rest of the line is still in the block and is
    // read here.
    AddCorner(o, x1, y1);
    AddCorner(o, x2, y2);
    bool full = false;
    while (MoreInBlock()) {
      int32_t x = ReadCoord(), y = ReadCoord();
      if (!full) full = !AddCorner(o, x, y);
    }
    o.width = w;
    o.type = 0;
  }
  o.owner = footprint;
  // This ends the item's block for all kinds, so callers must not skip it again after
  // createSymCop.
  SkipBlock();
  for (int l : MaskLayers(mask)) {
    Lev lev;
    LevGet(int16_t(l), &lev);
    const char *name = lev.name ? NameStr(lev.name) : "";
    const std::string n = name ? name : "";
    if (n == "SSTOP" || n == "ASYTOP" || n == "SSBOT" || n == "ASYBOT") o.type = 0;
    const int16_t index = ObsCreate();
    Obs copy = o;
    Obs fresh;
    ObsGet(index, &fresh);
    // The new record's own name is kept; without this the copy would overwrite it with the one in
    // the defaults.
    copy.name = fresh.name;
    copy.layer = uint8_t(l);
    copy.width = std::max(copy.width, 0);
    ObsPut(index, &copy);
  }
}

} // namespace

std::string NextVariantCode(const std::string &code) {
  // Letters only, counted as a spreadsheet counts its columns: after "Z"
  // comes "AA", after "AZ" "BA", after "ZZ" "AAA".
  std::string next = code;
  for (size_t i = next.size(); i-- > 0;) {
    // Whatever cannot simply be raised, a Z or a character outside A to Z, becomes A and carries
    // to the left: "B7" becomes "CA".
    if (next[i] < 'A' || next[i] >= 'Z') {
      next[i] = 'A';
      continue;
    }
    ++next[i];
    return next;
  }
  // Every place carried, or there was none, so the code grows by one letter; an empty code gives
  // "A".
  return "A" + next;
}

// The pads are numbered from 1 to k. The high corner comes before the low one here, the reverse of
// inBox.
int checkPinsWithinBox(const Sym &rec, int k, int32_t hx, int32_t hy, int32_t lx, int32_t ly) {
  int count = 0;
  for (int i = 1; i <= k; ++i)
    if (inBox(rec.pad[i], lx, ly, hx, hy)) ++count;
  if (DebugMode) {
    OutFormat("checkPinsWithinBox: box %ld %ld %ld %ld pads %d", long(lx), long(ly), long(hx),
              long(hy), k);
    OutFormat("checkPinsWithinBox: count %d", count);
  }
  return count;
}

// Does not look for an equal padstack; padstackFor has done so before calling. Layers outside the
// mask are cleared, so the new padstack has this pad and no other on the board's layers. Returns 0
// when the variant list is full.
int16_t CreateThruVariant(int32_t mx, int32_t px, int32_t my, int32_t py, int t, uint8_t shape,
                          int32_t mask) {
  Thru rec;
  DbDefault(KIND_THRU, &rec, 0);
  Db h;
  DbGet(&h);
  const std::vector<int> layers = MaskLayers(mask);
  for (int l = 1; l <= h.layerCount; ++l) {
    rec.pad[l] = PadShape{};
    if (std::find(layers.begin(), layers.end(), l) != layers.end())
      setPad(rec.pad[l], Extents{shape, mx, px, my, py});
  }
  return appendVariant(rec, t);
}

// A rectangle is a pad only when exactly one pin lies in it; with none or several it becomes a
// footprint obstacle and hit.pin stays 0. The new padstack is only returned: rec is not changed,
// so storing it is left to the caller. Both ways out have ended the block once.
PadHit ParseSmdPad(int16_t footprint, Sym &rec, int k, int t0, int kind) {
  const int32_t x1 = ReadCoord(), y1 = ReadCoord(), x2 = ReadCoord(), y2 = ReadCoord();
  const int32_t mask = CurrentMask();
  const int32_t lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2),
                hy = std::max(y1, y2);
  PadHit hit;
  if (checkPinsWithinBox(rec, k, hx, hy, lx, ly) == 1)
    for (int i = 1; i <= k && !hit.pin; ++i)
      if (inBox(rec.pad[i], lx, ly, hx, hy)) hit.pin = i;
  if (!hit.pin) {
    createSymCop(footprint, x1, y1, x2, y2, kind, mask);
    return hit;
  }
  const SymPad &pin = rec.pad[hit.pin];
  const int t = padTypeOfPin(pin, t0);
  const int64_t w = int64_t(hx) - lx, h = int64_t(hy) - ly;
  Extents e;
  if (w == h) {
    e.shape = PAD_SQUARE;
    e.mx = e.px = halfOf(w);
    e.my = e.py = halfOf(h);
  } else {
    e.shape = PAD_RECT;
    // dx and dy are the offset of the box's centre from the pin, and shift the edges to distances
    // from the pin. For x from 0 to 100 and a pin at 20, dx is 30, so the pad reaches 20 to the
    // left and 80 to the right.
    const int64_t dx = (int64_t(x1) + x2) / 2 - pin.x, dy = (int64_t(y1) + y2) / 2 - pin.y;
    e.mx = int32_t(halfOf(w) - dx);
    e.px = int32_t(halfOf(w) + dx);
    e.my = int32_t(halfOf(h) - dy);
    e.py = int32_t(halfOf(h) + dy);
  }
  SkipBlock();
  hit.thru = padstackFor(pin, t, e, mask, true, false);
  if (DebugMode) OutFormat("old thruId %d new %d", int(pin.thru), int(hit.thru));
  return hit;
}

PadHit ParseSmdRect(int16_t footprint, Sym &rec, int k, int t0) {
  const int32_t x1 = ReadCoord(), y1 = ReadCoord(), x2 = ReadCoord(), y2 = ReadCoord();
  const int32_t mask = CurrentMask(), w = CurrentWidth(), h = w / 2;
  // The line is taken with its stroke, half the width beyond its points on all sides: (0,0) to
  // (100,0) with width 20 covers -10 to 110 by -10 to 10.
  const int32_t lx = std::min(x1, x2) - h, hx = std::max(x1, x2) + h, ly = std::min(y1, y2) - h,
                hy = std::max(y1, y2) + h;
  PadHit hit;
  for (int i = 1; i <= k; ++i) {
    const SymPad &p = rec.pad[i];
    // A line that starts or ends on a pin is drawn as a line and not taken as its pad. The first
    // pin that meets this test or the next one decides.
    if ((p.x == x1 && p.y == y1) || (p.x == x2 && p.y == y2)) break;
    if (inBox(p, lx, ly, hx, hy)) {
      if (checkPinsWithinBox(rec, k, hx, hy, lx, ly) <= 1) hit.pin = i;
      break;
    }
  }
  if (!hit.pin) {
    createSymCop(footprint, x1, y1, x2, y2, 2, mask);
    return hit;
  }
  const SymPad &pin = rec.pad[hit.pin];
  Extents e;
  e.shape = PAD_OBLONG;
  // The full stroke width is added because each end stands out by half of it: length 100 and width
  // 20 give 60 on either side and 10 up and down.
  e.mx = e.px = halfOf(std::llabs(int64_t(x2) - x1) + w);
  e.my = e.py = halfOf(std::llabs(int64_t(y2) - y1) + w);
  SkipBlock();
  hit.thru = padstackFor(pin, padTypeOfPin(pin, t0), e, mask, false, true);
  return hit;
}

PadHit ParseSmdPoly(Sym &rec, int k, int t0) {
  const int32_t mask = CurrentMask();
  // The limits start inside out, so that the first point sets all four.
  int32_t lx = INT32_MAX, ly = INT32_MAX, hx = -INT32_MAX, hy = -INT32_MAX;
  int points = 0;
  for (;;) {
    int kw = FindKeyword("OL,CV,PV");
    if (kw == 0) break;
    if (kw == 1) {
      ReadInt();
      points = 0;
      while (MoreInBlock()) {
        int32_t x = ReadCoord(), y = ReadCoord();
        if (++points > kCornerMax) ComErrInt(45164, int16_t(points));
        lx = std::min(lx, x);
        ly = std::min(ly, y);
        hx = std::max(hx, x);
        hy = std::max(hy, y);
      }
    }
    SkipBlock();
  }
  PadHit hit;
  // Four points, or five with the first repeated, are taken as a rectangle, and its bounding box
  // becomes the pad. Any other outline returns no pin and, unlike in the other rectangle forms,
  // makes no obstacle.
  if (points != 4 && points != 5) return hit;
  const int32_t c = Run().polygonAperture;
  // The outline is drawn with an aperture, so the box grows by c on every side, both for finding
  // the pin and for the pad's size: 100 by 40 with c 5 gives 110 by 50.
  const int32_t glx = lx - c, gly = ly - c, ghx = hx + c, ghy = hy + c;
  if (checkPinsWithinBox(rec, k, ghx, ghy, glx, gly) != 1) return hit;
  for (int i = 1; i <= k && !hit.pin; ++i)
    if (inBox(rec.pad[i], glx, gly, ghx, ghy)) hit.pin = i;
  // Exactly one pin passed the same test above, so the loop has found it and the index is not 0.
  const SymPad &pin = rec.pad[hit.pin];
  const int64_t bw = int64_t(hx) - lx, bh = int64_t(hy) - ly;
  const int64_t W = bw + 2 * int64_t(c), H = bh + 2 * int64_t(c);
  Extents e;
  if (bw == bh) {
    e.shape = PAD_SQUARE;
    e.mx = e.px = halfOf(W);
    e.my = e.py = halfOf(H);
  } else {
    e.shape = PAD_RECT;
    const int64_t dx = (int64_t(lx) + hx) / 2 - pin.x, dy = (int64_t(ly) + hy) / 2 - pin.y;
    e.mx = int32_t(halfOf(W) - dx);
    e.px = int32_t(halfOf(W) + dx);
    e.my = int32_t(halfOf(H) - dy);
    e.py = int32_t(halfOf(H) + dy);
  }
  hit.thru = padstackFor(pin, padTypeOfPin(pin, t0), e, mask, false, false);
  if (DebugMode) OutFormat("ParseSmdPoly:POLY pad %d", int(hit.thru));
  return hit;
}

int16_t ParseSmdCircle(Sym &rec, int k, int t0) {
  const int32_t x = ReadCoord(), y = ReadCoord(), r = ReadCoord();
  // The block is ended at once, so that a circle without a pin also leaves the reader past the
  // item.
  SkipBlock();
  const int32_t mask = CurrentMask();
  int64_t d = 2 * int64_t(r);
  // An odd number of whole 60s gets one more, so that half the diameter keeps to the same step:
  // radius 90 gives 180, raised to 240, and 120 on each side.
  if ((d / 60) % 2 != 0) d += 60;
  const int32_t h = halfOf(d);
  int pin = 0;
  for (int i = 1; i <= k && !pin; ++i)
    if (rec.pad[i].x == x && rec.pad[i].y == y) pin = i;
  // The centre must lie exactly on a pin. Otherwise there is no pad and no obstacle, and the
  // caller gets 0.
  if (!pin) return 0;
  Extents e{PAD_ROUND, h, h, h, h};
  const int16_t thru =
      padstackFor(rec.pad[pin], padTypeOfPin(rec.pad[pin], t0), e, mask, false, false);
  // Unlike the other forms, this one stores the padstack in rec itself, for every pin at that
  // point. When no padstack could be made the pins keep the one they had.
  for (int i = 1; i <= k; ++i)
    if (rec.pad[i].x == x && rec.pad[i].y == y && thru) rec.pad[i].thru = thru;
  return thru;
}

} // namespace pdif
