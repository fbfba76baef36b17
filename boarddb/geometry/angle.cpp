// Arcs, angles and rotation.
#include "boarddb/geometry/angle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "boarddb/services/error.h"

namespace kv {
namespace {

// sin and cos of the whole degrees 0 to 90. Entries 1 to 89 take the sine
// and cosine of the radian angle reached by adding pi/180 k times; the ends
// are exact.
struct DegreeTables {
  double sin[91], cos[91];
  DegreeTables() {
    double a = 0;
    for (int k = 0; k <= 90; ++k) {
      sin[k] = k == 0 ? 0.0 : k == 90 ? 1.0 : std::sin(a);
      cos[k] = k == 0 ? 1.0 : k == 90 ? 0.0 : std::cos(a);
      a += 0.017453292519943295;
    }
  }
};

// The tables are filled on the first call; the language makes that one initialisation safe between
// threads, and later calls read the same constant tables.
const DegreeTables &tables() {
  static const DegreeTables t;
  return t;
}

constexpr double kHalfRoot = 0.70710678; // the tables' value at the eighth turns

// Brings a into 0..21600: negative angles into 0..21599, larger ones into
// 1..21600 (21600 itself reads the tables as 0).
int32_t normalise(int32_t a) {
  // The truncating division counts the whole turns to add: -1 gives (21599 + 1) / 21600 = 1 and
  // becomes 21599, while -21600 also gets one turn and becomes 0.
  if (a < 0) return a + 21600 * ((21599 - a) / 21600);
  if (a > 21600) return a - 21600 * ((a - 1) / 21600);
  return a;
}

// The table value of one quadrant's angle r (0..5400), interpolated per
// minute of arc.
double lookup(const double *table, int32_t r) {
  // d + 1 stays within the 91 entries, because the only r with d = 90 is 5400, which has m = 0 and
  // returns before the interpolation.
  const int32_t d = r / 60, m = r % 60;
  if (m == 0) return table[d];
  return (table[d] * (60 - m) + table[d + 1] * m) * 0.016666666666666666;
}

// The angle folded into its first-quadrant twin for the sine table.
double tableSin(int32_t a) {
  const int32_t q = a / 5400;
  int32_t r = a % 5400;
  // The second and fourth quadrants run through the table backwards, so their remainder is
  // mirrored. For 7200, q is 1 and r goes from 1800 to 3600, the entry for 60 degrees. An input of
  // 21600 gives q = 4 and r = 0, which needs neither mirroring nor a sign.
  if (q == 1 || q == 3) r = 5400 - r;
  const double v = lookup(tables().sin, r);
  return q == 2 || q == 3 ? -v : v;
}

double tableCos(int32_t a) {
  const int32_t q = a / 5400;
  int32_t r = a % 5400;
  if (q == 1 || q == 3) r = 5400 - r;
  const double v = lookup(tables().cos, r);
  // The folding is that of tableSin, but the cosine is negative in the second and third quadrants:
  // 7200 reads 0.5 and returns -0.5.
  return q == 1 || q == 2 ? -v : v;
}

} // namespace

double SinAngle(int16_t angle) {
  const int32_t a = normalise(angle);
  switch (a) {
  case 0:
  case 10800:
    return 0.0;
  case 5400:
    return 1.0;
  case 16200:
    return -1.0;
  case 2700:
  case 8100:
    return kHalfRoot;
  case 13500:
  case 18900:
    return -kHalfRoot;
  default:
    return tableSin(a);
  }
}

double CosAngle(int16_t angle) {
  const int32_t a = normalise(angle);
  switch (a) {
  case 0:
    return 1.0;
  case 5400:
  case 16200:
    return 0.0;
  case 10800:
    return -1.0;
  case 2700:
  case 18900:
    return kHalfRoot;
  case 8100:
  case 13500:
    return -kHalfRoot;
  default:
    return tableCos(a);
  }
}

int16_t AngleOf(int32_t dx, int32_t dy) {
  // This test comes first so that the zero vector gets 0 and never reaches the later cases.
  if (dy == 0) return dx >= 0 ? 0 : 10800;
  if (dx == 0) return dy > 0 ? 5400 : 16200;
  if (dx == dy) return dx > 0 ? 2700 : 13500;
  // Negating in 64 bits keeps a dy of -2147483648 from overflowing.
  if (int64_t(dx) == -int64_t(dy)) return dx > 0 ? 18900 : 8100;
  // 3437.7467707849396 is 10800 / pi.
  int32_t a = int32_t(std::trunc(std::atan2(double(dy), double(dx)) * 3437.7467707849396));
  // atan2 gives negative angles below the x axis; one turn brings them into range. Truncation is
  // toward zero, so an angle less than one unit below the axis becomes 0, not 21599.
  if (a < 0) a += 21600;
  return int16_t(a);
}

void RotatePoint(int32_t &x, int32_t &y, int16_t angle) {
  if (IsUnset(x, y)) return;
  // Both coordinates are copied first, since x is overwritten before y is computed from it.
  const int64_t px = x, py = y;
  if (angle % 5400 != 0) {
    const double c = CosAngle(angle), s = SinAngle(angle);
    x = ClampCoord(std::trunc(double(px) * c - double(py) * s));
    y = ClampCoord(std::trunc(double(py) * c + double(px) * s));
    return;
  }
  // Reducing first makes negative quarter turns pick a valid case: -5400 becomes 16200 and takes
  // case 3.
  switch (ReduceAngle(angle) / 5400) {
  case 1:
    x = ClampCoord(-py), y = ClampCoord(px);
    break;
  case 2:
    x = ClampCoord(-px), y = ClampCoord(-py);
    break;
  case 3:
    x = ClampCoord(py), y = ClampCoord(-px);
    break;
  default:
    break;
  }
}

void TurnAndMove(int32_t &x, int32_t &y, const EditorTurn &t, int32_t dx, int32_t dy) {
  if (IsUnset(x, y)) {
    if (x != COORD_UNSET) x = ClampCoord(int64_t(x) + dx);
    if (y != COORD_UNSET) y = ClampCoord(int64_t(y) + dy);
    return;
  }
  int64_t px = x, py = y;
  switch (t.quarter) {
  case 0:
    break;
  case 1:
    // The pair holds copies of the old values before either variable is assigned, so px is not
    // lost.
    std::tie(px, py) = std::pair<int64_t, int64_t>(-py, px);
    break;
  case 2:
    px = -px, py = -py;
    break;
  case 3:
    std::tie(px, py) = std::pair<int64_t, int64_t>(py, -px);
    break;
  default: {
    const double fx = double(px), fy = double(py);
    // The turned point is clamped before the move is added, and the sum is clamped again below.
    px = ClampCoord(std::trunc(fx * t.c - fy * t.s));
    py = ClampCoord(std::trunc(fx * t.s + fy * t.c));
  }
  }
  x = ClampCoord(px + dx);
  y = ClampCoord(py + dy);
}

int16_t SegmentsPerQuarter(int32_t r, int32_t tol) {
  // With a tolerance that is not negative, this also catches radius 0 before the division by r.
  if (tol >= r) return 1;
  const double bound = 1.0 - double(tol) / double(r);
  // A chord spanning 5400 / i has a sagitta of r * (1 - cos(2700 / i)), so the cosine of the half
  // angle is compared with 1 - tol / r. With r = 100 and tol = 1 the bound is 0.99: i = 5 gives
  // about 0.988, i = 6 about 0.991, so 6 is returned.
  for (int i = 1; i <= 90; ++i)
    if (CosAngle(int16_t(2700 / i)) >= bound) return i;
  return 91;
}

void FullCircle(int16_t n, int32_t r, int32_t xc, int32_t yc, int32_t xs, int32_t ys, Obs &out) {
  std::memset(&out, 0, sizeof out);
  if (n < 1 || n > 91) ComErrInt(5241032, n);
  const int32_t a0 = AngleOf(ClampCoord(int64_t(xs) - xc), ClampCoord(int64_t(ys) - yc));
  const int32_t step = 5400 / n;
  out.corners = int16_t(4 * n + 1);
  out.corner[0].x = xs;
  out.corner[0].y = ys;
  // Each k computes one point and places it in all four quarters. With n = 2, k = 1 fills corners
  // 1, 3, 5 and 7, and k = 2 fills 2, 4, 6 and 8.
  for (int k = 1; k <= n; ++k) {
    const int16_t theta = ReduceAngle(a0 + int64_t(k) * step);
    const int64_t u = int64_t(std::trunc(r * CosAngle(theta)));
    const int64_t v = int64_t(std::trunc(r * SinAngle(theta)));
    // The four quarters are exact quarter turns of one another.
    const int64_t pts[4][2] = {
        {xc + u, yc + v}, {xc - v, yc + u}, {xc - u, yc - v}, {xc + v, yc - u}};
    for (int q = 0; q < 4; ++q) {
      out.corner[q * n + k].x = ClampCoord(pts[q][0]);
      out.corner[q * n + k].y = ClampCoord(pts[q][1]);
    }
  }
  // This replaces the computed point at 4n with the exact start, so rounding cannot leave the
  // polygon open.
  out.corner[4 * n].x = xs;
  out.corner[4 * n].y = ys;
}

void ArcToPoly(int32_t tol, const ArcDesc &arc, Obs &out) {
  // Subtracting in double avoids the overflow that 32-bit differences of distant coordinates could
  // have.
  const double dx = double(arc.x0) - arc.xc, dy = double(arc.y0) - arc.yc;
  const int32_t r = ClampCoord(std::trunc(std::sqrt(dx * dx + dy * dy)));
  const int16_t n = SegmentsPerQuarter(r, tol);
  // Equal ends would give a sweep of 0, so they are handled apart; the circle runs
  // counter-clockwise whatever arc.direction says.
  if (arc.x0 == arc.x1 && arc.y0 == arc.y1) {
    FullCircle(n, r, arc.xc, arc.yc, arc.x0, arc.y0, out);
    return;
  }
  const int32_t a0 =
      AngleOf(ClampCoord(int64_t(arc.x0) - arc.xc), ClampCoord(int64_t(arc.y0) - arc.yc));
  const int32_t a1 =
      AngleOf(ClampCoord(int64_t(arc.x1) - arc.xc), ClampCoord(int64_t(arc.y1) - arc.yc));
  int32_t sweep = a1 - a0;
  // The sign of the sweep carries the direction. From 16200 to 5400 the difference is -10800:
  // direction 2 turns it into 10800, direction 1 keeps it.
  if (arc.direction == 2 && sweep < 0) sweep += 21600;
  if (arc.direction == 1 && sweep > 0) sweep -= 21600;
  const int32_t m = std::abs(sweep);
  // Sweeps of exactly one or two quarters get n chords per quarter; others count the begun quarter
  // as whole. With n = 6, a sweep of 7200 gets (1 + 1) * 6 = 12 chords.
  const int32_t count = m == 5400 ? n : m == 10800 ? 2 * n : (m / 5400 + 1) * n;
  if (count < 1) ComErrInt(5241032, int16_t(count));
  // The division drops a remainder, which falls to the last chord: a sweep of 7000 in 12 chords
  // steps by 583, reaches 6413 at the eleventh point and leaves 587.
  const int32_t step = sweep / count;
  std::memset(&out, 0, sizeof out);
  out.corners = int16_t(count + 1);
  out.corner[0].x = arc.x0;
  out.corner[0].y = arc.y0;
  for (int32_t i = 1; i < count; ++i) {
    // The angles are reduced in 32 bits: a 16-bit sum would wrap past 32767
    // onto an angle that is not the same direction.
    const int16_t theta = ReduceAngle(a0 + int64_t(i) * step);
    out.corner[i].x = ClampCoord(arc.xc + int64_t(std::trunc(r * CosAngle(theta))));
    out.corner[i].y = ClampCoord(arc.yc + int64_t(std::trunc(r * SinAngle(theta))));
  }
  // The end is copied from the arc, not computed, so it joins its neighbour without a rounding
  // gap.
  out.corner[count].x = arc.x1;
  out.corner[count].y = arc.y1;
}

} // namespace kv
