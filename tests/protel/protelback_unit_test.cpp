// The back-annotator's token reader, its sub-version reading and its layer
// flips, on lines and values given directly.
#include <gtest/gtest.h>

#include "boarddb/services/lang.h"
#include "translators/protel/protelback_state.h"

namespace {

using namespace protelback;

constexpr tr::PtVariant kVariant = {.lineMessage = 59211,
                                    .debugFormat = nullptr,
                                    .debugBeforeSkip = false,
                                    .reportSize = 200,
                                    .countErrors = true,
                                    .firstErrorLine = 8};

// Puts the text straight into the reader, so no file is needed. The line is set after the reset,
// and position 0 makes the next NextToken start at its first character.
void setLine(const std::string &line) {
  // The static is initialised on the first call only, so the catalogue is loaded once and later
  // calls just test the stored result.
  static bool catalogue = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
  ASSERT_TRUE(catalogue);
  tr::PtReset(R().reader, kVariant);
  R().reader.line = line;
  R().reader.pos = 0;
}

// Each row checks only the first token of its line: "12AB" gives 12 and leaves the letters unread.
// A refused token is still stored, so "name" under kInt returns false with its kind and text
// filled in, while the end of the line is accepted under that same mask.
TEST(ProtelbackToken, TokensOfALine) {
  struct Case {
    const char *line;
    int mask;
    int kind;
    const char *text;
    int32_t value;
    bool accepted;
  } cases[] = {
      {"  FT", kAny, kName, "FT", 0, true},
      {"  FT", kText, kText, "FT", 0, true},
      {"-12", kAny, kInt, "-12", -12, true},
      {"-", kAny, kInt, "-", 0, true},
      {"+7", kAny, kInt, "+7", 7, true},
      {"12AB", kAny, kInt, "12", 12, true},
      {"A12", kAny, kName, "A12", 0, true},
      {"MID_1", kAny, kName, "MID", 0, true},
      {"\"open string", kAny, kText, "open string", 0, true},
      {"name", kInt, kName, "name", 0, false},
      {"", kInt, kEnd, "", 0, true},
      // The digits after the point still add to the integer value.
      {"12.5", kAny, kReal, "12.5", 125, true},
  };
  for (const auto &c : cases) {
    setLine(c.line);
    EXPECT_EQ(NextToken(c.mask), c.accepted) << c.line;
    EXPECT_EQ(R().tok.kind, c.kind) << c.line;
    EXPECT_EQ(R().tok.text, c.text) << c.line;
    EXPECT_EQ(R().tok.intValue, c.value) << c.line;
  }
  // Successive calls go on where the last one stopped: the real, the name after the blank, then
  // the end.
  setLine("3.25 x");
  NextToken(kAny);
  EXPECT_FLOAT_EQ(R().tok.realValue, 3.25f);
  NextToken(kAny);
  EXPECT_EQ(R().tok.text, "x");
  NextToken(kAny);
  EXPECT_EQ(R().tok.kind, kEnd);
}

// Thousandths are cut, not rounded, so "2.5549999" gives 2554. Short fractions are filled up, so
// "2.7" equals "2.70", and an empty text gives 0.
TEST(ProtelbackToken, SubVersionsCompareExactly) {
  struct Case {
    const char *text;
    int32_t thousandths;
  } cases[] = {{"2.55", 2550}, {"2.555", 2555},     {"2.70", 2700},
               {"2.7", 2700},  {"1.50", 1500},      {"", 0},
               {"2", 2000},    {"2.5549999", 2554}, {"2.7000000000000000001", 2700}};
  for (const auto &c : cases)
    EXPECT_EQ(ParseSubVersion(c.text), c.thousandths) << c.text;
  R().sub = ParseSubVersion("2.55");
  EXPECT_TRUE(Sub(2550));
  EXPECT_FALSE(Sub(2555));
}

// The version held in the shared state picks the layer pairs: layer 1 flips to 16 in version 6 but
// to 6 in version 4. A layer without a partner, such as 5, stays itself, and numbers past the
// range give 0.
TEST(ProtelbackLayers, FlipsOfBothVersions) {
  R().version = 6;
  EXPECT_EQ(FlipLayer(1), 16);
  EXPECT_EQ(FlipLayer(21), 22);
  EXPECT_EQ(FlipLayer(5), 5);
  EXPECT_EQ(FlipLayer(40), 0);
  R().version = 4;
  EXPECT_EQ(FlipLayer(1), 6);
  EXPECT_EQ(FlipLayer(8), 7);
  EXPECT_EQ(FlipLayer(14), 0);
  // The whole table is cleared so that only the two entries set next can match.
  for (auto &m : R().layerMask)
    m = 0;
  R().layerMask[1] = 1;
  R().layerMask[13] = 15;
  EXPECT_EQ(ProtelLayerOfMask(1), 1);
  EXPECT_EQ(ProtelLayerOfMask(2), -1); // only mapped with others
  EXPECT_EQ(ProtelLayerOfMask(15), 13);
}

} // namespace
