// Hatch fill and the board view's colours: where segments meet, the scan
// lines of line and cross fill with the vertex rule and holes, the palette
// lookup with its nearest-colour fallback, and cells hidden by their value.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/stores/obs.h"
#include "eco/draw.h"
#include "eco/hatch.h"
#include "eco/view.h"
#include "platform/pen_canvas.h"
#include "tests/testutil.h"

namespace {

TEST(SegIntersect, TellsNoneOnePointOrOverlap) {
  struct Case {
    const char *name;
    int32_t s[8];
    int result;
    int32_t x, y;
  };
  const Case cases[] = {
      {"vertical and horizontal cross", {5, 0, 5, 10, 0, 4, 10, 4}, 1, 5, 4},
      {"horizontal and vertical cross", {0, 4, 10, 4, 5, 0, 5, 10}, 1, 5, 4},
      {"vertical misses horizontal", {5, 0, 5, 3, 0, 4, 10, 4}, 0, 0, 0},
      {"touching at an end counts", {0, 0, 10, 10, 10, 10, 20, 0}, 1, 10, 10},
      {"sloped segments cross", {0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5},
      {"a half rounds toward zero", {0, 0, 3, 3, 0, 3, 3, 0}, 1, 1, 1},
      {"sloped apart", {0, 0, 1, 1, 5, 0, 6, 1}, 0, 0, 0},
      {"parallel apart", {0, 0, 10, 10, 0, 5, 10, 15}, 0, 0, 0},
      {"collinear overlap", {0, 4, 10, 4, 5, 4, 20, 4}, 2, 0, 0},
      {"collinear touching at the first's low end", {10, 4, 20, 4, 0, 4, 10, 4}, 1, 10, 4},
      {"collinear touching at the first's high end", {0, 4, 10, 4, 10, 4, 20, 4}, 1, 10, 4},
      {"collinear vertical overlap", {3, 0, 3, 10, 3, 5, 3, 20}, 2, 0, 0},
      {"a point is no segment", {1, 1, 1, 1, 0, 0, 5, 5}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    int32_t x = 0, y = 0;
    int r = eco::SegIntersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], x, y);
    EXPECT_EQ(r, c.result) << c.name;
    if (r == 1 && c.result == 1) {
      EXPECT_EQ(x, c.x) << c.name;
      EXPECT_EQ(y, c.y) << c.name;
    }
  }
}

struct Hatch : ::testing::Test {
  testutil::SinkGuard sink;
  void SetUp() override {
    CreateDatabase("hatch");
    DbInit();
  }
  void TearDown() override {
    while (kv::CurrentDb())
      kv::DbClose();
  }
  static std::unique_ptr<Obs> polygon(std::initializer_list<std::pair<int, int>> pts, uint8_t fill,
                                      int32_t grid) {
    auto o = std::make_unique<Obs>();
    *o = Obs{};
    o->type = 1;
    o->layer = 1;
    o->fill = fill;
    o->Grid = grid;
    for (auto [x, y] : pts)
      o->corner[o->corners++] = {x, y, 0, 0};
    return o;
  }
};

TEST_F(Hatch, LineFillOfARectangleStartsOneSpacingAboveItsLowerSide) {
  auto r = polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1, 10);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*r, {});
  ASSERT_EQ(spans.size(), 4u);
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].y1, int32_t(10 * (i + 1)));
    EXPECT_EQ(spans[i].y2, spans[i].y1);
    EXPECT_EQ(spans[i].x1, 0);
    EXPECT_EQ(spans[i].x2, 100);
  }
}

// A spacing that is no distance would scan one line for ever, and one far
// finer than the area would scan billions: neither may hang the preview.
TEST_F(Hatch, NoSpacingDrawsNothingAndAFineOneIsBoundedByTheArea) {
  Db hdr;
  DbGet(&hdr);
  hdr.Grid = 0;
  DbPut(&hdr);
  auto none = polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1, 0);
  EXPECT_TRUE(eco::HatchSpans(*none, {}).empty());
  const int32_t big = 2000000000;
  auto fine = polygon({{-big, -big}, {big, -big}, {big, big}, {-big, big}, {-big, -big}}, 1, 1);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*fine, {});
  EXPECT_GT(spans.size(), 100u);
  EXPECT_LE(spans.size(), size_t(eco::kHatchMaxLines));
  for (const eco::HatchSpan &s : spans) {
    EXPECT_EQ(s.x1, -big);
    EXPECT_EQ(s.x2, big);
  }
}

TEST_F(Hatch, CrossFillDrawsASecondSetAtRightAngles) {
  auto r = polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}, 2, 10);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*r, {});
  int horizontal = 0, vertical = 0;
  for (const eco::HatchSpan &s : spans) {
    horizontal += s.y1 == s.y2;
    vertical += s.x1 == s.x2;
  }
  EXPECT_EQ(horizontal, 2);
  EXPECT_EQ(vertical, 3);
}

