// The sheet reader: tokens, their kinds and lines, the push-back slot, and
// the end of a sheet met once per sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewlogic/viewlogic_fixture.h"
#include "translators/viewlogic/vl_reader.h"

namespace {

using viewlogic::VlGetToken;
using viewlogic::VlTok;

// Feeds small sheets to the reader and looks at the single current token it keeps. A test opens a
// sheet, moves on with VlGetToken, reads the result through VlTok and closes the sheet before it
// opens another. The reader's state belongs to the process and not to the fixture, so it is reset
// around each test.
class Reader : public vltest::Run {
protected:
  void SetUp() override {
    vltest::Run::SetUp();
    viewlogic::VlReset();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: first the reader, then the run it works in.
    viewlogic::VlReset();
    vltest::Run::TearDown();
  }
  // Each call writes the same s.1, so a sheet must be closed before the next one replaces it.
  void open(const std::string &text) {
    testutil::writeFile(dir / "s.1", text);
    ASSERT_EQ(viewlogic::VlOpen((dir / "s.1").c_str()), 1);
  }
  // Every token up to the end as "text/kind/value@line".
  std::vector<std::string> tokens() {
    // The end token stops the loop and is not listed.
    std::vector<std::string> all;
    for (VlGetToken(viewlogic::kTokAny); VlTok().kind != viewlogic::kTokEnd;
         VlGetToken(viewlogic::kTokAny))
      all.push_back(VlTok().text + "/" + std::to_string(VlTok().kind) + "/" +
                    std::to_string(VlTok().value) + "@" + std::to_string(VlTok().line));
    return all;
  }
};

TEST_F(Reader, TokensTheirKindsAndLines) {
  struct Case {
    const char *name, *text;
    // Kind 4 covers digits alone and the empty field, kind 2 the rest, such as "-5". A number
    // keeps its spelling: "007" has the value 7.
    std::vector<std::string> tokens;
  } cases[] = {
      {"commas separate and are consumed",
       "API,0,1,3\n",
       {"API/2/0@0", "0/4/0@0", "1/4/1@0", "3/4/3@0"}},
      {"an empty field is an empty number", "A,,B\n", {"A/2/0@0", "/4/0@0", "B/2/0@0"}},
      {"digits alone are a number", "12a -5 007\n", {"12a/2/0@0", "-5/2/0@0", "007/4/7@0"}},
      {"a lone = is passed over", "REFDES = U1\n", {"REFDES/2/0@0", "U1/2/0@0"}},
      {"a token right before the line end stays on its line",
       "I A B\nC\n",
       {"I/2/0@0", "A/2/0@0", "B/2/0@0", "C/2/0@1"}},
      {"backquotes and tabs end tokens",
       "U1`x\tY\r\nZ",
       {"U1/2/0@0", "x/2/0@0", "Y/2/0@0", "Z/2/0@1"}},
      {"a number past 32 bits is held at its largest",
       "99999999999\n",
       {"99999999999/4/2147483647@0"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    open(c.text);
    EXPECT_EQ(tokens(), c.tokens);
    viewlogic::VlClose();
  }
}

TEST_F(Reader, ALongTokenIsCutAndSaidOnce) {
  open(std::string(100, 'A') + " B\n");
  VlGetToken(viewlogic::kTokAny);
  EXPECT_EQ(VlTok().text, std::string(80, 'A'));
  VlGetToken(viewlogic::kTokAny);
  EXPECT_EQ(VlTok().text, "B");
  const std::string log = this->log();
  // First and last place are equal when the words occur once, but also when they are missing,
  // hence the next check.
  EXPECT_EQ(log.find("longer than 80"), log.rfind("longer than 80")) << log;
  EXPECT_NE(log.find("longer than 80"), std::string::npos) << log;
  viewlogic::VlClose();
}

TEST_F(Reader, OneTokenIsPushedBackTheLastOne) {
  open("A B C\n");
  VlGetToken(viewlogic::kTokAny);
  VlGetToken(viewlogic::kTokAny);
  viewlogic::VlUngetToken();
  // The slot holds one token, so the second call does not step back to A.
  viewlogic::VlUngetToken();
  VlGetToken(viewlogic::kTokAny);
  EXPECT_EQ(VlTok().text, "B");
  VlGetToken(viewlogic::kTokAny);
  EXPECT_EQ(VlTok().text, "C");
  viewlogic::VlClose();
}

TEST_F(Reader, TheEndOfOneSheetIsNotTheEndOfTheNext) {
  open("A\n");
  // Called only to read to the end.
  tokens();
  EXPECT_TRUE(viewlogic::VlAtEnd());
  viewlogic::VlClose();
  open("B\n");
  EXPECT_FALSE(viewlogic::VlAtEnd());
  viewlogic::VlClose();
}

TEST_F(Reader, ATokenOfAnotherKindIsSaidAndKept) {
  open("U1 X\n");
  VlGetToken(viewlogic::kTokNumber);
  EXPECT_EQ(VlTok().text, "U1");
  EXPECT_NE(log().find("A token of a kind not expected here"), std::string::npos);
  EXPECT_NE(log().find("in line 0"), std::string::npos) << "the first line is line 0";
  viewlogic::VlClose();
}

TEST_F(Reader, ClosingWithoutASheetIsFatal) {
  // catchFatal returns the error, so the test process lives on.
  EXPECT_EQ(testutil::catchFatal([] { viewlogic::VlClose(); }).code, 20201);
}

} // namespace
