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

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void turnedBox(int32_t x, int32_t y, const PadShape *pad, double c, double s, int32_t *boxLeft,
               int32_t *boxBottom, int32_t *boxRight, int32_t *boxTop);

// Shapes whose outline a turn leaves as it is.
bool turnsExactly(uint8_t shape) {
  return shape == PAD_UNDEF || shape == PAD_ROUND || shape == PAD_THERMAL || shape == PAD_ANNULAR;
}

} // namespace

int16_t PadBoardBox(int32_t x, int32_t y, const PadShape &pad, int32_t compRot, int32_t box[4],
                    PadTurn *turn) {
  const int32_t rot = ReduceAngle(int64_t(compRot) + pad.rotation);
  if (!turnsExactly(pad.shape) && rot % 5400 != 0) {
    if (!turn) {
      CompPadRot(x, y, &pad, int16_t(rot), &box[0], &box[1], &box[2], &box[3]);
      return int16_t(rot);
    }
    if (turn->rot != rot) *turn = PadTurn{rot, CosAngle(int16_t(rot)), SinAngle(int16_t(rot))};
    turnedBox(x, y, &pad, turn->c, turn->s, &box[0], &box[1], &box[2], &box[3]);
    return int16_t(rot);
  }
  // A quarter turn makes the top extent the new left one.
  const int q = rot / 5400;
  const int32_t *e = pad.extent;
  box[0] = clamp32(int64_t(x) - e[(0 - q) & 3]);
  box[1] = clamp32(int64_t(y) - e[(1 - q) & 3]);
  box[2] = clamp32(int64_t(x) + e[(2 - q) & 3]);
  box[3] = clamp32(int64_t(y) + e[(3 - q) & 3]);
  return 0;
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

// CompPadRot's box, given the sine and cosine of its angle.
void turnedBox(int32_t x, int32_t y, const PadShape *pad, double c, double s, int32_t *boxLeft,
               int32_t *boxBottom, int32_t *boxRight, int32_t *boxTop) {
  if (pad->shape == PAD_UNDEF) ComErrInt(5230097, 0);
  if (pad->shape > PAD_ANNULAR) ComErrInt(5230098, pad->shape);
  const int64_t e0 = pad->extent[0], e1 = pad->extent[1], e2 = pad->extent[2], e3 = pad->extent[3];
  // The outline's centre relative to the pad position, and its half sizes.
  const int64_t ox = (e2 - e0) / 2, oy = (e3 - e1) / 2;
  const int64_t hw = std::llabs(e2 - ox), hh = std::llabs(e3 - oy);
  const int64_t cx = x + int64_t(std::trunc(ox * c - oy * s));
  const int64_t cy = y + int64_t(std::trunc(ox * s + oy * c));
  int64_t xlo, ylo, xhi, yhi;
  if (pad->shape == PAD_SQUARE || pad->shape == PAD_RECT) {
    xlo = ylo = INT64_MAX;
    xhi = yhi = INT64_MIN;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        const double X = double(sx * hw), Y = double(sy * hh);
        const int64_t px = cx + int64_t(std::trunc(X * c - Y * s));
        const int64_t py = cy + int64_t(std::trunc(X * s + Y * c));
        xlo = std::min(xlo, px), xhi = std::max(xhi, px);
        ylo = std::min(ylo, py), yhi = std::max(yhi, py);
      }
  } else {
    // Points within R of an axis of half length d.
    const int64_t R = std::min(hw, hh), d = std::llabs(hw - hh);
    const int64_t dc = std::llabs(int64_t(std::trunc(d * c)));
    const int64_t ds = std::llabs(int64_t(std::trunc(d * s)));
    const int64_t halfX = (hw >= hh ? dc : ds) + R, halfY = (hw >= hh ? ds : dc) + R;
    xlo = cx - halfX, xhi = cx + halfX;
    ylo = cy - halfY, yhi = cy + halfY;
  }
  *boxLeft = clamp32(xlo);
  *boxBottom = clamp32(ylo);
  *boxRight = clamp32(xhi);
  *boxTop = clamp32(yhi);
}

} // namespace
} // namespace kv

extern "C" void CompPadRot(int32_t x, int32_t y, const PadShape *pad, int16_t rot, int32_t *boxLeft,
                           int32_t *boxBottom, int32_t *boxRight, int32_t *boxTop) {
  using namespace kv;
  // The library's table sine and cosine, so that a box comes out the same
  // on every machine.
  turnedBox(x, y, pad, CosAngle(rot), SinAngle(rot), boxLeft, boxBottom, boxRight, boxTop);
}
