// PG, CF, FF, CA and FA records: poured polygons (their edges completed by
// the free arcs that follow them), keep-out fills and arc obstacles, each
// stored once per board layer its Protel layer maps to.
#include <cmath>
#include <cstdio>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// Turns area and arc records into obstacles. Fills and most arcs are stored at once through
// storeCopy, but a polygon waits in State, because the free arcs after it may still curve its
// edges. ParsePolygonRecord fills that one pending outline, PolygonArc inserts arc centres into
// it, and ProcessPolygon stores it. This happens when the next polygon starts or, for the last
// one, when the caller asks for it after the final record.
constexpr double kPi = 3.14159265358979323846;

void showObstacle(int16_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "Obstacles: %d", int(index));
  tr::Status(9, text);
}

// Stores a copy of built, named by the library, on layer.
int16_t storeCopy(const Obs &built, uint8_t layer) {
  const int16_t index = ObsCreate();
  auto rec = std::make_unique<Obs>();
  DbDefault(KIND_OBS, rec.get(), index);
  const uint32_t name = rec->name;
  *rec = built;
  rec->name = name;
  rec->layer = layer;
  // An obstacle on every layer must name a net.
  if (layer == 0 && rec->net == 0) rec->net = kNoNet;
  ObsPut(index, rec.get());
  return index;
}

// The outline is closed: the fifth corner repeats the first. Any two opposite corners will do, in
// either order.
void SetRectCorners(Obs &o, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  o.corners = 5;
  o.corner[0] = {x1, y1, 0, 0};
  o.corner[1] = {x2, y1, 0, 0};
  o.corner[2] = {x2, y2, 0, 0};
  o.corner[3] = {x1, y2, 0, 0};
  o.corner[4] = {x1, y1, 0, 0};
}

// Component fills are stored relative to the component's origin and owned by its footprint; free
// ones keep board coordinates and no net. A keep-out becomes a single obstacle on layer 0, and a
// layer that maps to nothing stores none.
void ProcessFill(bool isComponent, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer) {
  State &s = St();
  auto built = std::make_unique<Obs>();
  *built = Obs{};
  int32_t dx = 0, dy = 0;
  if (isComponent) {
    dx = s.originX;
    dy = s.originY;
    built->owner = s.curSym;
    built->net = 0;
  } else {
    built->net = kNoNet;
  }
  SetRectCorners(*built, Minus(ToDb(x1), dx), Minus(ToDb(y1), dy), Minus(ToDb(x2), dx),
                 Minus(ToDb(y2), dy));
  built->width = 10 * s.userDiv;
  built->type = 1;
  auto show = [](int16_t index) {
    char text[64];
    kv::MsgFormat<58611>(text, sizeof text, int(index));
    tr::Status(9, text);
  };
  if (IsKeepoutLayer(layer))
    show(storeCopy(*built, 0));
  else
    ForEachLayer(LayerMask(layer), [&](int16_t n) { show(storeCopy(*built, uint8_t(n))); });
}

struct Point {
  int32_t x, y;
};

// Converting a double outside the range of int32_t is undefined, so the value is limited first.
// Not-a-number would pass both comparisons and is caught before them.
int32_t clampCoord(double v) {
  if (!(v == v)) return 0; // not a number
  return v > kCoordLimit ? kCoordLimit : v < -kCoordLimit ? -kCoordLimit : int32_t(v);
}

Point onCircle(int32_t cx, int32_t cy, int32_t r, int degrees) {
  const double a = degrees * kPi / 180.0;
  return {clampCoord(std::round(cx + double(r) * std::cos(a))),
          clampCoord(std::round(cy + double(r) * std::sin(a)))};
}

// Each bit is a quarter of the circle: 1 runs from 0 to 90 degrees, 2 to 180, 4 to 270 and 8 to
// 360. The quarters are joined into one counterclockwise run, so bits 6 give 90 to 270. No bits
// put both ends on the centre, and all four put both ends at 0 degrees, a full circle.
void ArcQuadrantEnds(int32_t cx, int32_t cy, int32_t r, int32_t bits, Point &start, Point &end) {
  int from = 0, to = 0;
  bits &= 15;
  if (bits == 0) {
    start = end = {cx, cy};
    return;
  }
  if (bits == 15) {
    from = 0;
    to = 0;
  } else if (bits & 1) {
    from = (bits & 8) ? ((bits & 4) ? 180 : 270) : 0;
    to = (bits & 2) ? ((bits & 4) ? 270 : 180) : 90;
  } else if (bits & 2) {
    from = 90;
    to = (bits & 4) ? ((bits & 8) ? 0 : 270) : 180;
  } else if (bits & 4) {
    from = 180;
    to = (bits & 8) ? 0 : 270;
  } else {
    from = 270;
    to = 0;
  }
  start = onCircle(cx, cy, r, from);
  end = onCircle(cx, cy, r, to);
}

