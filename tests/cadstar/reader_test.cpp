// The CadStar line reader: its lines, its running checksum over every byte
// a text-mode read gives, and its number fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "tests/testutil.h"
#include "translators/cadstar/cdi_reader.h"

namespace {

using namespace cadstar;

// Writes bytes to a file in a temporary folder and reads them back through the reader that
// TheReader gives, whose state outlasts a single test.
class CadstarReader : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  // Opens bytes as a CadStar file, with the checksum started afresh.
  void open(const std::string &bytes) {
    testutil::writeFile(dir / "f.cdi", bytes);
    // The sum starts from 1, the value the worked sums in the checksum cases begin with.
    TheReader().own.checksum = 1;
    TheReader().errors = 0;
    ASSERT_TRUE(OpenCadstarFile((dir / "f.cdi").c_str()));
  }
  // Every line nextLine gives, then closes the file.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    while (nextLine()) {
      out.push_back(Current());
      // Marks the line as taken; a line left pending is given again to the next reader.
      TheReader().pending = false;
    }
    CloseCadstarFile();
    return out;
  }
  // Declared before cwd, which is initialised from its path and is destroyed first.
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
};

TEST_F(CadstarReader, ChecksumSumsEveryByteAsRead) {
  // A byte 0x80 counts as -128, so the sum is 1 - 128 = -127, or 65409 in 16 bits. The Ctrl-Z text
  // is split into two literals because the hex escape would otherwise take B, C and D as further
  // digits.
  struct Case {
    const char *name;
    std::string bytes;
    uint16_t checksum;
  } cases[] = {
      {"A and B: (1 & 0x13) + 65 = 66, (66 & 0x13) + 66 = 68", "AB", 68},
      {"a byte above 127 is added as a negative number", "\x80", uint16_t(1 - 128)},
      {"the line feed is summed: (66 & 0x13) + 10", "A\n", 12},
      {"a carriage return before a line feed is unseen", "A\r\n", 12},
      {"Ctrl-Z ends the data",
       "A\n\x1a"
       "BCD\n",
       12},
  };
  for (const auto &c : cases) {
    open(c.bytes);
    // Called only to read the file to its end; the checksum is looked at after the close.
    lines();
    EXPECT_EQ(TheReader().src->checksum, c.checksum) << c.name;
  }
}

TEST_F(CadstarReader, LinesAreCutAtTheirBlanksAndAtOneHundredCharacters) {
  const std::string longLine(150, 'x');
  open("  .PCB\r\n" + longLine + "\r\nnext\r\nlast without a line feed");
  EXPECT_EQ(lines(), (std::vector<std::string>{".PCB", std::string(100, 'x'), "next",
                                               "last without a line feed"}));
  // The 50 characters cut from the long line are dropped and do not come back as a line of their
  // own, so the count stays at 4.
  EXPECT_EQ(TheReader().lineNumber, 4);
}

TEST_F(CadstarReader, DataLinesLoseTheirTrailingBlanksAndEmptyLinesAreSkipped) {
  // The tab and the byte 0x90 both count as trailing blanks.
  open("A \t\x90\n   \n\nB\n");
  std::vector<std::string> got;
  while (nextDataLine()) {
    got.push_back(Current());
    TheReader().pending = false;
  }
  CloseCadstarFile();
  EXPECT_EQ(got, (std::vector<std::string>{"A", "B"}));
}

TEST_F(CadstarReader, PendingLineIsLeftForTheNextReader) {
  open("x\n.COM\ny\n");
  // The search passes over x and stops at .COM, leaving that line pending.
  ASSERT_TRUE(findLineStart("."));
  EXPECT_STREQ(Current(), ".COM");
  ASSERT_TRUE(nextDataLine()); // still the pending line
  EXPECT_STREQ(Current(), ".COM");
  TheReader().pending = false;
  ASSERT_TRUE(nextDataLine());
  EXPECT_STREQ(Current(), "y");
  CloseCadstarFile();
}

TEST_F(CadstarReader, NumberFields) {
  struct Case {
    const char *text;
    bool decimal;
    int16_t value;
    // 1 for a number read, 0 for an empty field, -1 for a malformed one. A malformed field gives
    // back its whole text as the rest, and value may still hold what was read, as 7 for 7a.
    int16_t ok;
    const char *rest;
  } cases[] = {
      {"12,5", false, 12, 1, ",5"},   {"-7]", false, -7, 1, "]"}, {"7a", false, 7, -1, "7a"},
      {"  +3 x", false, 3, 1, " x"},  {"1.5", true, 1500, 1, ""}, {"-0.25", true, -250, 1, ""},
      {".5", true, 500, 1, ""},       {"2.", true, 2000, 1, ""},  {"1.2345", true, 0, -1, "1.2345"},
      {"1,5", true, 0, -1, "1,5"},    {"", true, 0, 0, ""},       {"32.767", true, 32767, 1, ""},
      {"32.768 y", true, 0, 1, " y"},
  };
  // Opening an empty file also sets the reader's error count to 0, which the check after the loop
  // relies on.
  open("");
  for (const auto &c : cases) {
    // Starting from 99 shows that both results are written even when the field is refused.
    int16_t value = 99, ok = 99;
    int32_t errors = 0;
    const char *rest =
        c.decimal ? ParseDec2Mils(c.text, value, ok, errors) : readInt(c.text, value, ok, errors);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
    // Empty and malformed fields raise the caller's count. 32.768 would be 32768, one more than 16
    // bits hold; it gives value 0 with ok 1 and is counted in the reader instead.
    EXPECT_EQ(errors, c.ok == 1 ? 0 : 1) << c.text;
  }
  // 32.768 is reported as a line error.
  EXPECT_EQ(TheReader().errors, 1);
  CloseCadstarFile();
}

TEST_F(CadstarReader, SectionNames) {
  for (const char *name : {"PCB", "ASS", "CON", "ROU", "RES", "DTX"})
    EXPECT_TRUE(isCadstarSection(name)) << name;
  // REM has three letters like the section names, so length alone does not decide.
  for (const char *name : {"NOTE", "REM", "PA", ""})
    EXPECT_FALSE(isCadstarSection(name)) << name;
}

} // namespace
