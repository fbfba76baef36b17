// Distances, grids and unit texts: the integer geometry that the stores,
// the board algorithms and the board view share.
//
// Distances are whole database units. Differences of coordinates are taken
// in 64 bits, so points at opposite ends of the coordinate range give a
// true (if saturated) answer instead of an overflow; a distance too large
// for 32 bits is 2147483647. Exact integer answers are given wherever one
// exists (the axes, the diagonals, the integer square root); only the
// projection onto a general segment uses floating point.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// The distance between two points.
KV_API int32_t DistPointPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The side of the edge from (x1, y1) to (x2, y2) on which (px, py) lies:
// 1 on its left (an arc from the first point to the second about p then
// runs counter-clockwise), -1 on its right (clockwise), 0 on its line.
KV_API int16_t DistCounterClock(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The distance from a point to the segment between two points.
int32_t DistPointSeg(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The distance from a point to the vertical segment at x from y1 to y2;
// with the axes exchanged (py, px, y, x1, x2) it serves a horizontal one.
int32_t DistPointVertSeg(int32_t px, int32_t py, int32_t x, int32_t y1, int32_t y2);
// The distance from a point to the axis-parallel rectangle with corners
// (x1, y1) and (x2, y2); 0 inside or on its border.
int32_t DistPointRect(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Greatest common divisor by Euclid's algorithm with truncating remainders;
// b must not be 0.
int32_t gcd(int32_t a, int32_t b);
// Least common multiple; 0 (after a debug-mode expectation failure, code
// 5222141) when it would not fit 32 bits, or when a or b is 0.
int32_t lcm(int32_t a, int32_t b);

// The coordinate v as users read it: in the current board's display unit
// and precision, in a rotating temporary buffer. Fatal 5222201 without a
// current board.
const char *DistToUnits(int32_t v);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