struct ArcRecord {
  int32_t cx = 0, cy = 0, radius = 0, bits = 0, width = 0, layer = 0, net = 0, polygon = 0;
  float start = 0, end = 0;
};

// Flag 0x2 goes with outlines that hold an arc centre; InsertArcCentre sets it on polygons too.
// The layer is left to storeCopy.
Obs arcBase(bool isComponent, const ArcRecord &a, bool v6) {
  State &s = St();
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  o.flags = 0x2;
  o.width = WidthDb(a.width);
  o.net = kNoNet;
  if (isComponent) {
    o.type = 7;
    o.owner = s.curSym;
  } else {
    o.type = v6 ? 0 : 1;
  }
  return o;
}

void storeArc(const Obs &o, int32_t layer, bool keepoutOnLayer0) {
  if (keepoutOnLayer0 && IsKeepoutLayer(layer))
    showObstacle(storeCopy(o, 0));
  else
    ForEachLayer(LayerMask(layer), [&](int16_t n) { showObstacle(storeCopy(o, uint8_t(n))); });
}

// Version 4 arcs name quarters instead of angles. The centre is moved to the component's origin
// before the ends are computed, so the ends follow along.
void ProcessArcQuad(bool isComponent, const ArcRecord &a) {
  State &s = St();
  auto o = std::make_unique<Obs>(arcBase(isComponent, a, false));
  int32_t cx = ToDb(a.cx), cy = ToDb(a.cy);
  if (isComponent) {
    cx = Minus(cx, s.originX);
    cy = Minus(cy, s.originY);
  }
  Point start, end;
  ArcQuadrantEnds(cx, cy, ToDb(a.radius), a.bits, start, end);
  o->corners = 3;
  o->corner[0] = {start.x, start.y, 0, 0};
  // The third value marks a corner as an arc centre instead of a vertex; the arc runs between the
  // corners on either side of it.
  o->corner[1] = {cx, cy, 2, 0};
  o->corner[2] = {end.x, end.y, 0, 0};
  storeArc(*o, a.layer, false);
}

// Offsets from the centre are cut toward zero, not rounded: radius 100 at 45 degrees gives 70 from
// 70.71 when unitFactor is 1. FindPolygonEdge compares these points exactly with the outline, so
// another rounding would stop arcs from finding their edge.
Point angleEnd(const ArcRecord &a, float degrees) {
  const double r = double(degrees) * kPi / 180.0;
  const double f = St().unitFactor;
  const double radius = double(a.radius) * f;
  return {clampCoord(double(ToDb(a.cx)) + std::trunc(std::cos(r) * radius)),
          clampCoord(double(ToDb(a.cy)) + std::trunc(std::sin(r) * radius))};
}

void ProcessArc(bool isComponent, const ArcRecord &a) {
  State &s = St();
  // An arc that names a polygon is not stored as an obstacle of its own.
  if (a.polygon != 0) return;
  auto o = std::make_unique<Obs>(arcBase(isComponent, a, true));
  const Point start = angleEnd(a, a.start), end = angleEnd(a, a.end);
  int32_t dx = 0, dy = 0;
  if (isComponent) {
    dx = s.originX;
    dy = s.originY;
  }
  o->corners = 3;
  o->corner[0] = {Minus(start.x, dx), Minus(start.y, dy), 0, 0};
  o->corner[1] = {Minus(ToDb(a.cx), dx), Minus(ToDb(a.cy), dy), 2, 0};
  o->corner[2] = {Minus(end.x, dx), Minus(end.y, dy), 0, 0};
  storeArc(*o, a.layer, true);
}

