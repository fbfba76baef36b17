// Shape operations on obstacle records.
#include "boarddb/stores/obsshape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"

namespace kv {
namespace {

constexpr int64_t kEmpty = COORD_UNSET;

// Boxes are held as xmin, ymin, xmax, ymax. The empty box is inside out, so the first real point
// added sets both sides.
void resetBox(int64_t box[4]) {
  box[0] = box[1] = kEmpty;
  box[2] = box[3] = -kEmpty;
}

// Boxes are computed in 64 bits so that radii and half widths can be added without overflow; the
// result is clamped to the stored range here.
void storeBox(Obs &rec, const int64_t box[4]) {
  rec.xmin = ClampCoord(box[0]);
  rec.ymin = ClampCoord(box[1]);
  rec.xmax = ClampCoord(box[2]);
  rec.ymax = ClampCoord(box[3]);
}

// The quadrant of p about the centre, 1 upper right to 4 lower right. Points
// on an axis count toward the quadrant the arc enters next.
int quadrantOf(int64_t dx, int64_t dy, bool clockwise) {
  if (dx == 0 && dy == 0) return 1;
  // The top point counts as quadrant 1 going clockwise and as quadrant 2 going counterclockwise.
  if (dx == 0) return clockwise ? (dy > 0 ? 1 : 3) : (dy > 0 ? 2 : 4);
  if (dy == 0) return clockwise ? (dx < 0 ? 2 : 4) : (dx < 0 ? 3 : 1);
  if (dx > 0) return dy > 0 ? 1 : 4;
  return dy > 0 ? 2 : 3;
}

// Adds the arc from s about c to e: its ends and every axis extreme it
// passes.
void addArc(int64_t box[4], const ObsCorner &s, const ObsCorner &c, const ObsCorner &e,
            bool clockwise) {
  const int64_t r = ArcRadius(s.x, s.y, c.x, c.y, e.x, e.y);
  int64_t sx = s.x, sy = s.y, ex = e.x, ey = e.y;
  int q, qEnd;
  bool around = false; // the arc must pass every quadrant before it ends
  // Equal ends mean a full circle. It is restarted at an axis point, with the end quadrant chosen
  // so that the walk passes the other three axis points before closing.
  if (sx == ex && sy == ey) {
    if (clockwise)
      sx = ex = c.x, sy = ey = c.y + r, q = 1, qEnd = 2;
    else
      sx = ex = c.x + r, sy = ey = c.y, q = 1, qEnd = 4;
  } else {
    q = quadrantOf(sx - c.x, sy - c.y, clockwise);
    qEnd = quadrantOf(ex - c.x, ey - c.y, clockwise);
    if (q == qEnd) {
      // Within one quadrant the end may lie behind the start: then the arc
      // runs all the way round.
      const __int128 cross = __int128(sx - c.x) * (ey - c.y) - __int128(sy - c.y) * (ex - c.x);
      around = clockwise ? cross > 0 : cross < 0;
    }
  }
  auto add = [box](int64_t x, int64_t y) { BoxAddPoint(box, ClampCoord(x), ClampCoord(y)); };
  add(sx, sy);
  const int64_t right[2] = {c.x + r, c.y}, bottom[2] = {c.x, c.y - r}, left[2] = {c.x - r, c.y},
                top[2] = {c.x, c.y + r};
  // Five steps suffice: at most four quadrants are left, and the fifth step adds the end.
  for (int steps = 0; steps < 5; ++steps) {
    if (q == qEnd && !around) {
      add(ex, ey);
      return;
    }
    around = false;
    const int64_t *p;
    if (clockwise) {
      // Indexed by quadrant: the axis point at which the arc leaves it. Clockwise, quadrant 1 is
      // left at the right and leads to quadrant 4.
      const int64_t *leaving[5] = {nullptr, right, top, left, bottom};
      p = leaving[q];
      q = q == 1 ? 4 : q - 1;
    } else {
      const int64_t *leaving[5] = {nullptr, top, left, bottom, right};
      p = leaving[q];
      q = q == 4 ? 1 : q + 1;
    }
    add(p[0], p[1]);
    // An arc that ends exactly on an axis point is complete here.
    if (p[0] == ex && p[1] == ey) return;
  }
  add(ex, ey);
}

// For the types listed, the box follows the corners alone; for the others ObsBox adds half the
// line width on each side.
bool growsByWidth(uint8_t type) {
  switch (type) {
  case 4:
  case 8:
  case 9:
  case 10:
  case 13:
  case 14:
    return false;
  default:
    return true;
  }
}

bool samePoint(const ObsCorner &a, const ObsCorner &b) { return a.x == b.x && a.y == b.y; }

// The corner that moves into place k becomes an ordinary one. When the last corner is removed,
// nothing has moved and there is no direction to clear.
void removeCorner(Obs &rec, int k) {
  if (k < 0 || k >= rec.corners) ComErrInt(26425, int16_t(k));
  std::memmove(&rec.corner[k], &rec.corner[k + 1], sizeof(ObsCorner) * size_t(rec.corners - k - 1));
  --rec.corners;
  if (k < rec.corners) rec.corner[k].direction = 0;
}

// Corners j, j + 1 and j + 2 on one vertical, horizontal or diagonal line.
bool collinear(const Obs &rec, int j) {
  // Only vertical, horizontal and 45-degree lines are recognised. (0,0), (10,10), (30,30) qualify,
  // while (0,0), (10,20), (20,40) do not. The middle corner need not lie between the others, so a
  // line that doubles back qualifies too.
  const ObsCorner &a = rec.corner[j], &b = rec.corner[j + 1], &c = rec.corner[j + 2];
  if (a.direction || b.direction || c.direction) return false;
  const int64_t x1 = int64_t(b.x) - a.x, y1 = int64_t(b.y) - a.y;
  const int64_t x2 = int64_t(c.x) - a.x, y2 = int64_t(c.y) - a.y;
  return (x1 == 0 && x2 == 0) || (y1 == 0 && y2 == 0) || (x1 == y1 && x2 == y2) ||
         (x1 == -y1 && x2 == -y2);
}

// Replaces the arc whose start is corner i by the chords of ArcToPoly.
void replaceArc(Obs &rec, int i, int32_t tol) {
  if (i < 0 || i + 2 >= rec.corners) ComErrInt(5245020, int16_t(i));
  // Copies, because the move below overwrites these places in the record.
  const ObsCorner start = rec.corner[i], centre = rec.corner[i + 1], end = rec.corner[i + 2];
  if (!centre.direction) ComErrInt(5245022, int16_t(i));
  auto poly = std::make_unique<Obs>();
  ArcToPoly(tol,
            ArcDesc{.x0 = start.x,
                    .y0 = start.y,
                    .xc = centre.x,
                    .yc = centre.y,
                    .x1 = end.x,
                    .y1 = end.y,
                    .direction = centre.direction},
            *poly);
  // The chord list includes both ends of the arc, which the record already has. Three corners and
  // a list of six give 4 inner points and 3 - 1 + 4 = 6 corners.
  const int inner = poly->corners - 2;
  const int count = rec.corners - 1 + inner;
  // A result of exactly 1000 is refused as well, so at least one corner stays free.
  if (count >= OBS_MAX_CORNERS) ComErrInt(5245024, int16_t(count));
  // The centre goes; the inner points take its place and more.
  std::memmove(&rec.corner[i + 1 + inner], &rec.corner[i + 2],
               sizeof(ObsCorner) * size_t(rec.corners - i - 2));
  for (int k = 0; k < inner; ++k) {
    ObsCorner &p = rec.corner[i + 1 + k];
    p.x = poly->corner[k + 1].x;
    p.y = poly->corner[k + 1].y;
    p.direction = 0;
    // The chords take the width of the arc's start corner; the end corner keeps its own.
    p.Width = start.Width;
  }
  rec.corners = int16_t(count);
}

} // namespace

bool ObsIsAreaType(uint8_t type) {
  switch (type) {
  case 0:
  case 2:
  case 6:
  case 7:
  case 12:
    return false;
  default:
    return type <= 19;
  }
}

// An unset coordinate must not become the upper side. It cannot disturb the lower side of a box
// begun by resetBox, which starts at that value and can only fall.
void BoxAddPoint(int64_t box[4], int32_t x, int32_t y) {
  box[0] = std::min<int64_t>(box[0], x);
  box[1] = std::min<int64_t>(box[1], y);
  if (x != COORD_UNSET) box[2] = std::max<int64_t>(box[2], x);
  if (y != COORD_UNSET) box[3] = std::max<int64_t>(box[3], y);
}

void ExtendByBox(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
  // An empty box, or one of unset coordinates, holds nothing to widen by.
  if (xmin > xmax || ymin > ymax || xmin == COORD_UNSET || ymin == COORD_UNSET) return;
  DbExtend(xmin, ymin);
  DbExtend(xmax, ymax);
}

// When one end is straight above or below the centre and the other level with it, the radius is
// the exact vertical distance of the former. Otherwise the start alone decides, rounded down:
// (60,80) about (0,0) gives 100. A start on the centre gives 0.
int32_t ArcRadius(int32_t x0, int32_t y0, int32_t xc, int32_t yc, int32_t x1, int32_t y1) {
  if (x0 == xc && y1 == yc) return ClampCoord(int64_t(std::llabs(int64_t(y0) - yc)));
  if (x1 == xc && y0 == yc) return ClampCoord(int64_t(std::llabs(int64_t(y1) - yc)));
  const double dx = double(x0) - xc, dy = double(y0) - yc;
  const double s = dx * dx + dy * dy;
  return s > 0 ? ClampCoord(std::trunc(std::sqrt(s))) : 0;
}

void ObsBox(Obs &rec) {
  int64_t box[4];
  resetBox(box);
  // The record has room for one corner more than the limit, and the clamp keeps a bad count from
  // reading beyond it.
  const int n = std::clamp<int>(rec.corners, 0, OBS_MAX_CORNERS + 1);
  for (int i = 0; i < n; ++i) {
    const ObsCorner &p = rec.corner[i];
    // A direction on the first or last corner has no arc around it, so that corner counts as a
    // plain point. A real centre is not added itself, as it may lie outside the shape's extent.
    const bool centre = p.direction && i > 0 && i + 1 < n;
    if (centre && (p.direction & OBS_DIR_CW))
      addArc(box, rec.corner[i - 1], p, rec.corner[i + 1], true);
    else if (centre && (p.direction & OBS_DIR_CCW))
      addArc(box, rec.corner[i - 1], p, rec.corner[i + 1], false);
    else
      BoxAddPoint(box, p.x, p.y);
  }
  // A circle's box comes from its centre and radius and replaces what the walk over the corners
  // found.
  if ((rec.flags & OBS_FLAG_CIRCLE) && n >= 2) {
    const ObsCorner &c = rec.corner[1];
    const int64_t r = DistPointPoint(rec.corner[0].x, rec.corner[0].y, c.x, c.y);
    box[0] = c.x - r, box[1] = c.y - r, box[2] = c.x + r, box[3] = c.y + r;
  }
  // An empty box stays empty. The half width is rounded down, so width 5 adds 2 on each side.
  if (growsByWidth(rec.type) && box[0] <= box[2] && box[1] <= box[3]) {
    const int64_t half = rec.width / 2;
    box[0] -= half, box[1] -= half, box[2] += half, box[3] += half;
  }
  storeBox(rec, box);
}

// Area types count as closed even while the last corner differs from the first, which is why
// ObsClose compares those corners as well.
bool ObsIsClosed(const Obs &rec) {
  if (ObsIsAreaType(rec.type)) return true;
  return rec.corners >= 3 && samePoint(rec.corner[rec.corners - 1], rec.corner[0]);
}

void ObsClose(Obs &rec) {
  if (rec.corners <= 2 || !ObsIsClosed(rec) ||
      samePoint(rec.corner[rec.corners - 1], rec.corner[0]))
    return;
  // An open area with 1000 corners has no room for the closing one within the limit; one already
  // closed at 1000 has returned above.
  if (rec.corners >= OBS_MAX_CORNERS) ComErrInt(5245063, int16_t(rec.corners + 1));
  rec.corner[rec.corners] = rec.corner[0];
  ++rec.corners;
}

// The copy takes over the source's shape and attributes, but dst keeps its id, zero42 and
// gridSteps. Corners of dst beyond the source's count are not touched.
void ObsCopy(Obs &dst, const Obs &src) {
  if (src.corners < 0 || src.corners > OBS_MAX_CORNERS) ComErrInt(21537, src.corners);
  const int32_t id = dst.id;
  const int16_t zero42 = dst.zero42;
  const uint16_t gridSteps = dst.gridSteps;
  std::memcpy(static_cast<void *>(&dst), &src,
              offsetof(Obs, corner) + sizeof(ObsCorner) * size_t(src.corners));
  dst.id = id;
  dst.zero42 = zero42;
  dst.gridSteps = gridSteps;
}

void ObsArcsToSegs(Obs &rec) {
  const Db &h = RequireDb(5245261).hdr;
  if (rec.corners < 0 || rec.corners > OBS_MAX_CORNERS) ComErrInt(17324, rec.corners);
  // The work is done on a copy, so rec changes only once every arc has been replaced within the
  // limit.
  auto work = std::make_unique<Obs>(rec);
  int64_t tol = h.UserDiv;
  int centres = 0;
  for (int i = 1; i + 1 < work->corners; ++i)
    centres += work->corner[i].direction != 0;
  // Coarser chords when a user unit would not fit the corner limit.
  if (work->corners + tol * centres > OBS_MAX_CORNERS) tol = 100 * int64_t(h.UserDiv);
  for (bool replaced = true; replaced;) {
    replaced = false;
    // The bound is read again each time round because replaceArc changes the corner count.
    // Inserted points have no direction, so they are passed over.
    for (int i = 0; i + 2 < work->corners; ++i)
      if (work->corner[i + 1].direction) {
        replaceArc(*work, i, ClampCoord(tol));
        replaced = true;
      }
  }
  // The whole result obeys the limit of each replacement.
  if (work->corners >= OBS_MAX_CORNERS) ComErrInt(17324, work->corners);
  rec = *work;
  // No arcs remain, so both flags go. The box is not computed again here.
  rec.flags &= uint8_t(~(OBS_FLAG_ARC | OBS_FLAG_CIRCLE));
}

void obsReduce(Obs &rec) {
  if (rec.flags & OBS_FLAG_CIRCLE) return;
  ObsClose(rec);
  // One kind of removal can make work for the other, so passes repeat until nothing changes.
  // (0,0), (10,0), (0,0) loses its middle corner as collinear, and the next pass drops one of the
  // two equal corners left.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i + 1 < rec.corners;) {
      if (!samePoint(rec.corner[i], rec.corner[i + 1])) {
        ++i;
        continue;
      }
      if (kv::DebugLines()) OutFormat("obsReduce: dup corner %d", i);
      // i stays put, so a third corner at the same point is caught next.
      removeCorner(rec, i);
      changed = true;
    }
    // The corner where a closed outline starts and ends is never the middle of three, so it stays
    // even in the middle of a straight side.
    for (int j = 0; j + 2 < rec.corners;) {
      if (!collinear(rec, j)) {
        ++j;
        continue;
      }
      if (kv::DebugLines()) OutFormat("obsReduce: overlap crn %d", j);
      removeCorner(rec, j + 1);
      changed = true;
    }
  }
}

} // namespace kv

