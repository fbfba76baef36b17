// The output primitives: the exact text they write, and that the lexer
// reads every value back as it was written.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/interchange/emit.h"
#include "tests/interchange/vkx_fixture.h"
#include "translators/interchange/vkx_lexer.h"

namespace {

using namespace xchg;

// Values go through the emitter to a file, and the tests compare its bytes with expected text or
// feed them to the lexer and compare the tokens. The emitter has one current output and the lexer
// one current token, Lex, both shared by all calls. So an output must be closed before its text is
// read, and LexNext must run before Lex is looked at. The round trips also expect an empty warning
// list, since a value can read back right and still have drawn a complaint.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh output file of the test's own.
struct EmitTo {
  vkxtest::TempFile file{""};
  EmitTo() { EXPECT_EQ(EmitOpenFile(file.path.c_str(), 2), 1); }
  // Nothing closes the output if a test forgets this call, and the text reaches the file's own
  // path only at the close. The file is read in binary so that the \r\n line ends can be compared.
  std::string close() {
    EXPECT_EQ(EmitCloseFile(), 1);
    return readAll(file.path);
  }
};

class VkxEmit : public ::testing::Test {
protected:
  void SetUp() override { vkxtest::StartCatalogue(); }
};

// EmitClose(1) ends the line after the parenthesis, EmitClose(0) does not. A blank goes before
// each item except right after a bare parenthesis, as in "(***** 20)", and the blank already in
// "via " is not doubled. VKX and Net are never closed here, and the emitter adds no parentheses of
// its own.
TEST_F(VkxEmit, WritesTokensWithTheBlanksTheReaderNeeds) {
  EmitTo out;
  EmitOpen("VKX");
  EmitEOL();
  EmitOpen("Version");
  EmitLong(5004);
  EmitClose(1);
  EmitOpen("Net");
  EmitLong(3);
  EmitOpen("N");
  EmitQuote("say \"hi\"");
  EmitClose(0);
  EmitOpen("Enabled");
  EmitBool(0);
  EmitClose(0);
  EmitCoord(-5, 7);
  EmitOpen("");
  EmitStr("*****");
  EmitLong(20);
  EmitClose(0);
  EmitOpen("via ");
  EmitOpen("L");
  EmitLong(1);
  EmitClose(0);
  EmitClose(1);
  EmitOpen("InchFactor");
  EmitReal(0.001);
  EmitStr("x");
  EmitClose(1);
  EXPECT_EQ(out.close(),
            "(VKX\r\n"
            "(Version 5004)\r\n"
            "(Net 3 (N \"say \"\"hi\"\"\") (Enabled Off) (-5 7) (***** 20) (via (L 1))\r\n"
            "(InchFactor 0.001 x)\r\n");
}

TEST_F(VkxEmit, EveryValueReadsBackExactly) {
  const std::vector<int32_t> longs = {0, 1, -1, 2147483647, -2147483647 - 1, 5004};
  // 5.0 must come back as LEX_REAL, so it has to be written with a decimal point. -0.0 equals 0.0
  // in the comparison, so its sign is not checked.
  const std::vector<double> reals = {0.0,
                                     5.0,
                                     0.1,
                                     1.0 / 3.0,
                                     -2.5e-7,
                                     1e-5,
                                     1e20,
                                     1e150,
                                     -1e197,
                                     123456.789,
                                     0.00003937007874015748,
                                     1e-180,
                                     DBL_EPSILON,
                                     -0.0};
  // The last text is as long as the longest string the lexer keeps, 200 characters.
  const std::vector<std::string> quotes = {
      "", "a", "\"", "two \"\" quotes", "!not a comment", "(paren)", std::string(200, 'q')};
  EmitTo out;
  for (int32_t v : longs)
    EmitLong(v);
  for (double v : reals)
    EmitReal(v);
  for (const std::string &q : quotes)
    EmitQuote(q.c_str());
  EmitBool(1);
  EmitBool(0);
  EmitBool(-3);
  EmitCoord(-2147483647 - 1, 2147483647);
  EmitEOL();
  std::string text = out.close();
  // The cut at the first quotation mark leaves only the integers and reals. The quoted texts hold
  // the letter e themselves and would fail the exponent check.
  const std::string numbers = text.substr(0, text.find('"'));
  EXPECT_EQ(numbers.find_first_of("eE"), std::string::npos) << "no exponent: " << numbers;

  vkxtest::LexOver lex(text);
  for (int32_t v : longs) {
    LexNext();
    EXPECT_EQ(Lex.kind, LEX_INT);
    EXPECT_EQ(Lex.value, v);
  }
  for (double v : reals) {
    LexNext();
    EXPECT_EQ(Lex.kind, LEX_REAL) << Lex.string;
    EXPECT_EQ(Lex.real, v) << Lex.string;
  }
  for (const std::string &q : quotes) {
    LexNext();
    EXPECT_EQ(Lex.kind, LEX_WORD);
    EXPECT_EQ(std::string(Lex.string), q);
  }
  LexNext();
  // LexBool moves past each value it reads, so the three calls need no LexNext between them, and
  // the last leaves Lex on the coordinate. -3 reads back as 1: any nonzero value is written as
  // true.
  EXPECT_EQ(LexBool(), 1);
  EXPECT_EQ(LexBool(), 0);
  EXPECT_EQ(LexBool(), 1);
  EXPECT_EQ(Lex.kind, LEX_COORD);
  EXPECT_EQ(Lex.value, -2147483647 - 1);
  LexNext();
  EXPECT_EQ(Lex.value, 2147483647);
  EXPECT_TRUE(vkxtest::Warnings().empty());
}

TEST_F(VkxEmit, AQuotedTextNeverBreaksTheFile) {
  EmitTo out;
  // Each control character becomes one blank, so \r\n gives two. A raw line end would end the
  // string early in the lexer.
  EmitQuote("two\nlines\r\nand\x1a end");
  EmitLong(7);
  EmitEOL();
  vkxtest::LexOver lex(out.close());
  LexNext();
  EXPECT_EQ(std::string(Lex.string), "two lines  and  end");
  LexNext();
  EXPECT_EQ(Lex.value, 7) << "what follows the text is still read";
  EXPECT_TRUE(vkxtest::Warnings().empty());
}

TEST_F(VkxEmit, RealsBeyondTheReadersDigitsStayReadable) {
  struct Case {
    const char *name;
    double value;
    int sign; // of the value read back
  };
  const Case cases[] = {
      {"huge", 1e300, 1},
      {"huge and negative", -DBL_MAX, -1},
      {"infinite", std::numeric_limits<double>::infinity(), 1},
      {"tiny", 1e-250, 1},
      {"tiny and negative", -DBL_MIN, -1},
      {"tiny with many digits", 1.2345678901234567e-190, 1},
      {"not a number", std::nan(""), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char text[256];
    kv::RealText(c.value, text, sizeof text);
    // The lexer keeps 200 characters of a number. A longer text could lose its decimal point and
    // read back as an integer.
    EXPECT_LE(std::strlen(text), 200u);
    // The letters i and n catch "inf" and "nan", which the lexer would read as words.
    EXPECT_EQ(std::strpbrk(text, "eEin"), nullptr) << text;
    vkxtest::LexOver lex(std::string(text) + " ");
    LexNext();
    EXPECT_EQ(Lex.kind, LEX_REAL) << text;
    EXPECT_EQ(Lex.real > 0 ? 1 : Lex.real < 0 ? -1 : 0, c.sign) << text;
    EXPECT_TRUE(vkxtest::Warnings().empty());
  }
}

TEST_F(VkxEmit, OneOutputAtATimeAndNoPartialFile) {
  EXPECT_EQ(EmitCloseFile(), 0) << "nothing open";
  EXPECT_EQ(EmitOpenFile("/nonexistent-folder/x.vkx", 2), 0);
  vkxtest::TempFile old("old text");
  ASSERT_EQ(EmitOpenFile(old.path.c_str(), 2), 1);
  // The refused second open must leave the first output as it was: the text emitted next still
  // arrives in the file at the close.
  EXPECT_EQ(EmitOpenFile(old.path.c_str(), 2), 0) << "a second output while one is open";
  EmitOpen("VKX");
  EXPECT_EQ(readAll(old.path), "old text") << "the target changes only at the close";
  EXPECT_EQ(EmitCloseFile(), 1);
  EXPECT_EQ(readAll(old.path), "(VKX");
}

} // namespace