// Looks for the edge in both directions, since an arc may run against the outline. Once a centre
// has been inserted, the two ends are no longer neighbours, so a second arc does not match that
// edge again.
bool FindPolygonEdge(Point start, Point end, int &index) {
  const Obs &o = *St().polygon.obs;
  for (int i = 0; i + 1 < o.corners; ++i) {
    const ObsCorner &p = o.corner[i], &q = o.corner[i + 1];
    if ((p.x == start.x && p.y == start.y && q.x == end.x && q.y == end.y) ||
        (p.x == end.x && p.y == end.y && q.x == start.x && q.y == start.y)) {
      index = i;
      return true;
    }
  }
  return false;
}

// Fails, leaving the outline as it is, when the outline holds no room for
// one more corner.
bool InsertArcCentre(int i, Point centre) {
  Obs &o = *St().polygon.obs;
  if (o.corners >= OBS_MAX_CORNERS) return false;
  const int16_t d = DistCounterClock(centre.x, centre.y, o.corner[i].x, o.corner[i].y,
                                     o.corner[i + 1].x, o.corner[i + 1].y);
  // Moves the corners up from the end, so that none is overwritten before it has been copied.
  for (int k = o.corners; k > i + 1; --k)
    o.corner[k] = o.corner[k - 1];
  // The sign for the centre against the edge picks the direction of the arc, 1 when negative and 2
  // otherwise.
  o.corner[i + 1] = {centre.x, centre.y, uint16_t(d < 0 ? 1 : 2), 0};
  o.flags = 0x2;
  ++o.corners;
  return true;
}

// Joins a free arc to the waiting polygon if it is on the same layer and fits an edge exactly. An
// arc that does not fit, or finds the outline full, goes on as a plain arc.
void PolygonArc(const ArcRecord &a) {
  PendingPolygon &p = St().polygon;
  bool inserted = false;
  if (p.arcsExpected >= 0 && a.layer == p.layer) {
    int i = 0;
    if (FindPolygonEdge(angleEnd(a, a.start), angleEnd(a, a.end), i) &&
        InsertArcCentre(i, {ToDb(a.cx), ToDb(a.cy)})) {
      --p.arcsExpected;
      inserted = true;
    }
  }
  if (!inserted) ProcessArc(false, a);
  // Below zero means no further arc is expected, and later free arcs go straight to ProcessArc.
  if (p.arcsExpected < 0) p.insertingArcs = false;
}

} // namespace

// Unlike fills and arcs, a polygon whose layer maps to no board layer is still stored, once, on
// layer 0.
void ProcessPolygon() {
  PendingPolygon &p = St().polygon;
  uint32_t mask = IsKeepoutLayer(p.layer) ? 0 : LayerMask(p.layer);
  if (mask == 0)
    showObstacle(storeCopy(*p.obs, 0));
  else
    ForEachLayer(mask, [&](int16_t n) { showObstacle(storeCopy(*p.obs, uint8_t(n))); });
  p.pending = false;
}

