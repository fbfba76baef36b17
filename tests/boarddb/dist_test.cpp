// Distances between points, segments and rectangles, the common grid of
// two lengths, the side of an edge, and coordinates as users read them.
#include <climits>
#include <string>

#include "board_fixture.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/args.h"
#include "tests/testutil.h"

namespace {

TEST(Dist, PointToPointExactOnTheAxesAndTheDiagonalsAndNearlyElsewhere) {
  struct Case {
    int32_t x1, y1, x2, y2, want;
  } cases[] = {
      {.x1 = 0, .y1 = 0, .x2 = 3, .y2 = 4, .want = 5},
      {.x1 = 0, .y1 = 0, .x2 = 100, .y2 = 100, .want = 141},
      {.x1 = 0, .y1 = 0, .x2 = 249999, .y2 = 249999, .want = 353551},
      {.x1 = 0, .y1 = 0, .x2 = 250000, .y2 = 250000, .want = 353552}, // past the diagonal shortcut
      {.x1 = 0, .y1 = 0, .x2 = 40000, .y2 = 30000, .want = 50000},
      {.x1 = 0, .y1 = 0, .x2 = 1, .y2 = 2, .want = 2},
      {.x1 = 0, .y1 = 0, .x2 = 1000, .y2 = 999, .want = 1413},
      {.x1 = 7, .y1 = -5, .x2 = 7, .y2 = 20, .want = 25},
      {.x1 = -30, .y1 = 2, .x2 = 12, .y2 = 2, .want = 42},
      {.x1 = 5, .y1 = 5, .x2 = 5, .y2 = 5, .want = 0},
      {.x1 = 1000, .y1 = 999, .x2 = 0, .y2 = 0, .want = 1413}, // symmetric
  };
  for (const auto &c : cases)
    EXPECT_EQ(DistPointPoint(c.x1, c.y1, c.x2, c.y2), c.want)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST(Dist, FarApartPointsNeitherOverflowNorTurnNegative) {
  const int32_t lo = -2147483647, hi = 2147483646;
  // Along an axis the 33-bit difference saturates instead of wrapping.
  EXPECT_EQ(DistPointPoint(lo, 0, hi, 0), 2147483647);
  EXPECT_EQ(DistPointPoint(0, lo, 0, hi), 2147483647);
  // Half the range apart on both axes: about 2^31 * sqrt(2) / 2.
  const int32_t d = DistPointPoint(-1073741823, -1073741823, 0, 0);
  EXPECT_NEAR(double(d), 1518500249.0, 1518500249.0 * 1e-3);
  EXPECT_EQ(DistPointPoint(lo, lo, hi, hi), 2147483647);
  EXPECT_GT(kv::DistPointSeg(hi, hi, lo, lo, lo, lo + 10), 0);
  EXPECT_GT(kv::DistPointRect(hi, hi, lo, lo, lo + 1, lo + 1), 0);
}

TEST(Dist, PointToSegment) {
  struct Case {
    int32_t px, py, x1, y1, x2, y2, want;
  } cases[] = {
      {.px = 5, .py = 5, .x1 = 0, .y1 = 0, .x2 = 10, .y2 = 0, .want = 5},  // above a horizontal
                                                                           // segment
      {.px = -3, .py = 4, .x1 = 0, .y1 = 0, .x2 = 10, .y2 = 0, .want = 5}, // beyond its first end
      {.px = 14, .py = 3, .x1 = 0, .y1 = 0, .x2 = 10, .y2 = 0, .want = 5}, // beyond its second end
      {.px = 5, .py = 5, .x1 = 0, .y1 = 10, .x2 = 10, .y2 = 0, .want = 0}, // on a falling diagonal
      {.px = 0,
       .py = 10,
       .x1 = 0,
       .y1 = 0,
       .x2 = 10,
       .y2 = 10,
       .want = 7}, // off a rising diagonal: foot at (5, 5)
      {.px = -5, .py = -5, .x1 = 0, .y1 = 0, .x2 = 10, .y2 = 10, .want = 7}, // before a rising
                                                                             // diagonal
      {.px = 3, .py = 7, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 10, .want = 3},    // beside a vertical
                                                                             // segment
      {.px = 3, .py = 14, .x1 = 0, .y1 = 0, .x2 = 0, .y2 = 10, .want = 5},   // past its upper end
      {.px = 0, .py = 5, .x1 = 0, .y1 = 0, .x2 = 10, .y2 = 5, .want = 4}, // general slope: foot at
                                                                          // (2, 1)
      {.px = 20, .py = 0, .x1 = 10, .y1 = 5, .x2 = 0, .y2 = 0, .want = 11}, // ends given right to
                                                                            // left
  };
  for (const auto &c : cases)
    EXPECT_EQ(kv::DistPointSeg(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.want)
        << c.px << "," << c.py << " to " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
}

TEST(Dist, PointToVerticalSegmentAndRectangle) {
  EXPECT_EQ(kv::DistPointVertSeg(4, 5, 0, 10, 0), 4) << "ends in either order";
  EXPECT_EQ(kv::DistPointVertSeg(3, -4, 0, 0, 10), 5);
  struct Case {
    int32_t px, py, want;
  } cases[] = {{.px = 15, .py = 5, .want = 5}, {.px = 13, .py = 14, .want = 5},
               {.px = 10, .py = 3, .want = 0}, {.px = 5, .py = 5, .want = 0},
               {.px = 0, .py = 0, .want = 0},  {.px = -3, .py = -4, .want = 5},
               {.px = 5, .py = 12, .want = 2}};
  for (const auto &c : cases) {
    EXPECT_EQ(kv::DistPointRect(c.px, c.py, 0, 0, 10, 10), c.want) << c.px << "," << c.py;
    EXPECT_EQ(kv::DistPointRect(c.px, c.py, 10, 10, 0, 0), c.want) << "corners swapped";
  }
}

TEST(Dist, SideOfAnEdgeGivesTheArcDirection) {
  // A centre left of the edge from start to end: the short arc runs
  // counter-clockwise.
  EXPECT_EQ(DistCounterClock(0, 0, 100, 0, 0, 100), 1);
  EXPECT_EQ(DistCounterClock(0, 0, 0, 100, 100, 0), -1);
  EXPECT_EQ(DistCounterClock(50, 50, 0, 0, 100, 100), 0);
  // Products of 33-bit differences keep their sign.
  EXPECT_EQ(
      DistCounterClock(-2147483647, 2147483646, -2147483647, -2147483647, 2147483646, -2147483647),
      1);
  EXPECT_EQ(
      DistCounterClock(2147483646, -2147483647, -2147483647, -2147483647, -2147483647, 2147483646),
      -1);
}

TEST(Dist, CommonDivisorAndMultiple) {
  testutil::SinkGuard sink;
  EXPECT_EQ(kv::gcd(12, 18), 6);
  EXPECT_EQ(kv::gcd(7, 5), 1);
  EXPECT_EQ(kv::gcd(60, 100), 20);
  EXPECT_EQ(kv::lcm(6, 4), 12);
  EXPECT_EQ(kv::lcm(60, 254), 7620);
  EXPECT_EQ(kv::lcm(0, 5), 0);
  const uint8_t enabled = DebugEnabled;
  DebugEnabled = 0;
  EXPECT_EQ(kv::lcm(2147483647, 2), 0) << "overflow gives no common grid";
  DebugEnabled = 1;
  EXPECT_EQ(fatalCode([] { kv::lcm(2147483647, 2); }), 5222141) << "fatal in debug mode";
  DebugEnabled = enabled;
}

class UnitTexts : public Board {
protected:
  void display(uint8_t unit, double inchFactor = 1.0 / 60000) {
    Db h = header();
    h.displayUnit = unit;
    h.InchFactor = inchFactor;
    DbPut(&h);
  }
};

TEST_F(UnitTexts, EveryDisplayUnit) {
  init();
  struct Case {
    uint8_t unit;
    int32_t v;
    const char *want;
  } cases[] = {
      {DB_UNIT_USER, 75, "1.25"},    // 60 units a user unit, two digits
      {DB_UNIT_USER, 60, "1."},      // trailing zeros go, the point stays
      {DB_UNIT_MIL, 75000, "1250."}, // 1/60 mil a unit
      {DB_UNIT_MIL, 75, "1.25"},
      {DB_UNIT_INCH, 75000, "1.250"}, // inches keep three decimals
      {DB_UNIT_INCH, 60000, "1.000"},
      {DB_UNIT_INCH, 61, "0.00102"},
      {DB_UNIT_CM, 60000, "2.54"},
      {DB_UNIT_MM, 60000, "25.4"},
      {DB_UNIT_MM, 150000, "63.5"},
      {DB_UNIT_MM, -150000, "-63.5"},
      {DB_UNIT_MICRON, 60000, "25400."},
      {DB_UNIT_DB, 75000, "75000"},
      {DB_UNIT_DB, -3, "-3"},
  };
  for (const auto &c : cases) {
    display(c.unit);
    EXPECT_EQ(std::string(kv::DistToUnits(c.v)), c.want) << int(c.unit) << " " << c.v;
  }
}

TEST_F(UnitTexts, WholeNumbersRoundJustBelowAHalf) {
  init();
  display(DB_UNIT_MICRON, 2.5 / 25400); // 2.5 microns a unit: no decimals
  ASSERT_EQ(header().scaleDigits, 0);
  struct Case {
    int32_t v;
    const char *want;
  } cases[] = {{4, "10"}, {3, "7"}, {1, "2"}, {-3, "-7"}, {0, "0"}};
  for (const auto &c : cases)
    EXPECT_EQ(std::string(kv::DistToUnits(c.v)), c.want) << c.v;
}

TEST_F(UnitTexts, WholeNumbersTooLargeForTheirTypeAreClamped) {
  init();
  display(DB_UNIT_MIL, 1e12); // a thousand billion mil to the unit
  ASSERT_EQ(header().scaleDigits, 0);
  struct Case {
    int32_t v;
    long want;
  } cases[] = {{2000000000, LONG_MAX}, {-2000000000, LONG_MIN}, {0, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(std::string(kv::DistToUnits(c.v)), std::to_string(c.want)) << c.v;
}

TEST_F(UnitTexts, NeedACurrentBoard) {
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { kv::DistToUnits(1); }), 5222201);
}

} // namespace
