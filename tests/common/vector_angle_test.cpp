// The direction of a vector: exact on the axes and the diagonals, which a
// reader and a writer of the same arc must agree on to the unit.
#include <gtest/gtest.h>

#include "translators/common/vector_angle.h"

namespace {

TEST(VectorAngle, AxesAndDiagonalsAreExactOthersTruncated) {
  struct Case {
    const char *name;
    int64_t dx, dy;
    int16_t angle;
  } cases[] = {
      {"+x", 5, 0, 0},
      {"zero vector", 0, 0, 0},
      {"+y", 0, 7, 5400},
      {"-x", -3, 0, 10800},
      {"-y", 0, -2, 16200},
      {"first diagonal", 1, 1, 2700},
      {"third diagonal", -4, -4, 13500},
      {"fourth diagonal (below the x axis)", 1, -1, 18900},
      {"second diagonal", -1, 1, 8100},
      {"30 degrees and a little, truncated", 866, 500, 1800},
      {"below the x axis off the diagonal: negative", 2, -1, -1593},
      {"differences of coordinates far apart", 4000000000LL, -4000000000LL, 18900},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tr::VectorAngle(c.dx, c.dy), c.angle) << c.name;
}

} // namespace
