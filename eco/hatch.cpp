// Hatch fill by scan lines: the segment crossing, the polygons, the scan
// lines with their vertex rule, and the drawing of the spans.
#include "eco/hatch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/db.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/error.h"
#include "boarddb/services/heap.h"
#include "boarddb/stores/obsshape.h"
#include "eco/draw.h"
#include "eco/view.h"

namespace eco {
using kv::OBS_FILL_SOLID;
using kv::OBS_FLAG_ARC;
using kv::OBS_FLAG_CIRCLE;
using kv::OBS_KEEPOUT;
using kv::RotatePoint;
namespace {

// Starting value of the running minimum in HatchBox and, negated, of the maximum. A corner
// coordinate holding it counts as not set.
constexpr int32_t kUnset = 2147483647;

// One scan line's meeting with the edge from corner edge to corner edge + 1 of polys[polygon]. The
// indexes are kept so that the vertex rule can still find the edge's y range after sorting.
struct Crossing {
  int32_t x;
  int16_t edge;
  int16_t polygon;
};

// Rounded to the nearest integer, an exact half toward zero.
int32_t roundHalfToZero(double v) {
  // floor also rounds down below zero, so the half case depends on the sign: 2.5 gives 2, and -2.5
  // has floor -3 and gives -2.
  double f = std::floor(v);
  double frac = v - f;
  if (frac > 0.5) return int32_t(f + 1);
  if (frac < 0.5) return int32_t(f);
  return v > 0 ? int32_t(f) : int32_t(f + 1);
}

// The comparisons are strict: a point on lo or hi is not outside, so segments that merely touch
// still count as meeting.
bool bothSide(int32_t p, int32_t q, int32_t lo, int32_t hi) {
  return (p < lo && q < lo) || (p > hi && q > hi);
}

int hatchAngle(const Obs &rec) { return int16_t(-60 * int(rec.Rot)); }

// Solid fill takes half the width, other fills the obstacle's own Grid. A width of 1 halves to 0
// and falls back to the board's Grid; that can be zero too, so the caller must test the result.
int32_t spacingOf(const Obs &rec) {
  int fill = rec.fill == 0 ? OBS_FILL_SOLID : rec.fill;
  int32_t spacing = fill == OBS_FILL_SOLID ? rec.width / 2 : rec.Grid;
  if (spacing <= 0) {
    Db hdr;
    DbGet(&hdr);
    spacing = hdr.Grid;
  }
  return spacing;
}

// The crossings of scan line m with every polygon's edges, sorted, with
// the vertex rule applied.
void crossings(const std::vector<const Obs *> &polys, const Obs &box, int32_t m,
               std::vector<Crossing> &out) {
  out.clear();
  for (size_t p = 0; p < polys.size(); ++p) {
    const Obs &o = *polys[p];
    if (m < o.ymin || m > o.ymax) continue;
    // Only consecutive corners form edges. Nothing joins the last corner to the first, so a closed
    // outline has to repeat its first corner at the end.
    for (int k = 0; k + 1 < o.corners; ++k) {
      int32_t x, y;
      // An edge lying along the scan line gives 2 and is not recorded; the edges at its two ends
      // supply the crossings there.
      if (SegIntersect(box.xmin, m, box.xmax, m, o.corner[k].x, o.corner[k].y, o.corner[k + 1].x,
                       o.corner[k + 1].y, x, y) == 1)
        out.push_back({x, int16_t(k), int16_t(p)});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Crossing &a, const Crossing &b) { return a.x < b.x; });
  auto yRange = [&](const Crossing &c, int32_t &lo, int32_t &hi) {
    const Obs &o = *polys[size_t(c.polygon)];
    lo = std::min(o.corner[c.edge].y, o.corner[c.edge + 1].y);
    hi = std::max(o.corner[c.edge].y, o.corner[c.edge + 1].y);
  };
  // Each removal makes new neighbours, so the search restarts until a pass drops nothing. At m =
  // 10, edges spanning y 0..10 and 10..20 leave one crossing, while a peak of two edges 0..10
  // keeps both, so the pairing stays even.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
      int32_t lo1, hi1, lo2, hi2;
      yRange(out[i], lo1, hi1);
      yRange(out[i + 1], lo2, hi2);
      // Neighbours whose edges meet the line only at their ends, one from
      // below and one from above: the outline passes the line once there,
      // through a vertex or along a horizontal edge lying on the line.
      if (hi1 <= lo2 || hi2 <= lo1) {
        out.erase(out.begin() + long(i + 1));
        dropped = true;
        break;
      }
    }
  }
}