TEST_F(Hatch, AScanLineThroughAVertexCountsItOnceAndThroughAPeakTwice) {
  // A diamond: the line y = 10 passes through its left and right vertices
  // (outline going from below to above) and must give one span.
  auto diamond = polygon({{0, 10}, {10, 0}, {20, 10}, {10, 20}, {0, 10}}, 1, 10);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*diamond, {});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].x1, 0);
  EXPECT_EQ(spans[0].x2, 20);
  // An M: the line y = 10 touches the inner valley at (20, 10); the valley
  // counts twice, so the spans are not broken across it.
  auto m = polygon({{0, 0}, {40, 0}, {40, 20}, {20, 10}, {0, 20}, {0, 0}}, 1, 10);
  spans = eco::HatchSpans(*m, {});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].x1, 0);
  EXPECT_EQ(spans[0].x2, 20);
  EXPECT_EQ(spans[1].x1, 20);
  EXPECT_EQ(spans[1].x2, 40);
}

// A step of the outline: the scan line y = 10 runs along the lower part's
// top edge and on through the upper part. The outline passes from below to
// above along that edge, so the line is one span across both parts.
TEST_F(Hatch, AScanLineAlongAHorizontalEdgeOfAStepIsOneSpan) {
  auto step = polygon({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 10}, {0, 10}, {0, 0}}, 1, 10);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*step, {});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].y1, 10);
  EXPECT_EQ(std::min(spans[0].x1, spans[0].x2), 0);
  EXPECT_EQ(std::max(spans[0].x1, spans[0].x2), 40);
}

TEST_F(Hatch, AHoleLeavesItsInsideUnhatched) {
  auto r = polygon({{0, 0}, {100, 0}, {100, 40}, {0, 40}, {0, 0}}, 1, 20);
  auto hole = polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}, {40, 10}}, 0, 0);
  hole->type = 17;
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*r, {hole.get()});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].x2, 40);
  EXPECT_EQ(spans[1].x1, 60);
}

// Holes pending in the open change sets are cut out when they overlap the
// area; a hole stored in the board, or one elsewhere, is not.
TEST_F(Hatch, OnlyOverlappingHolesOfTheOpenChangeSetsAreCollected) {
  auto area = polygon({{0, 0}, {100, 0}, {100, 40}, {0, 40}, {0, 0}}, 1, 20);
  auto inside = polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}, {40, 10}}, 0, 0);
  inside->type = 17;
  auto far = polygon({{500, 10}, {560, 10}, {560, 30}, {500, 30}, {500, 10}}, 0, 0);
  far->type = 17;
  auto stored = polygon({{10, 10}, {20, 10}, {20, 30}, {10, 30}, {10, 10}}, 0, 0);
  stored->type = 17;
  ObsPut(ObsCreate(), stored.get());
  EXPECT_TRUE(eco::HatchCollectHoles(*area).empty()) << "no change set is open";
  AltPush();
  AltPut(KIND_OBS, 2, 4, inside.get());
  AltPut(KIND_OBS, 3, 4, far.get());
  AltPut(KIND_OBS, 4, 1, inside.get()); // another tag: not a pending cut-out
  std::vector<std::unique_ptr<Obs>> holes = eco::HatchCollectHoles(*area);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->corner[0].x, 40);
  AltPop(0);
}

TEST_F(Hatch, AScanLineCrossingHundredsOfEdgesIsFilledWhole) {
  // A comb of 249 teeth, as many as an obstacle's corners allow.
  auto comb = std::make_unique<Obs>();
  *comb = Obs{};
  comb->type = 1;
  comb->layer = 1;
  comb->fill = 1;
  comb->Grid = 10;
  auto add = [&](int32_t x, int32_t y) { comb->corner[comb->corners++] = {x, y, 0, 0}; };
  add(0, 0);
  for (int t = 0; t < 249; ++t) {
    add(t * 4, 20);
    add(t * 4 + 2, 20);
    add(t * 4 + 2, 5);
    add(t * 4 + 4, 5);
  }
  add(996, 0);
  add(0, 0);
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*comb, {});
  EXPECT_EQ(spans.size(), 249u) << "one span per tooth at y = 10";
}

// Eight overlapping combs cross one scan line 3,984 times, more than a
// buffer of 3,501 crossings would hold: every pair is still drawn.
TEST_F(Hatch, AScanLineWithMoreCrossingsThanAFixedBufferHeldIsFilledWhole) {
  auto comb = [](int32_t shift) {
    auto c = std::make_unique<Obs>();
    *c = Obs{};
    c->type = 17;
    c->layer = 1;
    c->fill = 1;
    c->Grid = 10;
    auto add = [&](int32_t x, int32_t y) { c->corner[c->corners++] = {x + shift, y, 0, 0}; };
    add(0, 0);
    for (int t = 0; t < 249; ++t) {
      add(t * 16, 20);
      add(t * 16 + 8, 20);
      add(t * 16 + 8, 5);
      add(t * 16 + 16, 5);
    }
    add(3984, 0);
    add(0, 0);
    return c;
  };
  auto area = comb(0);
  area->type = 1;
  std::vector<std::unique_ptr<Obs>> others;
  std::vector<const Obs *> holes;
  for (int32_t k = 1; k < 8; ++k) {
    others.push_back(comb(k));
    holes.push_back(others.back().get());
  }
  std::vector<eco::HatchSpan> spans = eco::HatchSpans(*area, holes);
  EXPECT_EQ(spans.size(), 8u * 498u / 2u);
}

