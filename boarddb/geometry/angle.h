// Arcs, angles and rotation: sine and cosine from tables of whole degrees,
// the direction of a vector, the turn of a point, and arcs and circles as
// polylines whose chords stay within a tolerance.
//
// Angles are sixtieths of a degree, 21600 to the full turn, growing from
// the positive x axis toward the positive y axis. The tables make rotations
// and arc conversions give the same integers on every machine, exact at the
// quarter and eighth turns; only AngleOf uses the processor's arc tangent.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// An angle of any size reduced to 0..21599.
inline int16_t ReduceAngle(int64_t a) { return int16_t(((a % 21600) + 21600) % 21600); }
// 2147483647 in a coordinate marks an unset value.
inline bool IsUnset(int32_t x, int32_t y) { return x == COORD_UNSET || y == COORD_UNSET; }
// v clamped into the range of a stored coordinate.
inline int32_t ClampCoord(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : int32_t(v);
}
inline int32_t ClampCoord(double v) {
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483647.0 ? -INT32_MAX : int32_t(v);
}

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

double SinAngle(int16_t angle);
double CosAngle(int16_t angle);

// The direction of (dx, dy), 0 to 21599; the zero vector gives 0.
int16_t AngleOf(int32_t dx, int32_t dy);

// Turns (x, y) about the origin in place; quarter turns are exact. A point
// with an unset coordinate (2147483647) is left as it is.
void RotatePoint(int32_t &x, int32_t &y, int16_t angle);

// A turn as the board editor turns obstacles and texts: a quarter turn
// (quarter 0 to 3) exactly, any other by the processor's cosine c and sine
// s of the angle (quarter -1).
struct EditorTurn {
  int quarter;
  double c, s;
};

// Turns (x, y) about the origin by t and moves it by (dx, dy), each result
// held in the range of a stored coordinate. A point with an unset
// coordinate does not turn; its set coordinate still moves.
void TurnAndMove(int32_t &x, int32_t &y, const EditorTurn &t, int32_t dx, int32_t dy);

// An arc from (x0, y0) about (xc, yc) to (x1, y1); direction 1 clockwise,
// 2 counter-clockwise, as on an obstacle's centre corner.
struct ArcDesc {
  int32_t x0, y0, xc, yc, x1, y1;
  uint16_t direction;
};

// The number of equal chords of a quarter circle of radius r whose sagitta
// stays within tol: 1 to 90, or 91 when even 90 do not.
int16_t SegmentsPerQuarter(int32_t r, int32_t tol);

// The arc as corners of out (the rest of out zeroed): the start and the end
// exactly, between them points on the circle whose chords deviate from the
// arc by at most tol. Start equal to end is a full circle. At most 365
// corners.
void ArcToPoly(int32_t tol, const ArcDesc &arc, Obs &out);

// The closed polygon of a full circle of radius r about (xc, yc) through
// (xs, ys) with n chords per quarter: 4n + 1 corners counter-clockwise, the
// last equal to the first (the rest of out zeroed).
void FullCircle(int16_t n, int32_t r, int32_t xc, int32_t yc, int32_t xs, int32_t ys, Obs &out);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