// Expects polygons already turned and, for pass 2, with x and y exchanged. spacing must be
// positive, as it is a divisor and the loop step.
void scanLines(const Obs &box, const std::vector<const Obs *> &polys, int pass, int angle,
               int64_t spacing, std::vector<HatchSpan> &spans) {
  const int64_t extent = int64_t(box.ymax) - box.ymin;
  // With extent 50000 and spacing 2, 25000 lines would be too many; spacing becomes 50000 / 10000
  // + 1 = 6, about 8333 lines.
  if (extent / spacing > kHatchMaxLines) spacing = extent / kHatchMaxLines + 1;
  std::vector<Crossing> cross;
  for (int64_t m = int64_t(box.ymin) + spacing; m < box.ymax; m += spacing) {
    crossings(polys, box, int32_t(m), cross);
    // Crossings pair up as entry and exit. An outline crossed at 0 and 10 with a hole at 4 and 6
    // gives the spans 0 to 4 and 6 to 10.
    for (size_t i = 0; i + 1 < cross.size(); i += 2) {
      int32_t ax = cross[i].x, ay = int32_t(m), bx = cross[i + 1].x, by = int32_t(m);
      // The preparation is undone in reverse: it turned first and exchanged second, so the
      // exchange is taken back before the turn.
      if (pass == 2) {
        std::swap(ax, ay);
        std::swap(bx, by);
      }
      if (angle) {
        RotatePoint(ax, ay, int16_t(-angle));
        RotatePoint(bx, by, int16_t(-angle));
      }
      spans.push_back({ax, ay, bx, by});
    }
  }
}

} // namespace

// The segments are (a,b)-(c,d) and (e,f)-(g,h). x and y are written only when the result is 1. A
// segment of zero length meets nothing, even when it lies on the other.
int SegIntersect(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                 int32_t h, int32_t &x, int32_t &y) {
  if ((a == c && b == d) || (e == g && f == h)) return 0;
  bool v1 = a == c, h1 = b == d, v2 = e == g, h2 = f == h;
  // An upright and a level segment meet at coordinates already known, so these two cases stay in
  // exact integers.
  if (v1 && h2) {
    if (bothSide(e, g, a, a) || bothSide(b, d, f, f)) return 0;
    x = a;
    y = f;
    return 1;
  }
  if (h1 && v2) {
    if (bothSide(a, c, e, e) || bothSide(f, h, b, b)) return 0;
    x = e;
    y = b;
    return 1;
  }
  if (bothSide(e, g, std::min(a, c), std::max(a, c)) ||
      bothSide(f, h, std::min(b, d), std::max(b, d)))
    return 0;
  // Products of coordinate differences can exceed 32 bits, hence double. For (0,0)-(10,10) and
  // (0,10)-(10,0), det is 200, s and u are both 0.5, and the point is (5,5).
  double A = a, B = b, C = c, D = d, E = e, F = f, G = g, H = h;
  double det = (G - E) * (D - B) - (C - A) * (H - F);
  if (std::fabs(det) >= 1) {
    double s = ((G - E) * (F - B) - (H - F) * (E - A)) / det;
    double u = ((F - B) * (C - A) - (D - B) * (E - A)) / det;
    if (s < 0 || s > 1 || u < 0 || u > 1) return 0;
    x = roundHalfToZero(A + s * (C - A));
    y = roundHalfToZero(B + s * (D - B));
    return 1;
  }
  // The segments are parallel here. A nonzero cross product with the second one's start puts them
  // on different lines.
  if (std::fabs((C - A) * (F - B) - (D - B) * (E - A)) >= 1) return 0;
  // On a common line the box test has ruled out a gap, so they share one end or overlap: x ranges
  // 0..5 and 5..9 meet at 5. Vertical segments are compared by y below.
  if (!v1) {
    int32_t lo = std::min(a, c), hi = std::max(a, c);
    auto yAt = [&](int32_t px) {
      return roundHalfToZero(B + (D - B) * (double(px) - A) / (C - A));
    };
    if (lo == std::max(e, g)) {
      x = lo;
      y = yAt(lo);
      return 1;
    }
    if (hi != std::min(e, g)) return 2;
    x = hi;
    y = yAt(hi);
    return 1;
  }
  int32_t lo = std::min(b, d), hi = std::max(b, d);
  if (lo == std::max(f, h)) {
    x = a;
    y = lo;
    return 1;
  }
  if (hi != std::min(f, h)) return 2;
  x = a;
  y = hi;
  return 1;
}