using namespace kv;

extern "C" {

// A full turn is 21600 angle units, which the factor below converts to radians, and a quarter turn
// is 5400.
void ObsRotate(Obs *rec, int32_t dx, int32_t dy, int16_t angle) {
  int64_t box[4];
  resetBox(box);
  int32_t a = angle;
  if (a < 0) a = ReduceAngle(a);
  const double theta = a * 0.0002908882086657216;
  // quarter is the number of quarter turns from 0 to 3, or -1 for other angles: 10800 gives 2 and
  // 27000 gives 5 mod 4 = 1.
  const EditorTurn turn{
      .quarter = a % 5400 == 0 ? (a / 5400) % 4 : -1, .c = std::cos(theta), .s = std::sin(theta)};
  const int n = std::clamp<int>(rec->corners, 0, OBS_MAX_CORNERS + 1);
  for (int i = 0; i < n; ++i) {
    ObsCorner &p = rec->corner[i];
    TurnAndMove(p.x, p.y, turn, dx, dy);
    BoxAddPoint(box, p.x, p.y);
  }
  storeBox(*rec, box);
  // Corners alone miss the bulge of an arc, so such shapes get their box from ObsBox. For others
  // the box stays that of the turned corners, without the half width.
  if (rec->flags & (OBS_FLAG_ARC | OBS_FLAG_CIRCLE)) ObsBox(*rec);
}

// A null label prints as empty text, and full 0 stops after the summary line.
void ObsOut(const Obs *rec, const char *label, int16_t full) {
  OutFormat("%s: Obstacle \"%s\" id %ld type %d layer %d net %d owner %d width %ld flags 0x%02x "
            "corners %d",
            label ? label : "", NameStr(rec->name), long(rec->id), int(rec->type), int(rec->layer),
            int(rec->net), int(rec->owner), long(rec->width), unsigned(rec->flags),
            int(rec->corners));
  if (!full) return;
  const int n = std::clamp<int>(rec->corners, 0, OBS_MAX_CORNERS + 1);
  for (int i = 0; i < n; ++i) {
    const ObsCorner &p = rec->corner[i];
    OutFormat("    crn:%d [%ld,%ld]%s%s", i, long(p.x), long(p.y),
              p.direction & OBS_DIR_CW ? " CW" : "", p.direction & OBS_DIR_CCW ? " CCW" : "");
  }
}

} // extern "C"
