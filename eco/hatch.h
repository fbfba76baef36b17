// Hatch fill: keep-out and shavable obstacles of the preview are filled by
// parallel lines inside their outline, with the holes of the open
// alternates cut out: single lines for line fill, two crossing sets for
// cross fill, lines half a pen width apart for a solid fill that the brush
// cannot give because the outline has arcs.
//
// The method is a scan-line fill: the polygons are turned so that the
// hatch lines are horizontal, each line's crossings with the polygons'
// edges are found and sorted, and the spans between pairs of crossings are
// drawn after turning them back. Every scan line may cross any number of
// edges: the crossing buffer grows as needed. Holes are those of the open
// change sets (the editor's pending cut-outs); holes stored in the board
// are no part of the fill.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "boarddb/core/records.h"

namespace eco {

// Where two segments meet: 0 not at all, 1 at one point (x, y), 2 they lie
// on one line and overlap.
int SegIntersect(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                 int32_t h, int32_t &x, int32_t &y);

// The most scan lines of one pass: a spacing finer than the area over this
// many lines is widened to it, far below what a preview box can show.
inline constexpr int kHatchMaxLines = 10000;

// One span of a scan line, in board coordinates after turning back.
struct HatchSpan {
  int32_t x1, y1, x2, y2;
};

// The spans of the hatch lines of obstacle rec with the polygons (rec
// itself first, then holes) at spacing: what ObsHatch draws. pass 2 gives
// the crossing set of cross fill.
std::vector<HatchSpan> HatchSpans(const Obs &rec, const std::vector<const Obs *> &holes);

// The hole obstacles (type 17) of the open change sets, put there with tag
// 4, whose boxes overlap the box of rec (touching counts).
std::vector<std::unique_ptr<Obs>> HatchCollectHoles(const Obs &rec);

// Fills one obstacle on the current view in mode, its holes cut out.
void ObsHatch(const Obs &rec, int mode);
// Exchanges x and y of the box and of every corner.
void ObsSwapXY(Obs &rec);
// The box of the corners (a circle's from its centre and radius), grown by
// half the width.
void HatchBox(Obs &rec);

} // namespace eco