void ObsSwapXY(Obs &rec) {
  std::swap(rec.xmin, rec.ymin);
  std::swap(rec.xmax, rec.ymax);
  for (int k = 0; k < rec.corners; ++k)
    std::swap(rec.corner[k].x, rec.corner[k].y);
}

// The box is computed afresh from the corners, so repeated calls do not add the half width twice.
// For a circle, corner 1 is the centre and corner 0 lies on the rim.
void HatchBox(Obs &rec) {
  if ((rec.flags & OBS_FLAG_CIRCLE) && rec.corners >= 2) {
    int32_t r = DistPointPoint(rec.corner[0].x, rec.corner[0].y, rec.corner[1].x, rec.corner[1].y);
    rec.xmin = rec.corner[1].x - r;
    rec.xmax = rec.corner[1].x + r;
    rec.ymin = rec.corner[1].y - r;
    rec.ymax = rec.corner[1].y + r;
  } else {
    rec.xmin = rec.ymin = kUnset;
    rec.xmax = rec.ymax = -kUnset;
    for (int k = 0; k < rec.corners; ++k) {
      const ObsCorner &p = rec.corner[k];
      rec.xmin = std::min(rec.xmin, p.x);
      rec.ymin = std::min(rec.ymin, p.y);
      if (p.x != kUnset) rec.xmax = std::max(rec.xmax, p.x);
      if (p.y != kUnset) rec.ymax = std::max(rec.ymax, p.y);
    }
  }
  int32_t half = rec.width / 2;
  rec.xmin -= half;
  rec.ymin -= half;
  rec.xmax += half;
  rec.ymax += half;
}

