// Pad hits and pad distances.
#include "boarddb/reconnect/padhit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "boarddb/core/database.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// CompPinPadDist returns this for an undefined pad, so a caller comparing distances sees such a
// pin as very far away.
constexpr int32_t NO_PAD = 134217727; // 2^27 - 1
constexpr double RADIANS_PER_UNIT = 0.0002908882086657216;

// Sums of coordinates and extents are made in 64 bits; here they stop at the int32_t limits
// instead of wrapping round.
int32_t sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A pad turned by an angle quarter turns cannot give: the point's distance
// to the pad's true outline, turned back into the pad's own frame.
int32_t turnedPadDist(const SymPad &pos, const PadShape &pad, int16_t layer, int32_t angle,
                      int32_t px, int32_t py) {
  // The caller's box holds board coordinates, while the padstack's own extents are distances from
  // the pin position, which is what the unturned outline needs.
  PadShape own;
  ThruGetLev(pos.thru, layer, &own);
  const int64_t left = int64_t(pos.x) - own.extent[0], right = int64_t(pos.x) + own.extent[2];
  const int64_t bottom = int64_t(pos.y) - own.extent[1], top = int64_t(pos.y) + own.extent[3];
  const int64_t cx = (left + right) / 2, cy = (bottom + top) / 2;
  const int64_t hw = right - cx, hh = top - cy;
  const double th = angle * RADIANS_PER_UNIT, c = std::cos(th), s = std::sin(th);
  const double dx = double(px - cx), dy = double(py - cy);
  if (pad.shape == PAD_SQUARE || pad.shape == PAD_RECT) {
    // Turning the point back by the angle lets the rectangle stay parallel to the axes: at 45
    // degrees a point 10 right of the centre becomes (7, -7) relative to it.
    const int64_t xr = int64_t(dx * c + dy * s), yr = int64_t(dy * c - dx * s);
    return DistPointRect(sat(cx + xr), sat(cy + yr), sat(cx - hw), sat(cy - hh), sat(cx + hw),
                         sat(cy + hh));
  }
  // The remaining shapes are measured as a line with round ends. With hw 30 and hh 10 the line
  // reaches 20 each way from the centre and the radius is 10; a circle's line shrinks to a point.
  const int64_t r = std::min(hw, hh);
  int64_t ax, ay;
  if (hh <= hw) {
    const double d = double(hw - hh);
    ax = int64_t(d * c), ay = int64_t(d * s);
  } else {
    const double d = double(hh - hw);
    // The long side is vertical here, and the direction (0, 1) turned by the angle is (-s, c).
    ax = int64_t(-d * s), ay = int64_t(d * c);
  }
  // Negative when the point is inside; CompPinPadDist turns that into 0.
  return sat(int64_t(DistPointSeg(px, py, sat(cx - ax), sat(cy - ay), sat(cx + ax), sat(cy + ay))) -
             r);
}

} // namespace

int16_t ThruPadHit(int16_t thru, int32_t cx, int32_t cy, int16_t layer, int32_t px, int32_t py) {
  PadShape pad;
  ThruGetLev(thru, layer, &pad);
  const int64_t dx = int64_t(px) - cx, dy = int64_t(py) - cy;
  const int32_t r = pad.extent[0];
  switch (pad.shape) {
  case PAD_UNDEF:
    return 0;
  case PAD_ROUND:
  case PAD_THERMAL:
  case PAD_ANNULAR:
    return DistPointPoint(cx, cy, px, py) <= r;
  case PAD_SQUARE:
    return std::llabs(dx) <= r && std::llabs(dy) <= r;
  default:
    // The extents run left, down, right, up from the centre, each as a positive distance, and a
    // point on the edge counts as a hit.
    return dx >= -int64_t(pad.extent[0]) && dx <= pad.extent[2] && dy >= -int64_t(pad.extent[1]) &&
           dy <= pad.extent[3];
  }
}

int32_t CompPinPadDist(int16_t comp, int16_t pin, int16_t layer, int32_t px, int32_t py) {
  Database *db = CurrentDb();
  if (!db) ComErrInt(5261201, 140);
  if (comp < 1 || comp > db->hdr.compCount) ComErrInt(5261050, comp);
  SymPad pos;
  PadShape box;
  CompPinPadBox(comp, pin, layer, &pos, &box);
  const int32_t *b = box.extent;
  int64_t d = 0;
  // With no rotation left over, the box edges are the pad's real edges on the board and the cases
  // below use them directly.
  if (box.rotation != 0) {
    d = turnedPadDist(pos, box, layer, box.rotation, px, py);
  } else {
    switch (box.shape) {
    case PAD_UNDEF:
      return NO_PAD;
    case PAD_ROUND:
    case PAD_THERMAL:
    case PAD_ANNULAR:
      // Half the box width is the radius: edges at 100 and 160 give 30, so a point 50 from the
      // centre is 20 away.
      d = int64_t(DistPointPoint(pos.x, pos.y, px, py)) - (int64_t(b[2]) - b[0]) / 2;
      break;
    case PAD_SQUARE:
    case PAD_RECT:
      d = DistPointRect(px, py, b[0], b[1], b[2], b[3]);
      break;
    case PAD_OBLONG:
    case PAD_OVAL: {
      // Shrinking the box by half its shorter side leaves the pad's middle line. For a box of 100
      // by 40 at the origin, r is 20 and the line runs from (20, 20) to (80, 20); the point (110,
      // 20) is 30 from it and so 10 from the pad.
      const int64_t r = std::min(int64_t(b[2]) - b[0], int64_t(b[3]) - b[1]) / 2;
      d = int64_t(
              DistPointRect(px, py, sat(b[0] + r), sat(b[1] + r), sat(b[2] - r), sat(b[3] - r))) -
          r;
      break;
    }
    default:
      ComErrInt(5261098, box.shape);
    }
  }
  return d < 0 ? 0 : sat(d);
}

} // namespace kv
