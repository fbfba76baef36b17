// The rescale walks the kinds twice: once on copies to learn whether every
// result fits 32 bits, then again storing each record through its own Put.
// A refused rescale therefore leaves the board as it was.
#include "boarddb/transform/scale.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int32_t SPAN_MAX = 536870911;  // 2^29 - 1
constexpr int32_t RANGE_INCH = 5242880;  // 5 * 2^20
constexpr int32_t RANGE_WIDE = 83886080; // 5 * 2^24

// The ratio and offsets of one rescale. A result outside the 32-bit range
// (or one that would read as unset) is not written; it marks the rescale as
// not fitting.
struct Ratio {
  int64_t m, q, dx, dy;
  bool overflow = false;

  int32_t fit(int64_t v, int32_t old) {
    if (v >= COORD_UNSET || v < INT32_MIN) {
      overflow = true;
      return old;
    }
    return int32_t(v);
  }
  void size(int32_t &s) {
    if (s == COORD_UNSET || m == q) return;
    s = fit(m * s / q, s);
  }
  void pos(int32_t &p, int64_t offset) {
    if (p == COORD_UNSET) return;
    p = fit(offset + m * p / q, p);
  }
  void x(int32_t &p) { pos(p, dx); }
  void y(int32_t &p) { pos(p, dy); }
  bool resizes() const { return m != 1 || q != 1; }
};

int32_t loadLE32(const uint8_t *b) {
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                 uint32_t(b[3]) << 24);
}
void storeLE32(uint8_t *b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b[i] = uint8_t(uint32_t(v) >> (8 * i));
}

void scaleHeader(Db &h, Ratio &r) {
  h.InchFactor = h.InchFactor / double(r.m) * double(r.q);
  for (int32_t *s : {&h.UserDiv, &h.Grid, &h.ViaGrid, &h.DisplayPrecision, &h.DotGrid[0],
                     &h.DotGrid[1], &h.PlaceGrid[0], &h.PlaceGrid[1], &h.DetailGrid[0],
                     &h.DetailGrid[1], &h.DrlChartTextHeight, &h.DrlChartLineWidth})
    r.size(*s);
  for (int i = 0; i < std::min<int>(h.drillCount, DRILL_SIZES); ++i)
    r.size(h.drill[i].halfDiam);
  for (int32_t &c : h.clearance)
    r.size(c);
  // Only the low 16 bits of the display grid are kept, even at m = q; a
  // display grid shrunk to nothing becomes the finest one, 1, since the
  // header holds none below it.
  h.DisplayGrid = std::max(1, int32_t(uint16_t(int64_t(h.DisplayGrid) * r.m / r.q)));
  r.x(h.Origin[0]), r.y(h.Origin[1]);
  r.x(h.refPoint[0]), r.y(h.refPoint[1]);
  r.x(h.DrlChartLoc[0]), r.y(h.DrlChartLoc[1]);
  r.x(h.stretchRange[0]), r.x(h.stretchRange[1]);
  for (int at : {0, 4}) {
    int32_t v = loadLE32(h.reserved188 + at);
    r.y(v);
    storeLE32(h.reserved188 + at, v);
  }
  if (h.View[3] != 0) {
    r.x(h.View[0]), r.y(h.View[1]);
    r.size(h.View[2]), r.size(h.View[3]);
  }
  h.extent[0] = h.extent[1] = COORD_UNSET;
  h.extent[2] = h.extent[3] = -COORD_UNSET;
  for (int32_t &v : h.Resume)
    v = COORD_UNSET;
  h.displayScale = 0;
}

// Apertures are stored through a change set of their own.
void scaleApertures(int16_t count, Ratio &r, bool store) {
  if (store) AltPush();
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    App a;
    DbAppGet(i, &a);
    r.size(a.Width), r.size(a.Height);
    if (store) AltPut(KIND_APP, i, 0, &a);
  }
  if (store) AltPop(1);
}

