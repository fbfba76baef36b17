// The PADS line reader: which lines reach the sections, which are summed
// into the running checksum, how keyword lines open their sections, and
// how a problem is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "frame/status.h"
#include "tests/testutil.h"
#include "translators/common/text_source.h"
#include "translators/pads/pads_reader.h"

namespace {

using testutil::TempDir;
using testutil::writeFile;

// Checks the PADS line reader by writing small texts to a temporary file and reading them back as
// real input. The reader is one shared object, reached through pads::TheReader(), and its messages
// go to the shared status lines, so both are reset before each test and the input is closed after
// it. readAll opens the file and drains it with LineIn, which leaves the checksum and the last
// line in the reader for a test to inspect.
class Reader : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    pads::ResetReader(41479);
  }
  void TearDown() override { pads::CloseInput(); }

  // The slots LineIn returns for the text, and the lines it delivers.
  std::vector<std::pair<int, std::string>> readAll(const std::string &text) {
    writeFile(dir / "in.asc", text);
    // Opening reads the first line.
    int first = -1;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(pads::OpenInput((dir / "in.asc").c_str(), &first));
    std::vector<std::pair<int, std::string>> out;
    // The loop asks whether the reader is still open, not which slot came back: 0 is the slot of
    // an ordinary line as well as the answer after the end.
    for (int slot = first; pads::TheReader().open; slot = pads::LineIn())
      out.emplace_back(slot, pads::TheReader().current);
    return out;
  }

  TempDir dir;
};

TEST_F(Reader, KeywordLinesOpenTheirSlots) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::pair<int, std::string>> lines;
  } cases[] = {
      {"a header is read up to its first hyphen",
       "!PADS-POWERPCB-V9.5-MILS! DESIGN\n",
       {{22, "!PADS-POWERPCB-V9.5-MILS! DESIGN"}}},
      {"later keyword lines are read up to their first blank",
       "*PADS-PCB*\n*PART*       PART ITEMS\n*part*\n",
       {{3, "*PADS-PCB*"}, {12, "*PART*       PART ITEMS"}, {0, "*part*"}}},
      {"eight stars and unknown keywords are ordinary lines",
       "*PCB*\n********\n*NOSUCH*\n",
       {{6, "*PCB*"}, {0, "********"}, {0, "*NOSUCH*"}}},
      {"*REMARK* lines and blank lines never reach a section",
       "*PCB*\n*REMARK* a note\n   \t \nUNITS 0\n",
       {{6, "*PCB*"}, {0, "UNITS 0"}}},
      {"line ends and trailing blanks are trimmed, leading blanks kept",
       "*PCB*\r\n  UNITS 0  \r\n",
       {{6, "*PCB*"}, {0, "  UNITS 0"}}},
      {"a long line is one line, whole",
       "*PCB*\n" + std::string(300, 'x') + "\n",
       {{6, "*PCB*"}, {0, std::string(300, 'x')}}},
  };
  for (const auto &c : cases) {
    pads::ResetReader(41479);
    EXPECT_EQ(readAll(c.text), c.lines) << c.name;
  }
}

// The last case expects a sum that starts at 1 and covers E9 and "a" only, the closing E9 being
// trimmed like a blank. Its literal is split because the hex escape would otherwise take the "a"
// as one more digit.
TEST_F(Reader, ChecksumSumsEveryNonEmptyLineTrimmedAtItsEnd) {
  struct Case {
    const char *name;
    std::string text;
    int16_t checksum;
  } cases[] = {
      {"one line", "abc\n", 99},
      {"a second line", "abc\nabc\n", 101},
      {"blank lines and trailing blanks add nothing", "abc  \r\n\n   \nabc\t\n", 101},
      {"a dropped *REMARK* line is summed", "abc\n*REMARK*\n",
       int16_t(tr::ChecksumAdd(99, "*REMARK*"))},
      {"bytes of 128 and above: negative inside a line, trimmed at its end",
       "\xE9"
       "a\xE9\n",
       int16_t(tr::ChecksumAdd(1, "\xE9"
                                  "a"))},
  };
  for (const auto &c : cases) {
    // The sum runs on from line to line (99 after one "abc", 101 after two), so each case needs a
    // fresh start.
    pads::ResetReader(41479);
    readAll(c.text);
    EXPECT_EQ(pads::Checksum(), c.checksum) << c.name;
  }
}

TEST_F(Reader, TheEndOfTheFileIsSaidOnceAndReadsAsNothing) {
  readAll("*PCB*\n");
  EXPECT_EQ(frame::StatusText(0), LangStr(41479));
  frame::ResetStatus();
  EXPECT_EQ(pads::LineIn(), 0);
  EXPECT_EQ(frame::StatusText(0), "");
}

TEST_F(Reader, ErrorsAndWarningsTakeTwoStatusLinesEachAndAreCountedApart) {
  testing::internal::CaptureStderr();
  readAll("*PCB*\nUNITS 0\n");
  pads::LogLineError("first %d", 1);
  pads::LogLineWarning("second");
  testing::internal::GetCapturedStderr();
  const pads::Reader &r = pads::TheReader();
  EXPECT_EQ(r.errorCount, 1);
  EXPECT_EQ(r.warningCount, 1);
  EXPECT_EQ(frame::StatusText(16), "first 1");
  EXPECT_EQ(frame::StatusText(17), "Line #2 --> UNITS 0");
  EXPECT_EQ(frame::StatusText(18), "second");
  EXPECT_EQ(frame::StatusText(19), "Line #2 --> UNITS 0");
}

// Only the first word counts, so the hyphen in "x-y" is ignored; a word without a hyphen comes
// back whole.
TEST(UnitsWord, IsWhatFollowsTheLastHyphenOfTheFirstWord) {
  struct Case {
    const char *line, *word;
  } cases[] = {
      {"!PADS-POWERPCB-V3.0-BASIC! DESIGN DATABASE", "BASIC!"},
      {"*PADS-PCB*", "PCB*"},
      {"*PADS2000-MILS* x-y", "MILS*"},
      {"*PADS", "*PADS"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(pads::UnitsWord(c.line), c.word) << c.line;
}

} // namespace
