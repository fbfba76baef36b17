// The VKX lexer by example: what each piece of text reads as, which
// warnings it gives, and which inputs end the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interchange/vkx_fixture.h"
#include "tests/testutil.h"
#include "translators/interchange/vkx_lexer.h"

namespace {

using namespace xchg;
using vkxtest::Describe;
using vkxtest::LexOver;
using vkxtest::WarningOf;

// Each test lays a text under the lexer with LexOver, steps through it with LexNext, and checks
// the shared current token Lex, mostly as the one-line text that Describe makes of it. LexBool and
// LexSkip move on by themselves, while LexRange only looks, so the number of LexNext calls between
// checks matters. Warnings gather in the status lines until they are reset, and fatal errors are
// caught as exceptions or, in one test, seen as the exit of a child process.
class VkxLexer : public ::testing::Test {
protected:
  void SetUp() override { vkxtest::StartCatalogue(); }
};

const std::string k200(200, 'a');

TEST_F(VkxLexer, TokensFromATable) {
  struct Case {
    const char *name;
    std::string text;
    // One Describe text for each token: its kind, its text, then for keywords and numbers a value.
    // Text and value can differ, as in "INT 1-2 1".
    std::vector<std::string> tokens;
    std::vector<uint16_t> warnings;
  };
  // In "numbers", 1-2 is one integer token with the value 1, -0.75 is a real whose integer value
  // is cut to 0, and .5 does not start a number: the point becomes a word with warning 43259 and 5
  // an integer. A parenthesis before a number is part of the COORD token, which carries the first
  // half, so the second half follows as a plain INT.
  const std::vector<Case> cases = {
      {"keywords ignore case", "(Min (MIN (min", {"KEY MIN 251", "KEY MIN 251", "KEY MIN 251"}, {}},
      {"a coordinate", "(1200 3400)", {"COORD 1200 1200", "INT 3400 3400", "CLOSE )"}, {}},
      {"an unset first half", "(***** 20)", {"STARS ***** 0", "INT 20 20", "CLOSE )"}, {}},
      {"an unset second half", "(20 *****)", {"COORD 20 20", "WORD *****", "CLOSE )"}, {}},
      {"blanks and comments after a parenthesis",
       "(  ! note\n  Grid 5)",
       {"KEY GRID 32", "INT 5 5", "CLOSE )"},
       {}},
      {"a comment runs to its line end", "5 ! (Grid 6) \"x\n7", {"INT 5 5", "INT 7 7"}, {}},
      {"words are upper-cased and end at other characters",
       "abc_d x-1",
       {"WORD ABC", "WORD _", "WORD D", "WORD X", "INT -1 -1"},
       {43259}},
      {"a quoted string keeps its case", "\"On Top\" \"\"", {"WORD On Top", "WORD "}, {}},
      {"doubled quotes are one quote", "\"a\"\"b\" \"\"\"\"", {"WORD a\"b", "WORD \""}, {}},
      {"a quoted string ends at its line end", "\"abc\ndef", {"WORD abc", "WORD DEF"}, {43253}},
      {"a quoted keyword keeps its case and is unknown",
       "(\"min\" 1)",
       {"KEY min 214", "INT 1 1"},
       {43211}},
      {"numbers",
       "-5 1-2 2.5 -0.75 .5",
       {"INT -5 -5", "INT 1-2 1", "REAL 2.5 2", "REAL -0.75 0", "WORD .", "INT 5 5"},
       {43259}},
      {"integers are held at the 32-bit limits",
       "99999999999 -99999999999 2147483647",
       {"INT 99999999999 2147483647", "INT -99999999999 -2147483648", "INT 2147483647 2147483647"},
       {}},
      {"an unknown keyword is reported once",
       "(Spline 1) (SPLINE 2) (Grid 3)",
       {"KEY SPLINE 214", "INT 1 1", "CLOSE )", "KEY SPLINE 214", "INT 2 2", "CLOSE )",
        "KEY GRID 32"},
       {43211}},
      {"bytes above 127 outside strings are skipped",
       "\xe9x \"\xe9t\xe9\"",
       {"WORD X", "WORD \xe9t\xe9"},
       {43251}},
      {"a quoted string of 201 characters keeps 200",
       "\"" + k200 + "bc\" 7",
       {"WORD " + k200, "INT 7 7"},
       {43254}},
      {"a word of 201 characters keeps 200",
       k200 + "BC 7",
       {"WORD " + std::string(200, 'A'), "INT 7 7"},
       {43255}},
      {"a number of 201 digits keeps 200",
       std::string(201, '1') + ".5 7",
       {"INT " + std::string(200, '1') + " 2147483647", "INT 7 7"},
       {43258}},
      {"carriage returns are line ends",
       "(Grid\r\n4)\r\n",
       {"KEY GRID 32", "INT 4 4", "CLOSE )"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LexOver lex(c.text);
    std::vector<std::string> got;
    // Only as many tokens are read as the case lists. One more call at the end of the text would
    // be fatal.
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      LexNext();
      got.push_back(Describe(Lex));
    }
    EXPECT_EQ(got, c.tokens);
    std::vector<std::string> want;
    for (uint16_t id : c.warnings)
      want.push_back(WarningOf(id));
    // The whole list is compared, so a warning the case does not name fails it too.
    EXPECT_EQ(vkxtest::Warnings(), want);
  }
}

TEST_F(VkxLexer, ANumberLongerThanTheTokenIsCutNotGarbled) {
  // 201 digits with the point beyond the 200 kept: the number reads as the
  // integer of its first 200 digits (held at the limit), not as a number
  // spliced from two parts.
  LexOver lex(std::string(150, '0') + std::string(50, '2') + "9.5 8");
  LexNext();
  EXPECT_EQ(Lex.kind, LEX_INT);
  EXPECT_EQ(std::string(Lex.string), std::string(150, '0') + std::string(50, '2'));
  // The 8 comes straight after, so the cut-off "9.5" was dropped whole and not left as a token.
  LexNext();
  EXPECT_EQ(Lex.value, 8);
}

TEST_F(VkxLexer, WarningsSayWhereTheyArose) {
  LexOver lex("(VKX\n(Begin\n(Net 1 (L 2 (3 #");
  for (int i = 0; i < 8; ++i)
    LexNext();
  ASSERT_EQ(Describe(Lex), "WORD #");
  EXPECT_EQ(frame::StatusText(22), WarningOf(43259));
  EXPECT_EQ(frame::StatusText(23), "  In NET/L/COORD near # on line 2");
  EXPECT_EQ(LexDepth(), 5);
  EXPECT_EQ(std::string(LexPath(2)), "BEGIN");
}

TEST_F(VkxLexer, RangeAndBooleans) {
  LexOver lex("5 x 12 (On) 0 1 2 yes N \"on\" Maybe )");
  LexNext();
  EXPECT_EQ(LexRange(1, 10), 1);
  EXPECT_EQ(LexRange(6, 10), 0) << "out of range";
  EXPECT_EQ(Lex.value, 5) << "a range check never consumes";
  LexNext();
  // Drops whatever the range checks above reported, so that the list below holds only the warning
  // for x.
  frame::ResetStatus();
  EXPECT_EQ(LexRange(1, 10), 0) << "not an integer";
  EXPECT_EQ(vkxtest::Warnings(), std::vector<std::string>{WarningOf(43001)});
  LexNext();
  LexNext(); // (On: a keyword, not a value
  EXPECT_EQ(LexBool(), 1);
  EXPECT_EQ(Lex.kind, LEX_KEY) << "a token that is no value stays";
  LexNext(); // )
  LexNext();
  struct Case {
    int result;
    bool warned;
  };
  // The values in order are 0, 1, 2, yes, N, "on" and Maybe. The quoted on keeps its lower case
  // and is not recognised, so like 2 and Maybe it counts as true with a warning.
  const Case bools[] = {{0, false}, {1, false}, {1, true}, {1, false},
                        {0, false}, {1, true},  {1, true}};
  for (const Case &c : bools) {
    frame::ResetStatus();
    std::string was = Describe(Lex);
    SCOPED_TRACE(was);
    EXPECT_EQ(LexBool(), c.result);
    EXPECT_EQ(!vkxtest::Warnings().empty(), c.warned);
    // Neighbouring values differ in their text, so a changed description proves that the lexer
    // moved on.
    EXPECT_NE(Describe(Lex), was) << "a value is consumed";
  }
  EXPECT_EQ(Lex.kind, LEX_CLOSE);
  EXPECT_EQ(LexBool(), 1) << "a keyword alone is true";
  EXPECT_EQ(Lex.kind, LEX_CLOSE);
}

TEST_F(VkxLexer, SkipLeavesTheTokenAfterTheElement) {
  LexOver lex("(Net 1 (L 2 On) (3 4) (***** 5) \"x)\") (Text 2) 9");
  LexNext(); // (Net
  LexNext(); // 1
  // The skip starts inside Net, passes the nested elements and Net's own closing parenthesis, then
  // reads one token more. The parenthesis inside the string "x)" must not count as the end.
  LexSkip();
  EXPECT_EQ(Describe(Lex), "KEY TEXT 201");
  EXPECT_EQ(LexDepth(), 1);
  LexNext();
  LexNext(); // )
  LexSkip(); // on a closing parenthesis: one token on
  EXPECT_EQ(LexDepth(), 0);
}

TEST_F(VkxLexer, EndOfFileRightAfterTheLastParenthesisIsAccepted) {
  LexOver lex("(VKX (Begin (End)");
  // Four calls read (VKX, (Begin, (End and the closing parenthesis. Two levels are still open, but
  // the end of the file is an error only when a fifth token is asked for.
  for (int i = 0; i < 4; ++i)
    LexNext();
  EXPECT_EQ(Lex.kind, LEX_CLOSE);
}

TEST_F(VkxLexer, HashAndKeywordTable) {
  // By the rule: h = 'A' * 310 = 20150; then h = 'B' + 9h in 16 bits:
  // 181416 mod 65536 = 50344, a negative 16-bit value -15192, negated.
  EXPECT_EQ(LexHash("A"), 20150 % 1031);
  // The two remainders are 561 for A and 758 for AB.
  EXPECT_EQ(LexHash("AB"), (15192) % 1031);
  LexOver lex("");
  EXPECT_EQ(LexLookup("VKX"), KEY_VKX);
  EXPECT_EQ(LexLookup("PREFERREDTHERMALRELIEF"), 135);
  EXPECT_EQ(LexLookup("ORIGINPIN"), 250);
  EXPECT_EQ(LexLookup("MIN"), 251);
  // The lookup is exact and knows upper case only. The lexer raises plain words to upper case
  // first but leaves quoted ones alone, which is why a quoted "min" after a parenthesis is an
  // unknown keyword.
  EXPECT_EQ(LexLookup("min"), -1);
}

TEST_F(VkxLexer, FatalInputsEndTheRun) {
  LexSetFatalRoutine(&kv::ThrowingFatalSink);
  struct Case {
    const char *name;
    const char *text;
    // How many times LexNext is called at most. Parentheses that follow each other are taken in by
    // one call, so nine levels make one COORD token and nine closing ones, 10 in all, while the
    // tenth level already fails the first call.
    int tokens;
    bool fatal;
  };
  const Case cases[] = {
      {"nine levels are read", "(((((((((1)))))))))", 10, false},
      {"ten levels are fatal", "((((((((((1))))))))))", 1, true},
      {"the end of the file where a token is wanted", "(VKX (Begin (End)", 5, true},
      {"the end of the file after a comment", "1 ! end", 2, true},
      {"the end of the file inside a string", "\"abc", 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LexOver lex(c.text);
    // Stays 0 when all calls return, which is what the case that is not fatal expects.
    int32_t code = 0;
    try {
      for (int i = 0; i < c.tokens; ++i)
        LexNext();
    } catch (const kv::FatalException &e) {
      code = e.code;
    }
    EXPECT_EQ(code, c.fatal ? 43299 : 0);
  }
  // The routine is shared by the whole process, so it is taken out again before other tests run.
  LexSetFatalRoutine(nullptr);
}

void readPastTheEnd() {
  vkxtest::TempFile f("(End)");
  LangInit(KORVEL_BIN_DIR "/korvel.ctl");
  LexOpen(f.path.c_str());
  // The loop has no exit of its own: after the two tokens of "(End)" the third call must end the
  // process.
  for (;;)
    LexNext();
}

TEST_F(VkxLexer, TheFatalErrorEndsTheProgram) {
  // In this style the child process starts the test program afresh instead of going on from a fork
  // of the running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against the child's standard error, where code 43299 appears split as
  // 0043 and 299.
  EXPECT_EXIT(readPastTheEnd(), ::testing::ExitedWithCode(6), "0043.299");
}

TEST_F(VkxLexer, CloseWithoutAFileIsFatal) {
  testutil::SinkGuard sink;
  LexOpen(nullptr);
  kv::FatalException e = testutil::catchFatal([] { LexClose(); });
  EXPECT_EQ(e.code, 43220);
}

} // namespace