void scaleLayers(int16_t layers, Ratio &r, bool store) {
  for (int16_t i = 0; i <= layers && i < LEV_SLOTS; ++i) {
    Lev l;
    LevGet(i, &l);
    for (int32_t *s : {&l.PP, &l.TP, &l.TT, &l.VV, &l.VP, &l.TV, &l.Stair})
      r.size(*s);
    if (store) LevPut(i, &l);
  }
}

void scalePadstacks(const Db &h, Ratio &r, bool store) {
  for (int16_t i = 1; i > 0 && i <= h.thruCount; ++i) {
    Thru t;
    ThruGet(i, &t);
    for (int s = 1; s <= h.layerCount && s < LEV_SLOTS; ++s)
      for (int32_t &e : t.pad[s].extent)
        r.size(e);
    if (store) ThruPut(i, &t);
  }
}

void scaleFootprints(int16_t count, Ratio &r, bool store) {
  auto sym = std::make_unique<Sym>();
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    SymGet(i, sym.get());
    const int n = std::clamp<int>(sym->hdr.pads, 0, SYM_MAX_PADS);
    for (int p = 1; p <= n; ++p)
      r.size(sym->pad[p].x), r.size(sym->pad[p].y);
    if (store) SymPut(i, sym.get());
  }
}

void scaleNets(int16_t count, Ratio &r, bool store) {
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    Net n;
    NetGet(i, &n);
    r.size(n.length1), r.size(n.length2);
    if (store) NetPut(i, &n);
  }
}

void scaleComps(int16_t count, Ratio &r, bool store) {
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    Comp c;
    CompGet(i, &c);
    r.x(c.x), r.y(c.y);
    if (store) CompPut(i, &c);
  }
}

void scaleConns(int16_t count, Ratio &r, bool store) {
  auto c = std::make_unique<Conn>();
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    if (!ConnRef(i)) continue;
    ConnGet(i, c.get());
    for (int k = 0; k < std::clamp<int>(c->corners, 0, CONN_MAX_CORNERS); ++k)
      r.x(c->corner[k].x), r.y(c->corner[k].y);
    if (!store) continue;
    ConnStoreRaw(i, c.get());
    // The raw store leaves the board extent alone; the routes belong in it.
    if (c->corners > 0 && c->xmin <= c->xmax) {
      DbExtend(c->xmin, c->ymin);
      DbExtend(c->xmax, c->ymax);
    }
  }
}

void scaleObstacles(int16_t count, Ratio &r, bool store) {
  auto o = std::make_unique<Obs>();
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    if (ObsGet(i, o.get()) == 0) continue;
    if (o->type != 13 && o->type != 14) r.size(o->width);
    const bool owned = o->owner != 0;
    for (int k = 0; k < std::clamp<int>(o->corners, 0, OBS_MAX_CORNERS); ++k) {
      ObsCorner &c = o->corner[k];
      if (owned)
        r.size(c.x), r.size(c.y);
      else
        r.x(c.x), r.y(c.y);
    }
    if (store) ObsPut(i, o.get());
  }
}

void scaleTexts(int16_t count, Ratio &r, bool store) {
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    if (!TextRef(i)) continue;
    Text t;
    TextGet(i, &t);
    if (t.owner != 0)
      r.size(t.x), r.size(t.y);
    else
      r.x(t.x), r.y(t.y);
    r.size(t.W), r.size(t.H);
    // A circular text keeps its shape: its radius is a size like the others.
    r.size(t.Rad);
    if (store) TextPut(i, &t);
  }
}

void scaleMarkers(int16_t count, Ratio &r, bool store) {
  for (int16_t i = 1; i > 0 && i <= count; ++i) {
    if (!DbErrorStored(i)) continue;
    Error e;
    DbErrorGet(i, &e);
    r.x(e.x), r.y(e.y);
    if (store) DbErrorPut(i, &e);
  }
}