void ParsePolygonRecord() {
  State &s = St();
  PendingPolygon &p = s.polygon;
  // There is one buffer for the outline, so the previous polygon must be stored before it is
  // overwritten.
  if (p.pending) ProcessPolygon();
  p.pending = true;
  // The count starts at -1 and each flag of 1 adds one, so 0 already means one arc to come. Two
  // flags give 1, and two inserted arcs bring it back to -1.
  p.arcsExpected = -1;
  p.insertingArcs = false;
  Obs &o = *p.obs;
  o = Obs{};
  NextLine();
  Next(kInt);
  const int32_t layer = s.tok.intValue;
  NextLine();
  Next(kInt);
  const int32_t net = s.tok.intValue;
  NextLine(); // not used
  NextLine();
  Next(kInt);
  Next(kInt);
  const int32_t width = s.tok.intValue;
  NextLine();
  Next(kInt);
  const int32_t declared = s.tok.intValue;
  // The outline holds its vertices, the closing corner and the arc
  // centres: more vertices than that are read and left out.
  const int32_t room = OBS_MAX_CORNERS - 1;
  if (declared > room) tr::LogLineError(s.reader, "%s", LangStr(58440));
  const int32_t n = declared < 0 ? 0 : declared;
  int kept = 0;
  for (int32_t i = 0; i < n && !s.reader.endOfInput; ++i) {
    NextLine();
    Next(kInt);
    const int32_t x = s.tok.intValue;
    Next(kInt);
    const int32_t y = s.tok.intValue;
    // Surplus vertices are still read, which keeps the reader in step with the record.
    if (kept < room) o.corner[kept++] = {x, y, 0, 0};
  }
  PtDiscardRest(s.reader);
  // A layer outside the table becomes -1 instead of being cut to some other layer number.
  p.layer = int16_t(layer >= 0 && layer < kProtelLayers ? layer : -1);
  p.net = int16_t(net);
  o.net = NetByNumber(net);
  o.width = WidthDb(width);
  o.type = 18;
  o.gridSteps = uint16_t(width / 1000);
  o.fill = 4;
  o.corners = int16_t(kept);
  if (kept == 0 || o.corner[kept].x != o.corner[0].x || o.corner[kept].y != o.corner[0].y)
    o.corner[kept] = o.corner[0];
  // Counts the closing corner: three vertices make four corners.
  o.corners = int16_t(kept + 1);
  if (s.version >= 6) {
    // The flags: the first 0 or 1 opens them, n more follow.
    while (NextLine()) {
      Next(kAnyToken);
      if (s.tok.kind == kInt && (s.tok.intValue == 0 || s.tok.intValue == 1)) {
        if (s.tok.intValue == 1) ++p.arcsExpected;
        break;
      }
    }
    for (int32_t i = 0; i < n && !s.reader.endOfInput; ++i) {
      Next(kInt | kEnd);
      if (s.tok.kind == kEnd) {
        if (!NextLine()) break;
        continue;
      }
      if (s.tok.intValue == 1) ++p.arcsExpected;
    }
    PtDiscardRest(s.reader);
  }
  // Set even when no arc is expected. The first free arc then passes through PolygonArc once,
  // which stores it as a plain arc and clears the mark.
  p.insertingArcs = true;
  // Conversion comes last, so the outline is in the board units that angleEnd uses for the arcs.
  for (int i = 0; i < o.corners; ++i) {
    o.corner[i].x = ToDb(o.corner[i].x);
    o.corner[i].y = ToDb(o.corner[i].y);
  }
  s.polygons.push_back({p.layer, p.net});
}

void ParseFillRecord() {
  State &s = St();
  const bool isComponent = s.tok.text[0] == 'C';
  int32_t v[8] = {};
  NextLine();
  if (s.version >= 6) {
    const int count = SubAtLeast(2.7) ? 10 : 8;
    for (int i = 1; i <= count; ++i) {
      if (!NextValue(kInt)) break;
      // Values 3 to 7 are the two corners and the layer, the same five that version 4 gives
      // directly; value 3 lands in v[0].
      if (i >= 3 && i <= 7) v[i - 3] = s.tok.intValue;
    }
    PtDiscardRest(s.reader);
  } else {
    for (int i = 0; i < 5; ++i) {
      Next(kInt);
      v[i] = s.tok.intValue;
    }
  }
  ProcessFill(isComponent, v[0], v[1], v[2], v[3], v[4]);
}

void ParseArcRecord() {
  State &s = St();
  const bool isComponent = s.tok.text[0] == 'C';
  ArcRecord a;
  NextLine();
  if (s.version >= 6) {
    // The polygon number is the 12th value, so in the shorter form it stays 0 and every arc counts
    // as standing alone.
    const int count = SubAtLeast(2.7) ? 13 : 11;
    for (int i = 1; i <= count; ++i) {
      if (!NextValue(kInt | kReal)) break;
      const int32_t n = s.tok.intValue;
      switch (i) {
      case 3:
        a.cx = n;
        break;
      case 4:
        a.cy = n;
        break;
      case 5:
        a.radius = n;
        break;
      case 6:
        a.start = NumberValue(s.tok);
        break;
      case 7:
        a.end = NumberValue(s.tok);
        break;
      case 8:
        a.width = n;
        break;
      case 9:
        a.layer = n;
        break;
      case 10:
        a.net = n;
        break;
      case 12:
        a.polygon = n;
        break;
      default:
        break;
      }
    }
    PtDiscardRest(s.reader);
    // Component arcs never complete a polygon, even while one is waiting.
    if (!isComponent && s.polygon.insertingArcs)
      PolygonArc(a);
    else
      ProcessArc(isComponent, a);
    return;
  }
  int32_t *f[] = {&a.cx, &a.cy, &a.radius, &a.bits, &a.width, &a.layer};
  for (int32_t *p : f) {
    Next(kInt);
    *p = s.tok.intValue;
  }
  ProcessArcQuad(isComponent, a);
}

} // namespace protel
