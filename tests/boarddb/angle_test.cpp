// Table sine and cosine, directions, turning points, and arcs and circles
// as polylines.
#include <cmath>
#include <memory>
#include <utility>

#include "board_fixture.h"
#include "boarddb/geometry/angle.h"

namespace {

using kv::AngleOf;
using kv::CosAngle;
using kv::SinAngle;

// Angles count sixtieths of a degree, 21600 to the turn, so 2700 is 45 degrees. The comparison is
// exact: at the eighth turns the result has to be the eight-digit constant itself, not a closer
// value of the root of one half.
TEST(Angles, SineAndCosineAreExactAtQuarterAndEighthTurns) {
  struct Case {
    int16_t a;
    double sin, cos;
  } cases[] = {
      {.a = 0, .sin = 0, .cos = 1},      {.a = 2700, .sin = 0.70710678, .cos = 0.70710678},
      {.a = 5400, .sin = 1, .cos = 0},   {.a = 8100, .sin = 0.70710678, .cos = -0.70710678},
      {.a = 10800, .sin = 0, .cos = -1}, {.a = 13500, .sin = -0.70710678, .cos = -0.70710678},
      {.a = 16200, .sin = -1, .cos = 0}, {.a = 18900, .sin = -0.70710678, .cos = 0.70710678},
      {.a = 21600, .sin = 0, .cos = 1},  {.a = -5400, .sin = -1, .cos = 0},
      {.a = 27000, .sin = 1, .cos = 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SinAngle(c.a), c.sin) << c.a;
    EXPECT_EQ(CosAngle(c.a), c.cos) << c.a;
  }
}

// The result lies in 0 to 21599 for negative input too, unlike C++'s remainder: -21601 plus two
// turns is 21599. The last row needs the 64-bit parameter.
TEST(Angles, ReducedIntoOneTurn) {
  struct Case {
    int64_t a;
    int16_t reduced;
  } cases[] = {
      {0, 0},         {21599, 21599},
      {21600, 0},     {-1, 21599},
      {-21600, 0},    {-21601, 21599},
      {32767, 11167}, {-32768, 10432},
      {65534, 734},   {int64_t(1) << 40, int16_t((int64_t(1) << 40) % 21600)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kv::ReduceAngle(c.a), c.reduced) << c.a;
}

TEST(Angles, SineFromTheDegreeTableWithInterpolation) {
  EXPECT_NEAR(SinAngle(1800), 0.5, 1e-15);
  // The mirrored and shifted angles are compared exactly, since each must come down to the same
  // table value as 1800, apart from the sign.
  EXPECT_EQ(SinAngle(-1800), -SinAngle(1800));
  EXPECT_EQ(SinAngle(23400), SinAngle(1800)) << "past a full turn";
  EXPECT_EQ(SinAngle(10800 + 1800), -SinAngle(1800));
  EXPECT_EQ(SinAngle(10800 - 1800), SinAngle(1800)) << "second quadrant mirrors the first";
  // Half a degree short of the quarter: halfway between 89 and 90 degrees.
  EXPECT_NEAR(SinAngle(5370), (std::sin(89 * M_PI / 180) + 1) / 2, 1e-15);
  // 30 units are half a degree, so interpolation lies halfway between sin 0 = 0 and the sine of
  // one degree.
  EXPECT_NEAR(SinAngle(30), std::sin(M_PI / 180) / 2, 1e-15);
  EXPECT_NEAR(CosAngle(1800), std::cos(M_PI / 6), 1e-15);
  EXPECT_NEAR(CosAngle(7200), -0.5, 1e-15);
  // The step of 37 shares no factor with 60, so the samples fall at every offset within a degree.
  // The bound fits linear interpolation over one degree, whose error is at most (pi/180)^2 / 8,
  // about 3.8e-5.
  for (int16_t a = -21600; a < 21600; a = int16_t(a + 37))
    EXPECT_NEAR(SinAngle(a), std::sin(a * M_PI / 10800), 4e-5) << a;
}

// Fractions are cut toward zero before a negative angle gets its full turn: (2,1) is 1593.9 and
// gives 1593, while (1000,-1) is -3.4, cut to -3, and gives 21597. The zero vector counts as
// direction 0, and the last row has components whose difference does not fit in 32 bits.
TEST(Angles, DirectionOfAVector) {
  struct Case {
    int32_t dx, dy;
    int16_t want;
  } cases[] = {
      {.dx = 1, .dy = 0, .want = 0},       {.dx = 0, .dy = 1, .want = 5400},
      {.dx = -1, .dy = 0, .want = 10800},  {.dx = 0, .dy = -1, .want = 16200},
      {.dx = -1, .dy = -1, .want = 13500}, {.dx = 1, .dy = 1, .want = 2700},
      {.dx = 1, .dy = -1, .want = 18900},  {.dx = -1, .dy = 1, .want = 8100},
      {.dx = 2, .dy = 1, .want = 1593},    {.dx = 1000, .dy = -1, .want = 21597},
      {.dx = 0, .dy = 0, .want = 0},       {.dx = -2147483647, .dy = 2147483647, .want = 8100}};
  for (const auto &c : cases)
    EXPECT_EQ(AngleOf(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
}

// Quarter turns swap and negate coordinates exactly, while other angles cut toward zero: 100 at 45
// degrees is 70.7 and gives 70. In the last row the unset x keeps the whole point from turning, y
// included; -2147483647 is still an ordinary value.
TEST(Angles, TurningAPoint) {
  struct Case {
    int32_t x, y;
    int16_t a;
    int32_t wx, wy;
  } cases[] = {
      {.x = 10, .y = 0, .a = 5400, .wx = 0, .wy = 10},
      {.x = 10, .y = 0, .a = -5400, .wx = 0, .wy = -10},
      {.x = 10, .y = 0, .a = 27000, .wx = 0, .wy = 10},
      {.x = 10, .y = 3, .a = 10800, .wx = -10, .wy = -3},
      {.x = 10, .y = 3, .a = 16200, .wx = 3, .wy = -10},
      {.x = 10, .y = 0, .a = 0, .wx = 10, .wy = 0},
      {.x = 100, .y = 0, .a = 2700, .wx = 70, .wy = 70},
      {.x = -2147483647, .y = 5, .a = 10800, .wx = 2147483647, .wy = -5},
      {.x = 2147483647,
       .y = 5,
       .a = 5400,
       .wx = 2147483647,
       .wy = 5}, // an unset coordinate stays where it is
  };
  for (const auto &c : cases) {
    // RotatePoint works in place, so the case keeps the original point for the messages.
    int32_t x = c.x, y = c.y;
    kv::RotatePoint(x, y, c.a);
    EXPECT_EQ(x, c.wx) << c.x << "," << c.y << " by " << c.a;
    EXPECT_EQ(y, c.wy) << c.x << "," << c.y << " by " << c.a;
  }
}

// The turn comes first and the move second: (10,3) by one quarter is (-3,10), and moved by (1,2)
// it is (-2,12). The cosine and sine in c and s count only when quarter is -1. With one half
// unset, the other is moved but not turned, and sums beyond the 32-bit range stop at 2147483647.
TEST(Angles, TurningAndMovingAPointAsTheEditorDoes) {
  const double r = std::sqrt(0.5);
  struct Case {
    int32_t x, y;
    kv::EditorTurn t;
    int32_t dx, dy, wx, wy;
  } cases[] = {
      {.x = 10, .y = 3, .t = {.quarter = 0, .c = 0, .s = 0}, .dx = 1, .dy = 2, .wx = 11, .wy = 5},
      {.x = 10, .y = 3, .t = {.quarter = 1, .c = 0, .s = 0}, .dx = 1, .dy = 2, .wx = -2, .wy = 12},
      {.x = 10, .y = 3, .t = {.quarter = 2, .c = 0, .s = 0}, .dx = 1, .dy = 2, .wx = -9, .wy = -1},
      {.x = 10, .y = 3, .t = {.quarter = 3, .c = 0, .s = 0}, .dx = 1, .dy = 2, .wx = 4, .wy = -8},
      {.x = 100,
       .y = 0,
       .t = {.quarter = -1, .c = r, .s = r},
       .dx = 0,
       .dy = 0,
       .wx = 70,
       .wy = 70}, // the products are
                  // cut toward zero
      {.x = COORD_UNSET,
       .y = 5,
       .t = {.quarter = 1, .c = 0, .s = 0},
       .dx = 1,
       .dy = 2,
       .wx = COORD_UNSET,
       .wy = 7}, // an unset half stays, the set one moves
      {.x = 5,
       .y = COORD_UNSET,
       .t = {.quarter = 2, .c = 0, .s = 0},
       .dx = 1,
       .dy = 2,
       .wx = 6,
       .wy = COORD_UNSET},
      {.x = 2147483000,
       .y = 0,
       .t = {.quarter = 0, .c = 0, .s = 0},
       .dx = 1000,
       .dy = -1000,
       .wx = 2147483647,
       .wy = -1000}, // held in range
      {.x = -2147483647,
       .y = 0,
       .t = {.quarter = 2, .c = 0, .s = 0},
       .dx = 1000,
       .dy = 0,
       .wx = 2147483647,
       .wy = 0},
  };
  for (const auto &c : cases) {
    int32_t x = c.x, y = c.y;
    kv::TurnAndMove(x, y, c.t, c.dx, c.dy);
    EXPECT_EQ(x, c.wx) << c.x << "," << c.y << " turn " << c.t.quarter;
    EXPECT_EQ(y, c.wy) << c.x << "," << c.y << " turn " << c.t.quarter;
  }
}

// The counts fit a chord that strays from its arc by at most tol: for radius 6000 and tolerance 60
// a chord may span about 16.2 degrees, so a quarter needs 5.6, rounded up to 6. The last row would
// need thousands by that measure and shows the count held at 91.
TEST(Arcs, ChordsPerQuarter) {
  struct Case {
    int32_t r, tol;
    int16_t want;
  } cases[] = {{.r = 60, .tol = 60, .want = 1},
               {.r = 600, .tol = 60, .want = 2},
               {.r = 6000, .tol = 60, .want = 6},
               {.r = 60000, .tol = 60, .want = 18},
               {.r = 2000000000, .tol = 1, .want = 91}};
  for (const auto &c : cases)
    EXPECT_EQ(kv::SegmentsPerQuarter(c.r, c.tol), c.want) << c.r << " " << c.tol;
}

// Every corner of a polyline lies on the circle, within the tables' rounding.
void expectOnCircle(const Obs &p, int32_t xc, int32_t yc, double r) {
  // The fixed 2 allows for coordinates cut to integers, and the part that grows with r for the
  // error of the interpolated sines; radius 6000 is allowed 2.36.
  for (int i = 0; i < p.corners; ++i)
    EXPECT_NEAR(std::hypot(p.corner[i].x - xc, p.corner[i].y - yc), r, 2 + r * 6e-5)
        << "corner " << i;
}

// The signed area: positive for a counter-clockwise polygon.
double areaOf(const Obs &p) {
  // Sums the cross products of neighbouring corners. No edge is added from the last corner back to
  // the first, so the polyline must repeat its first corner at the end. The products are taken in
  // double, where large coordinates cannot overflow.
  double a = 0;
  for (int i = 0; i + 1 < p.corners; ++i)
    a += double(p.corner[i].x) * p.corner[i + 1].y - double(p.corner[i + 1].x) * p.corner[i].y;
  return a / 2;
}

TEST(Arcs, QuarterArcBothWays) {
  // Direction 2 runs counter-clockwise and 1 clockwise, so the same two end points give a quarter
  // arc first and the remaining three quarters after it.
  auto p = std::make_unique<Obs>();
  kv::ArcToPoly(
      60, kv::ArcDesc{.x0 = 6000, .y0 = 0, .xc = 0, .yc = 0, .x1 = 0, .y1 = 6000, .direction = 2},
      *p);
  // A polyline has one corner more than it has chords, and radius 6000 with tolerance 60 takes six
  // chords a quarter.
  ASSERT_EQ(p->corners, 7) << "six chords for the quarter";
  EXPECT_EQ(p->corner[0].x, 6000);
  EXPECT_EQ(p->corner[0].y, 0);
  EXPECT_EQ(p->corner[6].x, 0);
  EXPECT_EQ(p->corner[6].y, 6000);
  // 6000 times 0.70710678 is 4242.6, cut to 4242.
  EXPECT_EQ(p->corner[3].x, 4242) << "the middle at 45 degrees";
  EXPECT_EQ(p->corner[3].y, 4242);
  expectOnCircle(*p, 0, 0, 6000);
  EXPECT_EQ(p->corner[7].x, 0) << "the rest of the record is zero";
  kv::ArcToPoly(
      60, kv::ArcDesc{.x0 = 6000, .y0 = 0, .xc = 0, .yc = 0, .x1 = 0, .y1 = 6000, .direction = 1},
      *p);
  // 24 chords over 270 degrees span 11.25 degrees each, finer than the 15 degrees of the short arc
  // above.
  ASSERT_EQ(p->corners, 25) << "the three-quarter arc clockwise: 24 chords";
  EXPECT_EQ(p->corner[24].x, 0);
  EXPECT_EQ(p->corner[24].y, 6000);
  expectOnCircle(*p, 0, 0, 6000);
  for (int i = 1; i < 24; ++i)
    EXPECT_FALSE(p->corner[i].x > 0 && p->corner[i].y > 0) << "never through the first quadrant";
}

TEST(Arcs, ArcAcrossTheStartDirectionKeepsItsCourse) {
  // From 359 degrees counter-clockwise for 250 degrees: the angles of the
  // later inner corners pass 32767 sixtieths, where a 16-bit sum would wrap.
  auto p = std::make_unique<Obs>();
  const double r = 100000;
  // Gives the point at deg degrees on the circle, cut to integers. The start is 21540 units and
  // the arc adds 15000, which makes 36540; the end is written as 249 because 359 + 250 passes one
  // full turn.
  auto at = [r](double deg) {
    return std::pair<int32_t, int32_t>(int32_t(r * std::cos(deg * M_PI / 180)),
                                       int32_t(r * std::sin(deg * M_PI / 180)));
  };
  auto [x0, y0] = at(359);
  auto [x1, y1] = at(249);
  kv::ArcToPoly(
      600, kv::ArcDesc{.x0 = x0, .y0 = y0, .xc = 0, .yc = 0, .x1 = x1, .y1 = y1, .direction = 2},
      *p);
  ASSERT_GT(p->corners, 3);
  expectOnCircle(*p, 0, 0, r);
  // Starts below zero so that the first corner, at distance 0, passes the check.
  double previous = -1;
  for (int i = 0; i < p->corners; ++i) {
    double deg = std::atan2(p->corner[i].y, p->corner[i].x) * 180 / M_PI;
    // atan2 gives -180 to 180 and fmod keeps the sign of its argument, so 720 is added to keep the
    // sum positive. The end point reads -111 degrees: -111 - 359 + 720 is 250.
    deg = std::fmod(deg - 359 + 720, 360); // distance travelled from the start
    EXPECT_GT(deg + 1e-6, previous) << "corner " << i << " goes back";
    previous = deg;
  }
  // The rising distances alone would also pass for an arc that stops short, so the last one must
  // be the full 250 degrees.
  EXPECT_NEAR(previous, 250, 0.01);
}

TEST(Arcs, FullCircleRunsCounterClockwiseAndCloses) {
  auto p = std::make_unique<Obs>();
  // Equal start and end points mean the whole circle, not an empty arc, and both directions must
  // give the same course.
  for (uint16_t dir : {1, 2}) {
    kv::ArcToPoly(60,
                  kv::ArcDesc{.x0 = 7000,
                              .y0 = 1000,
                              .xc = 1000,
                              .yc = 1000,
                              .x1 = 7000,
                              .y1 = 1000,
                              .direction = dir},
                  *p);
    // Four quarters of six chords, and the first corner repeated to close the circle.
    ASSERT_EQ(p->corners, 25) << "n = 6 for radius 6000";
    EXPECT_EQ(p->corner[0].x, 7000);
    EXPECT_EQ(p->corner[24].x, 7000);
    EXPECT_EQ(p->corner[24].y, 1000);
    expectOnCircle(*p, 1000, 1000, 6000);
    EXPECT_GT(areaOf(*p), 0) << "counter-clockwise whatever the direction";
  }
  // Here the chords per quarter are given directly: two make eight chords and nine corners.
  kv::FullCircle(2, 100, 0, 0, 0, 100, *p);
  ASSERT_EQ(p->corners, 9);
  // Quarters are exact quarter turns of one another.
  for (int k = 1; k <= 2; ++k) {
    // A quarter turn takes (x,y) to (-y,x), so corner 1 at (-70,70) reappears as corner 3 at
    // (-70,-70), corner 5 at (70,-70) and corner 7 at (70,70).
    EXPECT_EQ(p->corner[2 + k].x, -p->corner[k].y);
    EXPECT_EQ(p->corner[2 + k].y, p->corner[k].x);
    EXPECT_EQ(p->corner[4 + k].x, -p->corner[k].x);
    EXPECT_EQ(p->corner[6 + k].y, -p->corner[k].x);
  }
  // The first step goes left from the top of the circle, which is counter-clockwise; 70.7 is cut
  // toward zero on both axes.
  EXPECT_EQ(p->corner[1].x, -70);
  EXPECT_EQ(p->corner[1].y, 70);
}

} // namespace