void scaleAttributes(Ratio &r, bool store) {
  std::vector<Attr> found;
  for (uint8_t kind : {ATTR_JUMPER, ATTR_NET_SPACE, ATTR_NETWIDTH_BY_LEV}) {
    AttrSearch(kind, 0, 0, 0);
    for (Attr a; AttrNext(&a);)
      if (a.kind == kind) found.push_back(a);
  }
  for (Attr &a : found) {
    r.size(a.value);
    if (store) AttrPut(&a);
  }
}

// One walk over the kinds in their fixed order: on copies only, or
// storing each record again.
void scaleRecords(Ratio &r, bool store) {
  const Db h = RequireDb(5259204).hdr;
  if (r.resizes()) {
    scaleApertures(h.appCount, r, store);
    scaleLayers(h.layerCount, r, store);
    scalePadstacks(h, r, store);
    scaleFootprints(h.symCount, r, store);
    scaleNets(h.netCount, r, store);
  }
  scaleComps(h.compCount, r, store);
  scaleConns(h.connCount, r, store);
  scaleObstacles(h.obsCount, r, store);
  scaleTexts(h.textCount, r, store);
  scaleMarkers(h.errorCount, r, store);
  if (r.m != r.q) scaleAttributes(r, store);
}

// The divisor taken out of a metric board's multiplier: the first of 1,
// 10, 100 at which the extent still fits.
int64_t metricDivisor(const Db &h, int64_t m, int64_t dx, int64_t dy) {
  for (int64_t v : {1, 10, 100}) {
    const double x = double(h.extent[2]) / double(v) * double(m);
    const double y = double(h.extent[3]) / double(v) * double(m);
    if (x <= INT32_MAX && y <= INT32_MAX && x + double(dx) <= INT32_MAX &&
        y + double(dy) <= INT32_MAX)
      return v;
  }
  return 1;
}

void markRescale(Db &h, int64_t m, int64_t q) {
  if (m / q == 2) {
    h.state |= DB_STATE_RESCALE_4;
    if (h.rescaleMark != 0) ComErrExpect(5259035);
    h.rescaleMark = 2;
  } else if (q / m == 2) {
    if (h.rescaleMark != 0) ComErrExpect(5259036);
    h.state |= DB_STATE_RESCALE_8;
    h.rescaleMark = 2;
  }
}

// A common grid of a and b, or the grid when they have none within reach.
int32_t commonGrid(int32_t a, int32_t b, int32_t grid, int32_t range) {
  const int32_t g = lcm(a, b);
  return g < 1 || g > range / 4 ? grid : g;
}

bool inRange(int32_t v, int32_t range) { return v >= 0 && v < range; }

// Whether a shrink by q leaves the user divisor and the grid at least 1.
bool shrinkKeepsUnits(const Db &h, int32_t q) { return h.UserDiv / q >= 1 && h.Grid / q >= 1; }

} // namespace

int32_t DbScale(int32_t m, int32_t q, int32_t dx, int32_t dy) {
  Database &db = RequireDb(5259204);
  if (!db.hdr.initialised) ComErrVoid(5259552);
  if (m == 0 || q == 0) ComErrLong(ERR_SCALE_RANGE, m == 0 ? m : q);
  const bool wasChanged = db.hdr.changed != 0;
  int64_t v = 1;
  if (db.hdr.flags & DB_FLAG_METRIC) {
    v = metricDivisor(db.hdr, m, dx, dy);
    // A divisor that does not divide the multiplier would change the ratio
    // (or make it 0): the board is then scaled exactly instead.
    if (m % v != 0) v = 1;
  }
  Ratio r{.m = m / v, .q = q, .dx = dx, .dy = dy};
  Db h = db.hdr;
  scaleHeader(h, r);
  scaleRecords(r, false);
  if (r.overflow) ComErrLong(ERR_SCALE_RANGE, m);
  DbPut(&h);
  scaleRecords(r, true);
  Db &after = db.hdr;
  if (!wasChanged) after.changed = 0;
  markRescale(after, r.m, r.q);
  return int32_t(v);
}

