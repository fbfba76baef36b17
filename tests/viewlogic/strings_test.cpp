// The extractor's own string operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/testutil.h"
#include "translators/viewlogic/vl_strings.h"

namespace {

using viewlogic::NameIncrementLetter;
using viewlogic::NaturalCompare;
using viewlogic::TrimCopy;
using viewlogic::WildMatch;

// Runs four string helpers over fixed inputs, mostly as tables whose loops go on after a failed
// row and print its input. Each test builds its own data, so none depends on another having run.
// The comparison rows state a direction only, and sign reduces a result to -1, 0 or 1 so that its
// size doesn't matter.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalCompare, NumbersInNamesCountByValue) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"A9", "A10", -1},
      {"A15", "A1000", -1},
      {"A1000", "A15", 1},
      {"U2", "U12", -1},
      {"A1", "A01", -1},
      {"A1", "A1B", -1},
      {"A1", "A12", -1},
      {"B", "A", 1},
      {"R10", "R10", 0},
      {"", "A", -1},
      {"X99999999999999999999", "X100000000000000000000", -1},
      {"A2B", "A2C", -1},
      {"C10D", "C9D", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sign(NaturalCompare(c.a, c.b)), c.order) << c.a << " against " << c.b;
}

TEST(WildMatch, QuestionMarksAndATrailingStar) {
  struct Case {
    const char *text, *pattern;
    int match;
  } cases[] = {
      {"U12", "u??", 1}, {"U12", "U*", 1},   {"U12", "U?", 0}, {"U", "U??*", 1}, {"U12", "*12", 0},
      {"*12", "*12", 1}, {"U12", "U12X", 0}, {"", "", 1},      {"", "*", 1},     {"AB", "A", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(WildMatch(c.text, c.pattern), c.match) << c.text << " against " << c.pattern;
}

TEST(TrimCopy, LeadingBlanksAreLeftOut) {
  char buf[8];
  EXPECT_EQ(TrimCopy(buf, sizeof buf, "  \tAB C "), 5u);
  EXPECT_STREQ(buf, "AB C ");
  // The size includes the terminator: 4 leaves room for "ABC", and the result counts what was
  // copied.
  EXPECT_EQ(TrimCopy(buf, 4, " ABCDEF"), 3u);
  EXPECT_STREQ(buf, "ABC");
}

TEST(NameIncrementLetter, TheNextNameOfASeries) {
  struct Case {
    const char *name;
    int limit;
    const char *next;
    // Index of the first character that changed: "A19" to "A20" gives 1.
    int changed;
  } cases[] = {
      {"A9", 100, "A10", 1}, {"99", 100, "100", 0},  {"A19", 100, "A20", 1},
      {"AZ", 100, "AAA", 1}, {"A1B", 100, "A1C", 2}, {"", 100, "A", 0},
      {"ABCD", 3, "ABD", 2}, {"Z9", 2, "Z1", 1},     {"ZZ", 2, "ZA", 1},
  };
  for (const auto &c : cases) {
    char buf[128];
    std::strcpy(buf, c.name);
    EXPECT_EQ(NameIncrementLetter(buf, c.limit), c.changed) << c.name;
    EXPECT_STREQ(buf, c.next) << c.name;
  }
}

TEST(NameIncrementLetter, ALimitAbove100IsFatal) {
  testutil::SinkGuard sink;
  char buf[8] = "A";
  EXPECT_EQ(testutil::catchFatal([&] { NameIncrementLetter(buf, 101); }).code, 5221078);
}

} // namespace
