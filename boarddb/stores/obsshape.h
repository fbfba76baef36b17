// Shape operations on an obstacle record held by the caller: its box, the
// closed-shape test, turning and moving it, copying it, replacing arcs by
// chords, removing redundant corners, and a debug listing.
//
// Arcs: a corner with a direction (1 clockwise, 2 counter-clockwise) is the
// centre of an arc from the corner before it to the corner after it. A
// circle is three corners: a point, the centre with a direction, the point
// again. The unset coordinate 2147483647 is never turned or moved and never
// widens a box.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Turns every corner about the origin by angle and moves it by (dx, dy);
// the box follows.
KV_API void ObsRotate(Obs *rec, int32_t dx, int32_t dy, int16_t angle);
// A listing of rec on the debug output under the label; full 0 writes the
// first line only.
KV_API void ObsOut(const Obs *rec, const char *label, int16_t full);
}

namespace kv {

constexpr uint8_t OBS_OUTLINE = 0, OBS_KEEPOUT = 1, OBS_KEEPIN = 4, OBS_MATRIX = 12,
                  OBS_GROUP_KEEPIN = 13, OBS_GROUP_KEEPOUT = 14, OBS_POURED = 18;
constexpr uint8_t OBS_FILL_SOLID = 4;
constexpr uint8_t OBS_FLAG_ARC = 0x02, OBS_FLAG_CIRCLE = 0x04;
constexpr uint8_t OBS_FLAG2_DRILLCHART = 0x08;
constexpr uint16_t OBS_DIR_CW = 0x1, OBS_DIR_CCW = 0x2;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Types whose shape is always closed.
bool ObsIsAreaType(uint8_t type);

// The box over the corners and arcs (a circle: its centre plus and minus
// its radius), grown by half the width except for the inner-area types.
void ObsBox(Obs &rec);

// Area types always; other types with at least 3 corners whose last equals
// the first.
bool ObsIsClosed(const Obs &rec);

// Appends a copy of the first corner to a closed shape of more than two
// corners that does not end on it. A shape of 1000 corners has no room for
// it: fatal 5245063 (value 1001).
void ObsClose(Obs &rec);

// The radius of an arc from its start, centre and end.
int32_t ArcRadius(int32_t x0, int32_t y0, int32_t xc, int32_t yc, int32_t x1, int32_t y1);

// Copies every field but the id and the words at 42 and 44, then the
// corners; fatal 21537 for a corner count outside 0..1000.
void ObsCopy(Obs &dst, const Obs &src);

// Replaces every arc and circle by chords within a user unit (100 when the
// result would not fit); the Arc and Circle flags are cleared. A result of
// 1000 corners or more is fatal (5245024 while an arc is replaced, else
// 17324).
void ObsArcsToSegs(Obs &rec);

// Closes an area shape and removes doubled and collinear corners; a circle
// is left as it is.
void obsReduce(Obs &rec);

// Adds (x, y) to the box (xmin, ymin, xmax, ymax); an unset coordinate never
// raises the maximum.
void BoxAddPoint(int64_t box[4], int32_t x, int32_t y);

// Widens the board extent by a box that holds anything.
void ExtendByBox(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
