// The back-annotator's echoing reader: numbers scaled as the version says,
// blocks copied as they came (comments and trailing blanks included), and
// the output attribute state kept in step with what the copy received.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "boarddb/services/lang.h"
#include "tests/testutil.h"
#include "translators/common/text_source.h"
#include "translators/pdif/pdif_echo.h"

namespace {

using namespace pdifback;

// Drives the back-annotator's echoing reader over short texts and compares what it writes to a
// temporary output file. The open helper connects source and output, sets the version and scale,
// and reads the first line; a test then takes tokens or blocks and looks at the result through
// written(). The shared TheEcho() object holds the settings, the copy switch and the attributes
// the output is known to hold.
class EchoReader : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void open(const std::string &text, int version, int32_t userDiv) {
    testutil::writeFile(dir / "in.pdf", text);
    ASSERT_TRUE(tr::OpenSource(src, (dir / "in.pdf").c_str()));
    out = std::tmpfile();
    EchoStart(src, out);
    TheEcho().version = version;
    TheEcho().userDiv = userDiv;
    // Version and userDiv are in place before the first line is read, so its numbers are scaled by
    // them.
    readNextLineEcho();
  }
  // The stream has to be flushed and rewound between writing and reading. Carriage returns are
  // dropped so that expected texts can use plain line feeds.
  std::string written() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    for (int c; (c = std::fgetc(out)) != EOF;)
      if (c != '\r') s += char(c);
    return s;
  }
  void TearDown() override {
    tr::CloseSource(src);
    if (out) std::fclose(out);
  }
  testutil::TempDir dir;
  // Declared after dir because it needs its path; it is also destroyed first, so the current
  // folder is restored before the temporary one goes.
  testutil::ChdirGuard cwd{dir.path};
  tr::TextSource src;
  FILE *out = nullptr;
};

TEST_F(EchoReader, NumbersAreScaledByTheVersion) {
  struct Case {
    const char *name, *token;
    int version;
    int32_t userDiv, value;
  } cases[] = {
      {"version 8 keeps hundredths", "12.5", 8, 60, 750},
      {"version 5 drops the fraction", "12.5", 5, 60, 720},
      {"a negative fraction", "-0.05", 8, 100, -5},
      {"a third decimal is ignored", "1.239", 6, 100, 123},
      {"digits far beyond the range stop at it", "99999999999999999999", 6, 6000, INT32_MAX / 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    open(std::string(c.token) + " }\n", c.version, c.userDiv);
    EXPECT_EQ(Lextoken(), c.value);
    // Closes this case's files by hand. Clearing out afterwards keeps the fixture's own TearDown
    // from closing the last stream twice.
    TearDown();
    out = nullptr;
  }
}

TEST_F(EchoReader, ACopiedBlockComesOutAsItWentIn) {
  const std::string block = "{X [LY \"TOP\"] [WD 8]  % a comment\n"
                            "   {L 0 0 10 10}   \n"
                            "   [TS 12\n"
                            "   ] {T \"a \\\"q\\\" }\" 1 2}}\n";
  // The extra brace on the next line must stay out of the copy, which ends with the block's own
  // line.
  open(block + "}\n", 6, 100);
  // Switched on before the keyword is looked for, so that the opening "{X" is echoed too.
  TheEcho().copy = true;
  ASSERT_EQ(FindKeyword("X"), 1);
  CopyBlock();
  EXPECT_EQ(written(), block);
  // What was copied is what the output holds now.
  EXPECT_EQ(TheEcho().output.ly, "TOP");
  EXPECT_EQ(TheEcho().output.wd, 800);
  EXPECT_EQ(TheEcho().output.ts, 1200);
}

// The source state is COMP with width 10, while the output is told only of SOLDER. Both therefore
// differ and are written again; the width is stored as 10 * 60 = 600.
TEST_F(EchoReader, SyncRestatesOnlyWhatTheOutputLacks) {
  open("[LY COMP] [WD 10] {N}\n}\n", 5, 60);
  ASSERT_EQ(FindKeyword("N"), 1); // read without copying: the source state only
  EmitLayer("SOLDER");
  SyncAttributes();
  EXPECT_EQ(written(), "[Ly \"SOLDER\"]\n[Ly \"COMP\"] [Wd 10]\n");
  EXPECT_EQ(TheEcho().output.ly, "COMP");
  EXPECT_EQ(TheEcho().output.wd, 600);
}

// No file is opened here, so out stays null and TearDown skips closing it.
TEST_F(EchoReader, NamesAndTextsAreEscaped) {
  struct Case {
    const char *name, *text, *token;
  } cases[] = {
      {"a plain word stays bare", "VCC", "VCC"},
      {"a blank needs quotes", "sig a", "\"sig a\""},
      {"lower case would be upper-cased bare", "clk", "\"clk\""},
      {"quotes and backslashes are escaped", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"an empty name is quoted", "", "\"\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NameToken(c.text), c.token) << c.name;
}

} // namespace
