// The Protel token reader and the distance rule of the defaults record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "tests/testutil.h"
#include "translators/protel/protel_state.h"

namespace {

using protel::St;

// The reader and its last token live in the state behind St(), which outlives a test, so it is
// reset both before and after. The member order matters: cwd is built from dir.path, so dir must
// be declared first, and the guard is destroyed before the directory it entered.
class ProtelToken : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override { protel::ResetState(); }
  void TearDown() override { protel::ResetState(); }
  // Opens a file of one line.
  void open(const std::string &line) {
    testutil::writeFile(dir / "in.pcb", line + "\n");
    ASSERT_TRUE(tr::PtOpen(St().reader, (dir / "in.pcb").c_str()));
  }
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
};

// Rows list the tokens of a line in order. The integer beside a real holds the digits before the
// point without their sign, 2 for "-2.25", unlike the back-annotator's reader, which gives 125 for
// "12.5". "12E3" falls into 12 and E3 because an exponent needs a fraction before it.
TEST_F(ProtelToken, Kinds) {
  struct Tok {
    int kind;
    std::string text;
    int32_t intValue;
    float realValue;
  };
  struct Case {
    const char *name;
    std::string line;
    std::vector<Tok> tokens;
  } cases[] = {
      {"a sign alone is an integer 0, letters after it a name",
       "- +AB",
       {{protel::kInt, "-", 0, 0}, {protel::kInt, "+", 0, 0}, {protel::kName, "AB", 0, 0}}},
      {"digits then letters; an exponent only after a fraction",
       "12AB 12E3",
       {{protel::kInt, "12", 12, 0},
        {protel::kName, "AB", 0, 0},
        {protel::kInt, "12", 12, 0},
        {protel::kName, "E3", 0, 0}}},
      {"a second point ends the real",
       "1.5.3",
       {{protel::kReal, "1.5", 1, 1.5f}, {protel::kChar, ".", 0, 0}, {protel::kInt, "3", 3, 0}}},
      {"a negative real keeps its digits unsigned in the integer",
       "-2.25",
       {{protel::kReal, "-2.25", 2, -2.25f}}},
      {"exponents scale the value, not the text",
       "1.5E2 1.5E-2",
       {{protel::kReal, "1.5", 1, 150.0f}, {protel::kReal, "1.5", 1, 0.015f}}},
      {"a tab is a token of its own",
       "1\t2",
       {{protel::kInt, "1", 1, 0}, {protel::kChar, "\t", 0, 0}, {protel::kInt, "2", 2, 0}}},
      {"a quoted string holds its blanks",
       "\"a b\" x",
       {{protel::kText, "a b", 0, 0}, {protel::kName, "x", 0, 0}}},
      {"past the end: the end of the line",
       "7",
       {{protel::kInt, "7", 7, 0}, {protel::kEnd, "", 0, 0}}},
  };
  for (const auto &c : cases) {
    // All rows share one test, so the state is reset by hand before the next file is opened.
    SetUp();
    open(c.line);
    for (const auto &t : c.tokens) {
      EXPECT_TRUE(protel::Next(protel::kAnyToken)) << c.name;
      EXPECT_EQ(St().tok.kind, t.kind) << c.name << ": " << t.text;
      EXPECT_EQ(St().tok.text, t.text) << c.name;
      EXPECT_EQ(St().tok.intValue, t.intValue) << c.name << ": " << t.text;
      EXPECT_FLOAT_EQ(St().tok.realValue, t.realValue) << c.name << ": " << t.text;
    }
  }
}

// The mask changes how the text is read, not just what is accepted: under kText the quotes stay
// and the blanks inside no longer end the token, while kAnyToken strips the quotes.
TEST_F(ProtelToken, TheTextMaskTakesTheRestOfTheLineWithItsQuotes) {
  open("  \"quoted\" and more");
  EXPECT_TRUE(protel::Next(protel::kText));
  EXPECT_EQ(St().tok.text, "\"quoted\" and more");
  EXPECT_TRUE(protel::Next(protel::kInt)) << "the end of the line is never reported";
  EXPECT_EQ(St().tok.kind, protel::kEnd);
}

// The refused token is used up, so the second call reads 5 and not ABC again.
TEST_F(ProtelToken, AnUnexpectedKindIsReportedAndStillRead) {
  open("ABC 5");
  EXPECT_FALSE(protel::Next(protel::kInt));
  EXPECT_EQ(St().tok.text, "ABC");
  EXPECT_EQ(St().reader.errorCount, 1);
  EXPECT_TRUE(protel::Next(protel::kInt));
  EXPECT_EQ(St().tok.intValue, 5);
}

// A whole number counts tenths of a mil: "250" is 25 mils, times 60 gives 1500. Zero and a word
// without digits fall back to 1500, a negative number keeps its sign, and a number too large stops
// at the top of the 32-bit range.
TEST_F(ProtelToken, DistancesOfTheDefaultsRecord) {
  struct Case {
    const char *word;
    int32_t expected; // database units at 60 a mil
  } cases[] = {
      {"250", 1500},  {"100", 600},     {"0", 1500},    {"8.333", 500}, {"16.666", 1000},
      {"12.5", 1500}, {"25.0", 120},    {"word", 1500}, {"-100", -600}, {"99999999999", 2147483647},
      {"1.0E2", 600}, {"3.0E-1", 1500},
  };
  // No file header is read here, so the test sets both scale values itself.
  St().userDiv = 60;
  St().unitFactor = 60;
  for (const auto &c : cases)
    EXPECT_EQ(protel::ParseDistance(c.word), c.expected) << c.word;
}

// One extent differs at a time: the third is put back before the fourth changes, so each failure
// points at a single comparison.
TEST_F(ProtelToken, PadstacksAreTheSameOnlyWhenAllFourExtentsAre) {
  Thru a{}, b{};
  for (Thru *t : {&a, &b}) {
    t->pad[1].shape = PAD_ROUND;
    for (int32_t &e : t->pad[1].extent)
      e = 900;
  }
  EXPECT_TRUE(protel::SamePads(a, b));
  b.pad[1].extent[2] = 1200;
  EXPECT_FALSE(protel::SamePads(a, b)) << "plus x differs";
  b.pad[1].extent[2] = 900;
  b.pad[1].extent[3] = 1200;
  EXPECT_FALSE(protel::SamePads(a, b)) << "plus y differs";
}

// Angles are in sixtieths of a degree, so 45.5 gives 2730. Whole turns are taken off first: -90
// becomes 270, hence 16200, and 720.5 leaves half a degree, hence 30. A full turn is 21600, which
// keeps results within int16_t.
TEST_F(ProtelToken, AnglesComeIntoOneTurn) {
  struct Case {
    float degrees;
    int16_t angle;
  } cases[] = {{0, 0}, {90, 5400}, {45.5f, 2730}, {360, 0}, {-90, 16200}, {720.5f, 30}};
  for (const auto &c : cases)
    EXPECT_EQ(protel::AngleOf(c.degrees), c.angle) << c.degrees;
}

} // namespace
