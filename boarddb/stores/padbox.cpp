// Pad boxes of placed components.
//
// A pad is turned by the sum of the component's and its own rotation, the
// whole angle: quarter turns move the extents exactly, any other angle turns
// the pad's outline (about its position, so that a pad whose extents are not
// centred on it keeps its place on the component).
#include "boarddb/stores/padbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "boarddb/core/database.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// The box of pad turned by the angle of cosine c and sine s, placed at
// (0, 0), before it is bounded to 32 bits.
void turnedReach(const PadShape *pad, double c, double s, int64_t reach[4]);

} // namespace

int16_t PadBoxReach(const PadShape &pad, int32_t compRot, int64_t reach[4], PadTurn *turn) {
  const int32_t rot = ReduceAngle(int64_t(compRot) + pad.rotation);
  if (!PadTurnsExactly(pad.shape) && rot % 5400 != 0) {
    if (!turn)
      turnedReach(&pad, CosAngle(int16_t(rot)), SinAngle(int16_t(rot)), reach);
    else {
      if (turn->rot != rot) *turn = PadTurn{rot, CosAngle(int16_t(rot)), SinAngle(int16_t(rot))};
      turnedReach(&pad, turn->c, turn->s, reach);
    }
    return int16_t(rot);
  }
  // A quarter turn makes the top extent the new left one.
  const int q = rot / 5400;
  const int32_t *e = pad.extent;
  reach[0] = -int64_t(e[(0 - q) & 3]);
  reach[1] = -int64_t(e[(1 - q) & 3]);
  reach[2] = e[(2 - q) & 3];
  reach[3] = e[(3 - q) & 3];
  return 0;
}

PadReacher::PadReacher(int32_t rot) : compRot(rot) {
  const int16_t reduced = ReduceAngle(rot);
  quarter = reduced / 5400;
  onQuarter = reduced % 5400 == 0;
  if (!onQuarter) cosA = CosAngle(reduced), sinA = SinAngle(reduced);
}

void PadTurnedReach(const PadShape &pad, double c, double s, int64_t reach[4]) {
  turnedReach(&pad, c, s, reach);
}

int16_t PadBoardBox(int32_t x, int32_t y, const PadShape &pad, int32_t compRot, int32_t box[4],
                    PadTurn *turn) {
  int64_t reach[4];
  const int16_t rot = PadBoxReach(pad, compRot, reach, turn);
  PadReachBox(x, y, reach, box);
  return rot;
}

void CompPinPadBox(int16_t comp, int16_t pin, int16_t layer, SymPad *padOut, PadShape *boxOut) {
  if (!CurrentDb()) ComErrInt(5230205, 231);
  Database &db = *CurrentDb();
  if (comp < 1 || comp > db.hdr.compCount) ComErrInt(5230054, comp);
  Comp c;
  // Only the component is read through the open alternates; its footprint's
  // pad is the stored one.
  AltRead(KIND_COMP, comp, &c);
  SymGetPad(&c, pin, padOut);
  PadShape pad;
  ThruGetLev(padOut->thru, layer, &pad);
  PadShape out{};
  out.shape = pad.shape;
  out.flags = pad.flags;
  out.rotation = PadBoardBox(padOut->x, padOut->y, pad, c.rotation, out.extent);
  *boxOut = out;
}

} // namespace kv

namespace kv {
namespace {

void turnedReach(const PadShape *pad, double c, double s, int64_t reach[4]) {
  if (pad->shape == PAD_UNDEF) ComErrInt(5230097, 0);
  if (pad->shape > PAD_ANNULAR) ComErrInt(5230098, pad->shape);
  const int64_t e0 = pad->extent[0], e1 = pad->extent[1], e2 = pad->extent[2], e3 = pad->extent[3];
  // The outline's centre relative to the pad position, and its half sizes.
  const int64_t ox = (e2 - e0) / 2, oy = (e3 - e1) / 2;
  const int64_t hw = std::llabs(e2 - ox), hh = std::llabs(e3 - oy);
  const int64_t cx = int64_t(std::trunc(ox * c - oy * s));
  const int64_t cy = int64_t(std::trunc(ox * s + oy * c));
  int64_t xlo, ylo, xhi, yhi;
  if (pad->shape == PAD_SQUARE || pad->shape == PAD_RECT) {
    // The corners (hw, hh) and (-hw, -hh) turn to points opposite about
    // the centre, as do (hw, -hh) and (-hw, hh): negating both products
    // negates their sum exactly, and truncation keeps the sign. So two
    // corners give the box.
    const double X = double(hw), Y = double(hh);
    const int64_t x1 = int64_t(std::trunc(X * c - Y * s)), x2 = int64_t(std::trunc(X * c + Y * s));
    const int64_t y1 = int64_t(std::trunc(X * s + Y * c)), y2 = int64_t(std::trunc(X * s - Y * c));
    const int64_t halfX = std::max(std::llabs(x1), std::llabs(x2));
    const int64_t halfY = std::max(std::llabs(y1), std::llabs(y2));
    xlo = cx - halfX, xhi = cx + halfX;
    ylo = cy - halfY, yhi = cy + halfY;
  } else {
    // Points within R of an axis of half length d.
    const int64_t R = std::min(hw, hh), d = std::llabs(hw - hh);
    const int64_t dc = std::llabs(int64_t(std::trunc(d * c)));
    const int64_t ds = std::llabs(int64_t(std::trunc(d * s)));
    const int64_t halfX = (hw >= hh ? dc : ds) + R, halfY = (hw >= hh ? ds : dc) + R;
    xlo = cx - halfX, xhi = cx + halfX;
    ylo = cy - halfY, yhi = cy + halfY;
  }
  reach[0] = xlo, reach[1] = ylo, reach[2] = xhi, reach[3] = yhi;
}

} // namespace
} // namespace kv

extern "C" void CompPadRot(int32_t x, int32_t y, const PadShape *pad, int16_t rot, int32_t *boxLeft,
                           int32_t *boxBottom, int32_t *boxRight, int32_t *boxTop) {
  using namespace kv;
  // The library's table sine and cosine, so that a box comes out the same
  // on every machine.
  int64_t reach[4];
  turnedReach(pad, CosAngle(rot), SinAngle(rot), reach);
  int32_t box[4];
  PadReachBox(x, y, reach, box);
  *boxLeft = box[0], *boxBottom = box[1], *boxRight = box[2], *boxTop = box[3];
}
