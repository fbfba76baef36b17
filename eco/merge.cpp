// The merge driver and the unit conversion of file A.
#include "eco/merge.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "boarddb/core/codec.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "eco/compmerge.h"
#include "eco/fileb.h"
#include "eco/libmerge.h"
#include "eco/netmerge.h"
#include "eco/objmerge.h"
#include "eco/run.h"

namespace eco {
namespace {

// Brings file A into file B's units and frame, then runs the merge steps that suit the run's mode.
// EcoMerge walks kSteps in order, and EcoScale is the first step of a normal run because later
// steps copy file-B coordinates as they are. EcoScale rescales lengths, then adapts connection
// widths to the grid, then shifts positions, each stage reading the header the one before has
// written. Converted values are worked out in 64 bits and pass through held, which limits them to
// their field and counts the ones it had to change for a warning in the listing.
template <class T> T held(int64_t v, int64_t lo, int64_t hi, int &clamped) {
  if (v < lo || v > hi) {
    ++clamped;
    return T(v < lo ? lo : hi);
  }
  return T(v);
}

// The header keeps these words as raw bytes, so they are read and written through the codec.
int32_t word(const uint8_t *p) { return codec::GetI32(p); }
void setWord(uint8_t *p, int32_t v) { codec::PutU32(p, uint32_t(v)); }

// The coordinates a move or a rescale touches in the header: the stretch
// range, the two words after it, the origin and reference point, and the
// view's corner when the view is set.
template <class F> void headerLengths(Db &h, F f) {
  // The second argument of f is the axis, 0 for x and 1 for y. A rescale ignores it, while a move
  // needs it to choose between dx and dy.
  h.Origin[0] = f(h.Origin[0], 0), h.Origin[1] = f(h.Origin[1], 1);
  h.stretchRange[0] = f(h.stretchRange[0], 0);
  h.stretchRange[1] = f(h.stretchRange[1], 0);
  setWord(h.reserved188, f(word(h.reserved188), 1));
  setWord(h.reserved188 + 4, f(word(h.reserved188 + 4), 1));
  if (h.View[3] != 0) h.View[0] = f(h.View[0], 0), h.View[1] = f(h.View[1], 1);
}

// Takes over file B's unit fields together with the rescaled lengths, so the stored header does
// not mix old and new units.
void rescaleHeader(Rescale &r, const Db &b) {
  Db h;
  DbGet(&h);
  h.InchFactor = b.InchFactor;
  h.UserDiv = b.UserDiv;
  headerLengths(h, [&](int32_t v, int) { return r.length(v); });
  // The reference point is handled outside headerLengths because a move replaces it with file B's
  // instead of shifting it.
  h.refPoint[0] = r.length(h.refPoint[0]);
  h.refPoint[1] = r.length(h.refPoint[1]);
  h.displayScale = 0;
  DbPut(&h);
}

// The loops run over the counts in a, the header of file A held by the run, and write each record
// back in place.
void rescaleObjects(Rescale &r, const Db &a) {
  // Layers start at 0 here, unlike the other kinds, so the spacings of layer 0 are converted too.
  for (int16_t l = 0; l <= a.layerCount; ++l) {
    Lev lev;
    LevGet(l, &lev);
    for (int32_t *v : {&lev.PP, &lev.TP, &lev.TT, &lev.VV, &lev.VP, &lev.TV, &lev.Stair})
      *v = r.length(*v);
    LevPut(l, &lev);
  }
  for (int16_t t = 1; t <= a.thruCount; ++t) {
    Thru thru;
    ThruGet(t, &thru);
    for (int16_t l = 1; l <= a.layerCount; ++l)
      for (int32_t &e : thru.pad[l].extent)
        e = r.length(e);
    ThruPut(t, &thru);
  }
  auto sym = std::make_unique<Sym>();
  for (int16_t s = 1; s <= a.symCount; ++s) {
    SymGet(s, sym.get());
    for (int i = 1; i <= sym->hdr.pads; ++i)
      sym->pad[i].x = r.length(sym->pad[i].x), sym->pad[i].y = r.length(sym->pad[i].y);
    SymPut(s, sym.get());
  }
  for (int16_t c = 1; c <= a.compCount; ++c) {
    Comp comp;
    CompGet(c, &comp);
    comp.x = r.length(comp.x), comp.y = r.length(comp.y);
    CompPut(c, &comp);
  }
  auto conn = std::make_unique<Conn>();
  // Corner positions alone change here; the width packed into a corner's info is left to regrid.
  for (int16_t c = 1; c <= a.connCount; ++c) {
    ConnGet(c, conn.get());
    // Clamping the stored corner count keeps the loop inside the record's fixed array.
    for (int k = 0; k < std::clamp<int>(conn->corners, 0, CONN_MAX_CORNERS); ++k)
      conn->corner[k].x = r.length(conn->corner[k].x),
      conn->corner[k].y = r.length(conn->corner[k].y);
    ConnPut(c, conn.get());
  }
  auto obs = std::make_unique<Obs>();
  for (int16_t o = 1; o <= a.obsCount; ++o) {
    ObsGet(o, obs.get());
    obs->width = r.length(obs->width);
    for (int k = 0; k < std::clamp<int>(obs->corners, 0, OBS_MAX_CORNERS); ++k) {
      ObsCorner &corner = obs->corner[k];
      corner.x = r.length(corner.x), corner.y = r.length(corner.y);
      corner.Width = r.width16(corner.Width);
    }
    ObsPut(o, obs.get());
  }
  for (int16_t t = 1; t <= a.textCount; ++t) {
    Text text;
    TextGet(t, &text);
    text.x = r.length(text.x), text.y = r.length(text.y);
    text.W = r.length(text.W), text.H = r.length(text.H);
    TextPut(t, &text);
  }
}

// File B's grid goes into the header first, even when no width can be converted afterwards.
void regrid(const Db &a, const Db &b) {
  Db h;
  DbGet(&h);
  int32_t gridA = h.DisplayGrid;
  h.DisplayGrid = b.DisplayGrid;
  DbPut(&h);
  // Without a grid of its own file A's widths are not in grid steps: they
  // stay as they are rather than be divided by zero.
  if (gridA == 0) return;
  Rescale r{.from = gridA, .to = b.DisplayGrid};
  auto conn = std::make_unique<Conn>();
  for (int16_t c = 1; c <= a.connCount; ++c) {
    ConnGet(c, conn.get());
    for (int k = 0; k < std::clamp<int>(conn->corners, 0, CONN_MAX_CORNERS); ++k) {
      uint32_t &info = conn->corner[k].info;
      // Clearing the width bits first and then setting the new width leaves the other bits of info
      // as they were.
      info = (info & ~CORNER_WIDTH_MASK) | r.cornerWidth(uint16_t(info & CORNER_WIDTH_MASK));
    }
    ConnPut(c, conn.get());
  }
  if (r.clamped)
    ListLine("Warning: %d connection widths too wide for the new grid were set to %d\n", r.clamped,
             int(CORNER_WIDTH_MASK));
}

// The unset mark must pass through unchanged, or it would turn into a real coordinate. The sum is
// made in 64 bits: 2147483600 moved by 100 is held at 2147483647 and counted.
int32_t moved(int32_t v, int32_t d, int &clamped) {
  if (v == COORD_UNSET) return v;
  return held<int32_t>(int64_t(v) + d, INT32_MIN, INT32_MAX, clamped);
}

// Shifts file A by the difference of the reference points and then adopts file B's. With
// references 500 in file A and 300 in file B, dx is 200: a component at 1000 goes to 1200, and
// position plus reference stays 1500.
void move(const Db &a, int32_t dx, int32_t dy, const Db &b) {
  int clamped = 0;
  Db h;
  DbGet(&h);
  headerLengths(h, [&](int32_t v, int axis) { return moved(v, axis ? dy : dx, clamped); });
  h.refPoint[0] = b.refPoint[0], h.refPoint[1] = b.refPoint[1];
  h.displayScale = 0;
  DbPut(&h);
  for (int16_t c = 1; c <= a.compCount; ++c) {
    Comp comp;
    CompGet(c, &comp);
    comp.x = moved(comp.x, dx, clamped), comp.y = moved(comp.y, dy, clamped);
    CompPut(c, &comp);
  }
  auto conn = std::make_unique<Conn>();
  for (int16_t c = 1; c <= a.connCount; ++c) {
    ConnGet(c, conn.get());
    for (int k = 0; k < std::clamp<int>(conn->corners, 0, CONN_MAX_CORNERS); ++k)
      conn->corner[k].x = moved(conn->corner[k].x, dx, clamped),
      conn->corner[k].y = moved(conn->corner[k].y, dy, clamped);
    ConnPut(c, conn.get());
  }
  auto obs = std::make_unique<Obs>();
  for (int16_t o = 1; o <= a.obsCount; ++o) {
    ObsGet(o, obs.get());
    if (obs->owner != 0) continue; // owned obstacles lie relative to their owner
    for (int k = 0; k < std::clamp<int>(obs->corners, 0, OBS_MAX_CORNERS); ++k)
      obs->corner[k].x = moved(obs->corner[k].x, dx, clamped),
      obs->corner[k].y = moved(obs->corner[k].y, dy, clamped);
    ObsPut(o, obs.get());
  }
  for (int16_t t = 1; t <= a.textCount; ++t) {
    Text text;
    TextGet(t, &text);
    // Texts follow the same rule as obstacles: one that has an owner keeps its coordinates.
    if (text.owner != 0) continue;
    text.x = moved(text.x, dx, clamped), text.y = moved(text.y, dy, clamped);
    TextPut(t, &text);
  }
  if (clamped)
    ListLine("Warning: %d coordinates moved past the board's range were held\n", clamped);
}

// The merge steps and the modes they run in, in their order. A step that
// returns 0 ends the merge with 0.
int unitStep() {
  EcoScale();
  return 1;
}
// Adapts a step without a result to the table's signature; such a step cannot end the merge.
template <void (*F)()> int always() {
  F();
  return 1;
}

// The reset comes first so that colours and the cached "DEFAULT" net of an earlier run are not
// used. Matching comes before merging because a net still unpaired by then is added as new.
int lateNets() {
  EcoResetNets();
  EcoMatchNetsLate();
  EcoMergeNets();
  return 1;
}

// One row of the merge table: the step and a flag for each mode that runs it.
struct Step {
  int (*run)();
  bool normal; // neither x nor r
  bool boards; // x
  bool attrs;  // r
};
// The order carries the dependencies: libraries before components, components before the nets that
// are matched through their pins, and each late matching before the merge that uses its pairs.
// Switch r runs just the nets and the attributes; switch x runs layers, obstacles and text.
constexpr Step kSteps[] = {
    {.run = &unitStep, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergeLayers>, .normal = true, .boards = true, .attrs = false},
    {.run = &always<EcoMergePadstacks>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergeFootprints>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergePackages>, .normal = true, .boards = false, .attrs = false},
    {.run = &EcoMergeComps, .normal = true, .boards = false, .attrs = false},
    {.run = &lateNets, .normal = true, .boards = false, .attrs = true},
    {.run = &always<EcoMergeObstacles>, .normal = false, .boards = true, .attrs = false},
    {.run = &always<EcoMergeText>, .normal = false, .boards = true, .attrs = false},
    {.run = &always<EcoMatchObstaclesLate>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergeOwnedObstacles>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMatchTextsLate>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergeOwnedTexts>, .normal = true, .boards = false, .attrs = false},
    {.run = &always<EcoMergeAttributes>, .normal = true, .boards = false, .attrs = true},
    {.run = &always<EcoMergePinMaps>, .normal = true, .boards = false, .attrs = false},
};

} // namespace

// Dividing first drops the remainder: from 100 to 254, 1050 gives 10 and then 2540. A from of 0
// returns the value as it is, which avoids a division by zero.
int32_t Rescale::length(int32_t v) {
  if (v == COORD_UNSET || from == 0) return v;
  return held<int32_t>(int64_t(v) / from * to, INT32_MIN, INT32_MAX, clamped);
}

// From 1 to 200 a width of 300 would be 60000, which is past the signed range and is held at
// 32767.
int16_t Rescale::width16(int16_t w) {
  if (from == 0) return w;
  return held<int16_t>(int64_t(w) / from * to, INT16_MIN, INT16_MAX, clamped);
}

// The same 60000 fits here, since the field is unsigned and reaches 65535.
uint16_t Rescale::cornerWidth(uint16_t w) {
  if (from == 0) return w;
  return held<uint16_t>(int64_t(w) / from * to, 0, UINT16_MAX, clamped);
}

void EcoScale() {
  RunState &run = Run();
  FileBStore &fb = FileB();
  const Db &a = run.headerA;
  Db b = fb.header;
  // A file B with no inch factor, or with an origin of 0, 0, is not taken as a board with units:
  // file A stays as it is and file B's header gets the run's default divisor.
  if (b.InchFactor == 0 || (b.Origin[0] == 0 && b.Origin[1] == 0)) {
    fb.header.UserDiv = run.defaultUserDiv;
    return;
  }
  // The zero test must come first because the next test divides by file A's factor. The comparison
  // is relative, so tiny rounding differences do not start a rescale.
  if (a.InchFactor == 0 || std::fabs((a.InchFactor - b.InchFactor) / a.InchFactor) > 1e-10) {
    Rescale r{.from = a.UserDiv, .to = b.UserDiv};
    rescaleHeader(r, b);
    rescaleObjects(r, a);
    if (r.clamped)
      ListLine("Warning: %d lengths or widths did not fit the new units and were held at the "
               "largest value\n",
               r.clamped);
  }
  // The header is read again because a rescale has just rewritten the stored one, while a still
  // holds the old values.
  Db now;
  DbGet(&now);
  if (b.DisplayGrid != 0 && b.DisplayGrid != now.DisplayGrid) regrid(a, b);
  DbGet(&now);
  // The points can be compared now because file A's has already been brought into file B's units.
  if (now.refPoint[0] != b.refPoint[0] || now.refPoint[1] != b.refPoint[1])
    move(a, now.refPoint[0] - b.refPoint[0], now.refPoint[1] - b.refPoint[1], b);
}

int EcoMerge() {
  const Switches &sw = Run().sw;
  if (sw.x && sw.r) return 1; // no step belongs to both modes at once
  for (const Step &step : kSteps) {
    // Switch r is looked at before x, and the normal column serves when neither is set.
    bool runs = sw.r ? step.attrs : sw.x ? step.boards : step.normal;
    // A step that returns 0 skips the rest; what earlier steps changed is not undone here.
    if (runs && step.run() == 0) return 0;
  }
  return 1;
}

} // namespace eco
