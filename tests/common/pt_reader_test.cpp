// The Protel and Tango line reader: trimming, the running checksum, line
// counting, pieces of long lines, the end of the file, bounded reports, and
// the Tango token reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "frame/status.h"
#include "tests/testutil.h"
#include "translators/common/pt_reader.h"

namespace {

constexpr tr::PtVariant kPlain = {.lineMessage = 0,
                                  .debugFormat = nullptr,
                                  .debugBeforeSkip = false,
                                  .reportSize = 200,
                                  .countErrors = true,
                                  .firstErrorLine = 15};

// The members' order matters: cwd is built from dir.path, so dir must come first, and the reverse
// order of destruction ends cwd while the folder is still there.
struct Reader {
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  tr::PtReader r;
  explicit Reader(const std::string &bytes) {
    testutil::writeFile(dir / "in.pcb", bytes);
    tr::PtReset(r, kPlain);
    EXPECT_TRUE(tr::PtOpen(r, (dir / "in.pcb").c_str()));
  }
  ~Reader() { tr::PtReset(r, kPlain); }
};

class PtReader : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override { frame::ResetStatus(); }
};

// The sum keeps some bits of the old value and adds the next character. "abc" from 1 goes (1 &
// 0x13) + 97 = 98, then 2 + 98 = 100, then 0 + 99 = 99.
TEST_F(PtReader, LinesAreTrimmedSummedAndCounted) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string rest; // the first line from the read position
    uint16_t checksum;
  } cases[] = {
      {"abc from the start value gives 99", "abc\n", "abc", 99},
      {"blanks and tabs only: empty, nothing summed", " \t \t\n", "", 1},
      {"high bytes at both ends go in trimming and in the sum",
       "\xC3\xA9"
       "abc\xFF\n",
       "abc", 99},
      {"leading blanks stay in the line, the read position passes them", "   abc  \r\n", "abc", 99},
  };
  for (const auto &c : cases) {
    Reader t(c.bytes);
    EXPECT_EQ(std::string(tr::PtRest(t.r)), c.rest) << c.name;
    EXPECT_EQ(tr::PtChecksum(t.r), c.checksum) << c.name;
    EXPECT_EQ(t.r.lineNumber, 1) << c.name;
  }
}

// The sum is not started again for each line: from 99, "abc" gives 3 + 97 = 100, 0 + 98 = 98, 2 +
// 99 = 101.
TEST_F(PtReader, ASecondLineSumsOnAndTheEndClosesTheFile) {
  Reader t("abc\nabc\n");
  ASSERT_TRUE(tr::ReadNextLine(t.r));
  EXPECT_EQ(tr::PtChecksum(t.r), 101);
  EXPECT_EQ(t.r.lineNumber, 2);
  EXPECT_FALSE(tr::ReadNextLine(t.r));
  EXPECT_TRUE(t.r.endOfInput);
  EXPECT_EQ(t.r.line, "abc") << "the last line is kept";
  EXPECT_EQ(t.r.src.file, nullptr);
  EXPECT_FALSE(tr::ReadNextLine(t.r)) << "no file open: nothing changes";
  EXPECT_EQ(t.r.lineNumber, 2);
}

// 600 characters come as 510 and 90. Each piece counts as a line, so "end", the second line of the
// file, has number 3.
TEST_F(PtReader, LongLinesComeInPiecesOf510) {
  Reader t(std::string(600, 'x') + "\nend\n");
  EXPECT_EQ(t.r.line.size(), 510u);
  ASSERT_TRUE(tr::ReadNextLine(t.r));
  EXPECT_EQ(t.r.line.size(), 90u);
  ASSERT_TRUE(tr::ReadNextLine(t.r));
  EXPECT_EQ(t.r.line, "end");
  EXPECT_EQ(t.r.lineNumber, 3);
}

// Reader is not used here because its constructor expects the open to succeed.
TEST_F(PtReader, AFileThatCannotBeOpenedLeavesNothingOpen) {
  tr::PtReader r;
  tr::PtReset(r, kPlain);
  EXPECT_FALSE(tr::PtOpen(r, "/nonexistent/none.pcb"));
  EXPECT_FALSE(tr::ReadNextLine(r));
  EXPECT_EQ(r.lineNumber, 0);
}

// The 505 characters stay under the piece size of 510, so the whole line is current. Both texts,
// 404 characters of message and the line behind its prefix, are longer than 199 and must be cut.
TEST_F(PtReader, ReportsGoToTwoStatusLinesBoundedByTheBuffer) {
  Reader t(std::string(505, 'y') + "\n");
  tr::LogLineError(t.r, "bad %s", std::string(400, 'z').c_str());
  EXPECT_EQ(t.r.errorCount, 1);
  // One report takes two status lines, so the next starts at 15 + 2.
  EXPECT_EQ(t.r.nextErrorLine, 17);
  EXPECT_EQ(frame::StatusText(15).size(), 199u) << "the report is cut to its buffer";
  const std::string second = frame::StatusText(16);
  EXPECT_EQ(second.size(), 199u);
  EXPECT_EQ(second.rfind("Line #1 --> yyy", 0), 0u) << second;
}

TEST_F(PtReader, TangoTokens) {
  struct Tok {
    int kind;
    std::string text;
    int32_t value;
  };
  // Each case lists the tokens of one line in order. The string token loses its outer quotes but
  // keeps the backslash, and a minus sign alone is a number token of value 0.
  struct Case {
    const char *name;
    std::string line;
    std::vector<Tok> tokens;
  } cases[] = {
      {"a backslash keeps the quote after it",
       "\"A\\\"B\" 12",
       {{tr::kTokString, "A\\\"B", 0}, {tr::kTokInt, "12", 12}}},
      {"names stop at the underscore",
       "MID_1",
       {{tr::kTokName, "MID", 0}, {tr::kTokChar, "_", 0}, {tr::kTokInt, "1", 1}}},
      {"signs",
       "- +7 -12",
       {{tr::kTokInt, "-", 0}, {tr::kTokInt, "+7", 7}, {tr::kTokInt, "-12", -12}}},
      {"the end of the line is an empty character", "", {{tr::kTokChar, "", 0}}},
  };
  for (const auto &c : cases) {
    Reader t(c.line + "\n");
    for (const auto &tok : c.tokens) {
      EXPECT_TRUE(tr::NextToken(t.r, tr::kTokAny, 10257)) << c.name;
      EXPECT_EQ(t.r.tokenKind, tok.kind) << c.name;
      EXPECT_EQ(t.r.tokenText, tok.text) << c.name;
      EXPECT_EQ(t.r.tokenInt, tok.value) << c.name;
    }
  }
}

// An empty line yields the empty character token, which is not the number asked for, so the call
// fails and counts one error.
TEST_F(PtReader, ATangoTokenOfAnotherKindIsReported) {
  Reader t("\n");
  EXPECT_FALSE(tr::NextToken(t.r, tr::kTokInt, 10257));
  EXPECT_EQ(t.r.tokenInt, 0);
  EXPECT_EQ(t.r.errorCount, 1);
}

} // namespace
