// The PDIF reader by example: the checksum of trimmed whole lines, the
// numbers of both versions, tokens, keyword blocks and attributes, and the
// end of the file.
#include <gtest/gtest.h>

#include <string>

#include "tests/pdif/pdif_fixture.h"
#include "translators/pdif/pdif_reader.h"

namespace {

using pdif::TheReader;
using pdiftest::Pdif;

TEST_F(Pdif, TheChecksumSumsEachLineWithoutItsBlankEnds) {
  struct Case {
    const char *name;
    std::string text;
    uint16_t sum;
  } cases[] = {
      // (1 & 0x13) + 80 = 81, (81 & 0x13) + 81 = 98, (98 & 0x13) + 82 = 84.
      {"letters between blanks", "  PQR \t\r\n", 84},
      {"a blank line adds nothing", "\n", 1},
  };
  for (const auto &c : cases) {
    pdif::ResetReader();
    open(c.text);
    EXPECT_EQ(TheReader().checksum, c.sum) << c.name;
    pdif::PdifClose();
  }
}

TEST_F(Pdif, ALongLineIsReadAndSummedWhole) {
  const std::string word(600, 'A');
  open("{X " + word + "}\n");
  ASSERT_EQ(pdif::FindKeyword("X"), 1);
  pdif::NextToken();
  // A token holds at most 255 characters; the line is one line all the same.
  EXPECT_EQ(TheReader().token, word.substr(0, 255));
  EXPECT_EQ(TheReader().lineNumber, 1u);
  uint16_t expected = tr::ChecksumAdd(1, "{X " + word + "}");
  EXPECT_EQ(TheReader().checksum, expected);
}

TEST_F(Pdif, NumbersFollowTheVersion) {
  struct Case {
    const char *text;
    int version;
    int32_t value;
    int errors;
  } cases[] = {
      {"-0.5", 6, -3000, 0},
      {"0.5", 5, 0, 0},
      {"12.5", 6, 75000, 0},
      {"12.05", 6, 72300, 0},
      {"1.234", 6, 7380, 1},
      {"7x", 5, 420, 1},
      {"99999999999999", 6, 536870911, 1},
  };
  for (const auto &c : cases) {
    pdif::ResetReader();
    open(std::string("{N ") + c.text + "}\n", c.version);
    ASSERT_EQ(pdif::FindKeyword("N"), 1);
    EXPECT_EQ(pdif::ReadCoord(), c.value) << c.text;
    EXPECT_EQ(int(TheReader().errors), c.errors) << c.text;
    pdif::PdifClose();
  }
}

TEST_F(Pdif, KeywordsMatchWholeAndUpperCased) {
  open("{B {PT 1} {pin_def x} {\"pin_def\" y} {P 2}}\n{E}\n");
  ASSERT_EQ(pdif::FindKeyword("B"), 1);
  // PT is not P; the quoted keyword keeps its case and is skipped.
  EXPECT_EQ(pdif::FindKeyword("P,PIN_DEF"), 2);
  pdif::NextToken();
  EXPECT_EQ(TheReader().token, "X");
  pdif::SkipBlock();
  EXPECT_EQ(pdif::FindKeyword("P,PIN_DEF"), 1);
  EXPECT_EQ(pdif::ReadInt(), 2);
  pdif::SkipBlock();
  EXPECT_EQ(pdif::FindKeyword("P,PIN_DEF"), 0);
}

TEST_F(Pdif, SkippedBlocksKeepTheirWidthButNotTheirLayer) {
  open("{A [LY COMP] {S [WD 10] [LY SOLDER]} {K}}\n");
  ASSERT_EQ(pdif::FindKeyword("A"), 1);
  EXPECT_EQ(pdif::FindKeyword("K"), 1);
  EXPECT_EQ(TheReader().attr.layerName, "COMP");
  EXPECT_EQ(TheReader().attr.width, 60000);
}

TEST_F(Pdif, ABraceInQuotesEndsASkipEarly) {
  // S ends at the quoted brace; what is left of it closes A before K.
  open("{A {S \"}\" \"x\"} {K}}\n");
  ASSERT_EQ(pdif::FindKeyword("A"), 1);
  EXPECT_EQ(pdif::FindKeyword("K"), 0);
}

TEST_F(Pdif, ValueListsStepOverBlocksAndBrackets) {
  // Each value read moves on: a block among values is skipped, a bracket
  // applied, so no loop over a block's values can stand still.
  open("{LYRSTR A 1 {X 2} [WD 3] B 4 [[ ]] C}\n{E}\n");
  ASSERT_EQ(pdif::FindKeyword("LYRSTR"), 1);
  std::string seen;
  while (pdif::MoreInBlock()) {
    pdif::NextToken();
    seen += TheReader().token + ",";
  }
  EXPECT_EQ(seen, "A,1,B,4,C,");
  EXPECT_EQ(TheReader().errors, 1u) << "the second ] has no [";
  EXPECT_EQ(TheReader().attr.width, 18000);
}

TEST_F(Pdif, AStrayBracketIsALineError) {
  open("{A ] {K}}\n");
  ASSERT_EQ(pdif::FindKeyword("A"), 1);
  EXPECT_EQ(pdif::FindKeyword("K"), 1);
  EXPECT_EQ(TheReader().errors, 1u);
}

TEST_F(Pdif, ReadingPastTheEndIsFatal) {
  open("{A {B}\n");
  TheReader().section = "A";
  ASSERT_EQ(pdif::FindKeyword("A"), 1);
  kv::FatalException e = testutil::catchFatal([] { pdif::FindKeyword("C"); });
  EXPECT_NE(e.detail.find("Unexpected end of file in the A section"), std::string::npos)
      << e.detail;
}

TEST_F(Pdif, QuotedTokensTakeEscapesAndGoOnAfterALineEnd) {
  open("{T \"a\\bb\\\"c\n  % comment\n  d\"}\n");
  ASSERT_EQ(pdif::FindKeyword("T"), 1);
  pdif::NextToken();
  EXPECT_EQ(TheReader().token, "a b\"cd");
}

} // namespace
