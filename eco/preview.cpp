// The preview of one footprint: its extent, the view about it, the drawing
// and the SVG file of it.
#include "eco/preview.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/text.h"
#include "eco/draw.h"
#include "eco/view.h"
#include "platform/files.h"

namespace eco {
namespace {

// Minima start here and maxima at its negation, so the first box widened in replaces all four
// bounds.
constexpr int32_t kEmpty = 2147483647;
platform::PenCanvas g_canvas;
View g_view;

// Takes the two corners in either order, since both points count towards each minimum and maximum.
void widen(int32_t e[4], int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  e[0] = std::min({e[0], x1, x2});
  e[1] = std::min({e[1], y1, y2});
  e[2] = std::max({e[2], x1, x2});
  e[3] = std::max({e[3], y1, y2});
}

void footprintExtent(int16_t comp, const Comp &rec, int32_t e[4]) {
  e[0] = e[1] = kEmpty;
  e[2] = e[3] = -kEmpty;
  widen(e, rec.xmin, rec.ymin, rec.xmax, rec.ymax);
  auto obs = std::make_unique<Obs>();
  for (int16_t o = ObsCompFirst(comp); o > 0; o = ObsNext(o)) {
    kv::ObsGetPlaced(o, comp, obs.get());
    kv::ObsBox(*obs);
    widen(e, obs->xmin, obs->ymin, obs->xmax, obs->ymax);
  }
  auto text = std::make_unique<Text>();
  // A component with no texts of its own falls back to its footprint's; these are still fetched
  // through comp, so they are measured as placed for it.
  int16_t first = TextCompFirst(comp);
  if (first == 0) first = TextSymFirst(rec.footprint);
  for (int16_t t = first; t > 0; t = TextNext(t)) {
    kv::TextGetPlaced(t, comp, text.get());
    kv::TextStrokes(*text);
    widen(e, text->xmin, text->ymin, text->xmax, text->ymax);
  }
}

} // namespace

void PreviewDraw(int16_t comp, platform::PenCanvas &canvas) {
  Comp rec;
  CompGet(comp, &rec);
  Db hdr;
  DbGet(&hdr);
  footprintExtent(comp, rec, hdr.extent);
  // An eighth of the extent on every side, and never less than a unit.
  int64_t w = int64_t(hdr.extent[2]) - hdr.extent[0], h = int64_t(hdr.extent[3]) - hdr.extent[1];
  // An extent 800 wide gives 800 + 200 = 1000, so 100 on each side; a width of zero becomes 1. The
  // 64-bit arithmetic keeps the difference and the margin from overflowing before the clamp.
  int32_t width = int32_t(std::clamp<int64_t>(w + w / 4, 1, INT32_MAX));
  int32_t height = int32_t(std::clamp<int64_t>(h + h / 4, 1, INT32_MAX));
  int32_t cx = int32_t((int64_t(hdr.extent[0]) + hdr.extent[2]) / 2);
  int32_t cy = int32_t((int64_t(hdr.extent[1]) + hdr.extent[3]) / 2);
  hdr.View[0] = cx;
  hdr.View[1] = cy;
  // Height goes before width here, the reverse of the order ViewSetArea takes.
  hdr.View[2] = height;
  hdr.View[3] = width;
  DbPut(&hdr);
  // The view that was current is kept and made current again at the end, so callers don't end up
  // drawing into the preview.
  View *before = ViewMakeCurrent(&g_view);
  canvas = platform::PenCanvas{};
  canvas.width = kPreviewWidth;
  canvas.height = kPreviewHeight;
  g_view.dc = &canvas;
  ViewSetArea(cx, cy, width, height, kPreviewWidth, kPreviewHeight);
  ViewReleaseGdi();
  ViewInitColors();
  ViewBuildPalette();
  ViewPadLayers();
  ViewDrawComp(comp, rec, kDrawNormal);
  ViewDrawCompGraphics(comp, rec, kDrawNormal);
  // g_view outlives the call but the caller's canvas may not, so the pointer is dropped.
  g_view.dc = nullptr;
  ViewMakeCurrent(before);
}

std::string PreviewFootprint(int16_t comp, const std::string &name) {
  PreviewDraw(comp, g_canvas);
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  std::string safe;
  // Anything but letters, digits, '-' and '_' turns into '_', so a slash in the name can't add a
  // folder: "QFP/64.A" gives "QFP_64_A".
  for (char c : name)
    safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  std::string path = folder + "/korvel-preview-" + std::to_string(::getpid()) + "-" + safe + ".svg";
  platform::OutputFile out;
  if (!out.Open(path)) return {};
  std::string svg = platform::PenCanvasSvg(g_canvas);
  // A short write returns before Commit is tried.
  if (std::fwrite(svg.data(), 1, svg.size(), out.Stream()) != svg.size() || !out.Commit())
    return {};
  return path;
}

// Only PreviewFootprint draws on this canvas; PreviewDraw on another one leaves it unchanged.
const platform::PenCanvas &PreviewCanvas() { return g_canvas; }

} // namespace eco