TEST_F(Hatch, PaletteColoursAreSharedAndThe201stTakesTheNearest) {
  eco::ViewInitColors();
  EXPECT_EQ(eco::ViewColorIndex(0x000000), eco::kPaletteColor + 0);
  EXPECT_EQ(eco::ViewColorIndex(0xffffff), eco::kPaletteColor + 1);
  EXPECT_EQ(eco::ViewColorIndex(0x12ffffff), eco::kPaletteColor + 1) << "top byte ignored";
  while (eco::ViewPaletteCount() < eco::kPaletteMax)
    eco::ViewColorIndex(uint32_t(eco::ViewPaletteCount()) * 0x010101 + 0x000100);
  uint32_t full = eco::ViewColorIndex(0x0a0a0a);
  EXPECT_EQ(eco::ViewPaletteCount(), eco::kPaletteMax);
  EXPECT_EQ(eco::ViewRgb(full), eco::ViewRgb(eco::ViewColorIndex(eco::ViewRgb(full))));
  EXPECT_LE(std::abs(int(eco::ViewRgb(full) & 0xff) - 0x0a), 2);
  eco::ColorCell cell;
  eco::ViewSetCell(cell, 0x10ff0000);
  EXPECT_EQ(cell.shown, 0) << "a value with its top bits set hides the cell";
  eco::ViewSetCell(cell, 0x00ff0000);
  EXPECT_EQ(cell.shown, 1);
  eco::ViewReleaseGdi();
}

TEST_F(Hatch, APenRequestEqualToTheCurrentPenCreatesNothing) {
  eco::ViewInitColors();
  eco::ViewSetPen(0, 2, 0xff, eco::kDrawNormal);
  int created = eco::ViewObjectsCreated();
  eco::ViewSetPen(0, 2, 0xff, eco::kDrawNormal);
  EXPECT_EQ(eco::ViewObjectsCreated(), created);
  eco::ViewSetPen(0, 3, 0xff, eco::kDrawNormal);
  EXPECT_EQ(eco::ViewObjectsCreated(), created + 1);
  eco::ViewReleaseGdi();
}

// An area as wide as the board's coordinates still maps into the box: its
// far side lies right of its near side, and both ends land in the box.
TEST_F(Hatch, TheWidestAreaStillMapsIntoThePreviewBox) {
  struct Case {
    const char *name;
    int32_t cx, width;
  };
  const Case cases[] = {{"centred", 0, 2147483647},
                        {"off centre", 1000000000, 2147483647},
                        {"near the edge of the coordinates", 1570000000, 1425000000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    eco::View view;
    eco::View *before = eco::ViewMakeCurrent(&view);
    eco::ViewSetArea(c.cx, c.cx, c.width, c.width, 155, 155);
    EXPECT_GT(int64_t(view.x2), int64_t(view.x1));
    EXPECT_GT(int64_t(view.y2), int64_t(view.y1));
    const int64_t left = int64_t(c.cx) - c.width / 2, right = int64_t(c.cx) + c.width / 2;
    for (int64_t x : {left, right}) {
      const int32_t at = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
      EXPECT_GE(eco::ViewPixelX(at), -1);
      EXPECT_LE(eco::ViewPixelX(at), 156);
    }
    eco::ViewMakeCurrent(before);
  }
}

// A component keep-out's label is a free text in the keep-out's colour:
// it shows, in that colour, whatever colour the board gives free texts.
TEST_F(Hatch, AComponentKeepoutIsLabelledInItsOwnColourEvenWithFreeTextsHidden) {
  platform::PenCanvas canvas;
  eco::View view;
  view.dc = &canvas;
  eco::View *before = eco::ViewMakeCurrent(&view);
  eco::ViewInitColors();
  eco::ViewBuildPalette();
  eco::ViewSetCell(view.obs[9][1], 0x00ff00);
  eco::ViewSetCell(view.text[0][1], eco::kHiddenValue);
  eco::ViewSetArea(0, 0, 40000, 40000, 155, 155);
  auto keepout = polygon(
      {{-15000, -6000}, {15000, -6000}, {15000, 6000}, {-15000, 6000}, {-15000, -6000}}, 0, 0);
  keepout->type = 9;
  eco::ViewDrawObstacle(*keepout, eco::kDrawNormal);
  eco::ViewMakeCurrent(before);
  const auto label =
      std::find_if(canvas.ops.begin(), canvas.ops.end(),
                   [](const platform::PenOp &op) { return op.shape == platform::PenShape::Text; });
  ASSERT_NE(label, canvas.ops.end()) << platform::PenCanvasText(canvas);
  EXPECT_EQ(label->text, "Comp keepout");
  EXPECT_EQ(label->penColor, 0x00ff00u);
  EXPECT_EQ(view.text[0][1].shown, 0) << "the free-text cell is put back";
  eco::ViewReleaseGdi();
}

} // namespace