std::vector<HatchSpan> HatchSpans(const Obs &rec, const std::vector<const Obs *> &holes) {
  // Both return paths give this heap back; a further early return must do so too.
  int heap = HeapAssignAny(33701);
  auto work = std::make_unique<Obs>();
  kv::ObsCopy(*work, rec);
  if (work->flags & (OBS_FLAG_ARC | OBS_FLAG_CIRCLE)) kv::ObsArcsToSegs(*work);
  HatchBox(*work);
  // owned keeps the hole copies alive while polys points at them. Turning and exchanging change
  // the copies in place, so polys sees every step and the caller's records stay untouched.
  std::vector<std::unique_ptr<Obs>> owned;
  std::vector<const Obs *> polys{work.get()};
  for (const Obs *hole : holes) {
    auto copy = std::make_unique<Obs>();
    kv::ObsCopy(*copy, *hole);
    kv::obsReduce(*copy);
    if (copy->flags & (OBS_FLAG_ARC | OBS_FLAG_CIRCLE)) kv::ObsArcsToSegs(*copy);
    HatchBox(*copy);
    polys.push_back(copy.get());
    owned.push_back(std::move(copy));
  }
  int angle = hatchAngle(rec);
  if (angle) {
    // The turn is about the origin because RotatePoint, which takes no centre, later reverses it.
    // The boxes are axis-aligned and must be rebuilt afterwards.
    ObsRotate(work.get(), 0, 0, int16_t(angle));
    HatchBox(*work);
    for (auto &p : owned) {
      ObsRotate(p.get(), 0, 0, int16_t(angle));
      HatchBox(*p);
    }
  }
  int32_t spacing = spacingOf(rec);
  std::vector<HatchSpan> spans;
  // Without a distance between the lines there are no lines to draw.
  if (spacing <= 0) {
    HeapDeassign(heap);
    return spans;
  }
  scanLines(*work, polys, 1, angle, spacing, spans);
  if (rec.fill == 2) {
    // Exchanging the axes lets the same horizontal scanner produce the second, perpendicular set.
    ObsSwapXY(*work);
    for (auto &p : owned)
      ObsSwapXY(*p);
    scanLines(*work, polys, 2, angle, spacing, spans);
  }
  HeapDeassign(heap);
  return spans;
}

std::vector<std::unique_ptr<Obs>> HatchCollectHoles(const Obs &rec) {
  constexpr int16_t kHoleTag = 4;
  constexpr uint8_t kHoleType = 17;
  auto box = std::make_unique<Obs>();
  kv::ObsCopy(*box, rec);
  HatchBox(*box);
  std::vector<std::unique_ptr<Obs>> holes;
  const int16_t n = kv::AltCount();
  for (int16_t i = 1; i <= n; ++i) {
    AltHeader h;
    auto hole = std::make_unique<Obs>();
    AltLoad(i, &h, hole.get());
    // The header is tested first: hole->type means something only when the entry is an obstacle.
    if (h.kind != KIND_OBS || h.tag != kHoleTag || (h.flags & ALT_DELETE)) continue;
    if (hole->type != kHoleType) continue;
    kv::ObsBox(*hole);
    bool overlaps = hole->xmin <= box->xmax && box->xmin <= hole->xmax && hole->ymin <= box->ymax &&
                    box->ymin <= hole->ymax;
    if (overlaps) holes.push_back(std::move(hole));
  }
  return holes;
}

void ObsHatch(const Obs &rec, int mode) {
  int fill = rec.fill;
  if (fill == 0) {
    if (rec.type != OBS_KEEPOUT && rec.type != 19) return;
    fill = OBS_FILL_SOLID;
  }
  View &v = CurrentView();
  // These tests must precede the lookup in v.obs, which type and layer index directly.
  if (rec.layer == 0 || rec.type >= kObsTypes || rec.layer >= kViewLayers) return;
  if (!v.obs[rec.type][rec.layer].shown) return;
  bool arcs = rec.flags & (OBS_FLAG_ARC | OBS_FLAG_CIRCLE);
  if (fill == OBS_FILL_SOLID && rec.type != 18 && !arcs) return;
  ViewRefreshColors();
  ViewSetPenBrush(0, rec.width < 0 ? 0 : rec.width / v.scaleX, v.obs[rec.type][rec.layer].color,
                  false, mode);
  Obs copy;
  kv::ObsCopy(copy, rec);
  copy.fill = uint8_t(fill);
  // holes owns the records and must outlive cut, which only points at them.
  std::vector<std::unique_ptr<Obs>> holes = HatchCollectHoles(rec);
  std::vector<const Obs *> cut;
  for (const auto &h : holes)
    cut.push_back(h.get());
  for (const HatchSpan &s : HatchSpans(copy, cut)) {
    v.dc->MoveTo(ViewPixelX(s.x1), ViewPixelY(s.y1));
    v.dc->LineTo(ViewPixelX(s.x2), ViewPixelY(s.y2));
  }
}

} // namespace eco