bool DbOriginOnGrids() {
  Db &h = RequireDb(5259204).hdr;
  if (h.Grid == 0) ComErrVoid(5259094);
  if (h.PlaceGrid[0] == 0) h.PlaceGrid[0] = h.PlaceGrid[1] = h.Grid;
  if (h.DetailGrid[0] == 0) h.DetailGrid[0] = h.DetailGrid[1] = h.Grid;
  for (int64_t g : {h.Grid, h.PlaceGrid[0], h.DetailGrid[0]})
    if (int64_t(h.Origin[0]) % g != 0 || int64_t(h.Origin[1]) % g != 0) return false;
  return true;
}

void DbNormalize() {
  Database &db = RequireDb(5259201);
  if (db.hdr.extent[0] == COORD_UNSET) return;
  const Db &h = db.hdr;
  const int32_t range =
      h.UserDiv % 60 == 0 && !(h.flags & DB_FLAG_METRIC) ? RANGE_INCH : RANGE_WIDE;
  auto spanX = [&] { return int64_t(h.extent[2]) - h.extent[0]; };
  auto spanY = [&] { return int64_t(h.extent[3]) - h.extent[1]; };
  // A board too wide for its range is shrunk until it fits, so that the
  // next load finds it at rest; a board whose units would vanish before it
  // fits is refused rather than shrunk on every load until it no longer
  // loads at all.
  const int32_t q = range == RANGE_INCH ? 2 : 10;
  for (bool first = true; h.extent[0] != COORD_UNSET &&
                          (spanX() < 0 || spanY() < 0 || spanX() > SPAN_MAX || spanY() > SPAN_MAX);
       first = false) {
    if (!shrinkKeepsUnits(h, q)) ComErrLong(ERR_SCALE_RANGE, q);
    // The shrinks of one normalisation are one rescale.
    if (!first) db.hdr.rescaleMark = 0;
    DbScale(1, q, 0, 0);
  }
  if (h.extent[0] == COORD_UNSET) return;
  const bool onGrids = DbOriginOnGrids();
  if (onGrids && inRange(h.extent[0], range) && inRange(h.extent[1], range) && h.UserDiv % 2 == 0 &&
      h.Grid % 2 == 0)
    return;
  db.bulk = false;
  int64_t e = 1;
  // Doubled, the board must still fit its span, or the next load would
  // shrink it again.
  if (2 * spanX() <= SPAN_MAX && 2 * spanY() <= SPAN_MAX && (h.UserDiv % 2 != 0 || h.Grid % 2 != 0))
    e = 2;
  // The shift and the grid are reckoned on the board as the factor leaves
  // it, so that a doubled board too lands at half the range, its origin on
  // the doubled common grid.
  // A board whose lowest corner lies on the limit itself is outside its
  // range too: left there, every load would find it unsettled.
  auto shiftInto = [&](int32_t min) -> int64_t {
    const int64_t scaled = e * int64_t(min);
    return scaled >= 0 && scaled < range ? 0 : range / 2 - scaled;
  };
  const int64_t sx0 = shiftInto(h.extent[0]), sy0 = shiftInto(h.extent[1]);
  const int32_t g1 = commonGrid(h.Grid, h.PlaceGrid[0], h.Grid, range);
  const int64_t g = e * commonGrid(g1, h.DetailGrid[0], h.Grid, range);
  const int64_t rx = (e * h.Origin[0] + sx0) % g, ry = (e * h.Origin[1] + sy0) % g;
  int64_t sx = -rx, sy = -ry;
  if (e * h.extent[0] - rx - sx0 < 0 || e * h.extent[1] - ry - sy0 < 0) sx = g - rx, sy = g - ry;
  const int64_t ox = sx0 + sx, oy = sy0 + sy;
  if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX)
    ComErrLong(ERR_SCALE_RANGE, int32_t(std::clamp<int64_t>(ox, INT32_MIN, INT32_MAX)));
  DbScale(int32_t(e), 1, int32_t(ox), int32_t(oy));
  if (h.extent[0] < 0 || h.extent[1] < 0) {
    db.hdr.initialised = 0;
    ComErrExpect(h.extent[0] < 0 ? 5259085 : 5259086);
  }
}

} // namespace kv
