// Distances, grids and unit texts.
#include "boarddb/geometry/dist.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/services/error.h"
#include "boarddb/services/str.h"

namespace kv {
namespace {

// The integer distance of a vector given by its absolute components. Two
// Newton steps from a first estimate give the integer square root exactly
// or within a few units; vectors longer than 15 bits are scaled down by
// powers of 4 first, which loses the low bits of far-apart points.
int64_t lengthOf(int64_t dx, int64_t dy) {
  if (dx == 0) return dy;
  if (dy == 0) return dx;
  // 8119/5741 stands for the square root of 2.
  if (dx == dy && dx < 250000) return dx * 8119 / 5741;
  int64_t k = 1;
  while (dx > 32767 || dy > 32767) {
    dx >>= 2;
    dy >>= 2;
    k *= 4;
  }
  int64_t s = dx * dx + dy * dy;
  int64_t m = (dx + dy + 2 * std::max(dx, dy)) / 3;
  if (m == 0) return 0;
  int64_t o = (m + s / m) / 2;
  return k * ((o + s / o) / 2);
}

int64_t distance64(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return lengthOf(std::llabs(x1 - x2), std::llabs(y1 - y2));
}

} // namespace

int32_t DistPointVertSeg(int32_t px, int32_t py, int32_t x, int32_t y1, int32_t y2) {
  if (y1 > y2) std::swap(y1, y2);
  if (y1 < py && py < y2) return ClampCoord(int64_t(std::llabs(int64_t(px) - x)));
  return DistPointPoint(px, py, x, py <= y1 ? y1 : y2);
}

int32_t DistPointSeg(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) return DistPointVertSeg(px, py, x1, y1, y2);
  if (y1 == y2) return DistPointVertSeg(py, px, y1, x1, x2);
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const int64_t ax = int64_t(x1) - px, ay = int64_t(y1) - py;
  int64_t nx, ny; // the nearest point of the segment
  if (dy == dx || dy == -dx) {
    // Diagonals: the foot of the perpendicular in integers.
    const int64_t t = dy == dx ? -((ax + ay) / 2) : (ay - ax) / 2;
    if (t <= 0) return DistPointPoint(px, py, x1, y1);
    if (t >= dx) return DistPointPoint(px, py, x2, y2);
    nx = x1 + t;
    ny = dy == dx ? y1 + t : y1 - t;
  } else {
    const double l = double(dx) * double(dx) + double(dy) * double(dy);
    if (l < 1) return DistPointPoint(px, py, x1, y1);
    const double t = -(double(ay) * double(dy) + double(ax) * double(dx)) / l;
    if (t <= 0) return DistPointPoint(px, py, x1, y1);
    if (t >= 1) return DistPointPoint(px, py, x2, y2);
    nx = x1 + int64_t(std::trunc(double(dx) * t));
    ny = y1 + int64_t(std::trunc(double(dy) * t));
  }
  return ClampCoord(distance64(px, py, nx, ny));
}

int32_t DistPointRect(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 <= px && px <= x2 && y1 <= py && py <= y2) return 0;
  const int32_t xs = px < x1 ? x1 : x2, ys = py < y1 ? y1 : y2;
  return std::min(DistPointVertSeg(px, py, xs, y1, y2), DistPointVertSeg(py, px, ys, x1, x2));
}

int32_t gcd(int32_t a, int32_t b) {
  // 64 bits, so that the remainder of -2147483648 by -1 is defined.
  int64_t x = a, y = b;
  int64_t r = x % y;
  while (r != 0) {
    x = y;
    y = r;
    r = x % y;
  }
  return int32_t(y);
}

int32_t lcm(int32_t a, int32_t b) {
  // A zero grid has no common multiple with another (and gcd would divide
  // by it).
  if (a == 0 || b == 0) return 0;
  const int64_t g = gcd(a, b);
  const int64_t q = a / g;
  if (q == 0) return 0;
  if (b >= INT32_MAX / q) {
    ComErrExpect(5222141);
    return 0;
  }
  return int32_t(q * b);
}

const char *DistToUnits(int32_t v) {
  const Db &h = RequireDb(5222201).hdr;
  char *out = StrTemp();
  if (h.displayUnit == DB_UNIT_DB) {
    std::snprintf(out, kTempBufSize, "%ld", long(v));
    return out;
  }
  const double scaled = double(v) * h.displayScale;
  if (h.scaleDigits == 0) {
    // 0.4999999 rather than 0.5, so that a value just below a half rounds down.
    const double r = std::trunc(v >= 0 ? scaled + 0.4999999 : scaled - 0.4999999);
    // A board's inch factor may make the value too large for a whole
    // number: it is clamped, never converted out of range.
    const long whole = r >= 9.2e18 ? LONG_MAX : r <= -9.2e18 ? LONG_MIN : r == r ? long(r) : 0;
    std::snprintf(out, kTempBufSize, "%ld", whole);
    return out;
  }
  std::snprintf(out, kTempBufSize, "%.*f", int(h.scaleDigits), scaled);
  // Trailing zeros go; inches keep at least three decimals.
  size_t len = std::strlen(out);
  const char *point = std::strchr(out, '.');
  const size_t keep =
      point ? size_t(point - out) + 1 + (h.displayUnit == DB_UNIT_INCH ? 3 : 0) : len;
  while (len > keep && out[len - 1] == '0')
    out[--len] = 0;
  return out;
}

} // namespace kv

extern "C" {

int32_t DistPointPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return kv::ClampCoord(kv::distance64(x1, y1, x2, y2));
}

int16_t DistCounterClock(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The cross product of the edge and the way to p; 128 bits, since each
  // factor may take 33 bits.
  const __int128 ex = int64_t(x2) - x1, ey = int64_t(y2) - y1;
  const __int128 qx = int64_t(px) - x1, qy = int64_t(py) - y1;
  const __int128 cross = ex * qy - ey * qx;
  return int16_t(cross > 0 ? 1 : cross < 0 ? -1 : 0);
}

} // extern "C"
