// The token reader in both dialects: where tokens end, what they hold, and
// how the reader reports what it cannot take.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/netlist/reader_state.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/plimo.h"

namespace {

using netlist::GetToken;
using netlist::Tok;

// Tests open a text with open() and then read it either whole through all(), which folds the
// tokens into one string to compare, or token by token where the text, the reports or the line
// count matter. Both work on the one current input and the one current token, so a new open()
// drops whatever was left of the text before.
class Tokens : public nltest::Run {
protected:
  // Opens text as the input under the dialect that reset chose.
  void open(void (*reset)(), const std::string &text) {
    // The reset comes before the open, because one test opens many texts in turn and the rules of
    // the dialect must be in force before the first character is looked at.
    reset();
    testutil::writeFile(dir / "in.net", text);
    // A failed ASSERT in a helper leaves only the helper: the test is marked as failed, but its
    // caller still goes on to read.
    ASSERT_EQ(netlist::NetlistOpen((dir / "in.net").c_str()), 1);
  }
  // Every token up to the end: P punctuation, N name, D number (its
  // value), E the end; separated by "|".
  std::string all(int mask = netlist::kTokAny) {
    std::string seen;
    // The bound turns a reader that does not reach the end into a readable mismatch, "... no end",
    // instead of a test that hangs.
    for (int i = 0; i < 100; ++i) {
      int kind = GetToken(mask);
      if (!seen.empty()) seen += "|";
      switch (kind) {
      case netlist::kTokPunct:
        seen += std::string("P") + Tok().text;
        break;
      case netlist::kTokName:
        seen += std::string("N") + Tok().text;
        break;
      case netlist::kTokNumber:
        // The value is shown and not the text, so leading zeros vanish ("0042" gives D42) and a
        // number too large for 32 bits shows what it was held at.
        seen += "D" + std::to_string(Tok().value);
        break;
      default:
        // Any kind other than the three above counts as the end and stops the walk, so nothing
        // after it is seen.
        seen += "E";
        return seen;
      }
    }
    return seen + "... no end";
  }
};

// The text is a std::string and not a plain literal so that it can hold a NUL; such cases give the
// length themselves. The expected tokens are in the form that all() builds.
struct Case {
  const char *name;
  std::string text;
  std::string tokens;
};

TEST_F(Tokens, FutureNetFieldsEndAtCommasLineEndsAndParentheses) {
  // The buffer cases place a field by the blanks before it, with the last byte of the 64 KB buffer
  // at offset 65535. After 65533 blanks, "ABCDEF" has A to C at 65533 to 65535 and D in the next
  // load, while after 65531 blanks "ABCD" ends at 65534 and its comma is the last byte. In
  // "(SIG,,N1" the first comma ends SIG and goes with it, and the second is a token of its own.
  // The literal after \x1a is split because C and D would be read as more hex digits.
  const Case cases[] = {
      {"a list head and a DATA entry", "(SYM,#1\nDATA,2,U1A\n", "P(|NSYM|N#1|NDATA|D2|NU1A|E"},
      {"empty fields read as commas", "(SIG,,N1", "P(|NSIG|P,|NN1|E"},
      {"a comma right after a parenthesis", "(,A", "P(|P,|NA|E"},
      {"blanks and tabs inside a field belong to it", "U 1,A\tB ,C",
       "NU 1|NA\tB |NC"
       "|E"},
      {"blanks before a field are skipped", "  \t X", "NX|E"},
      {"a parenthesis ends a field and stays", "A)B(C", "NA|P)|NB|P(|NC|E"},
      {"digits alone are a number", "0042,12a,-5", "D42|N12a|N-5|E"},
      {"a number beyond 32 bits is held at the largest", "99999999999", "D2147483647|E"},
      {"bytes above 127 are name characters", "\xe9t\xe9", "N\xe9t\xe9|E"},
      {"carriage returns before line feeds are dropped", "A\r\nB\r\n", "NA|NB|E"},
      {"a bare carriage return inside a field ends it as a line end", "AB\rCD", "NAB|NCD|E"},
      {"Ctrl-Z inside a field ends the text",
       "AB\x1a"
       "CD",
       "NAB|E"},
      {"a field that runs across the read buffer's end is one field",
       std::string(65533, ' ') + "ABCDEF,12345", "NABCDEF|D12345|E"},
      {"short fields close to the read buffer's end", std::string(65529, ' ') + "AB,CD,E,FGH",
       "NAB|NCD|NE|NFGH|E"},
      {"a field that ends at the read buffer's last byte", std::string(65533, ' ') + "AB," + "C",
       "NAB|NC|E"},
      {"a field of eighty characters is whole", std::string(80, 'B') + ",X",
       "N" + std::string(80, 'B') + "|NX|E"},
      {"a NUL inside a field ends its text", std::string("AB\0CD,E", 7), "NAB|NE|E"},
      {"a field whose end is the read buffer's last byte", std::string(65531, ' ') + "ABCD,EF",
       "NABCD|NEF|E"},
      {"a field right after the read buffer's end", std::string(65536, ' ') + "AB,7", "NAB|D7|E"},
      {"a comma after a field is the read buffer's last byte", std::string(65532, ' ') + "ABC,,DE",
       "NABC|P,|NDE|E"},
  };
  for (const auto &c : cases) {
    open(&futurenet::ParserReset, c.text);
    EXPECT_EQ(all(), c.tokens) << c.name;
  }
}

TEST_F(Tokens, PlimoTokensEndAtBlanksAndBraces) {
  // Blanks and tabs part ways here: a blank ends a token but a tab stays in it, so "A\tB C" is two
  // tokens. In FutureNet's fields both stay inside.
  const Case cases[] = {
      {"header and an entry", "( {x y} (1 DIP14 U1 7400 (1 N1)))",
       "P(|P{|Nx|Ny|P}|P(|D1|NDIP14|NU1|D7400|P(|D1|NN1|P)|P)|P)|E"},
      {"an ampersand alone is punctuation, inside a name it is not", "& A&B", "P&|NA&B|E"},
      {"a tab belongs to the token, a blank ends it", "A\tB C", "NA\tB|NC|E"},
      {"braces end tokens", "A{B}C", "NA|P{|NB|P}|NC|E"},
      {"commas end tokens and are consumed", "A,B,,C", "NA|NB|P,|NC|E"},
  };
  for (const auto &c : cases) {
    open(&plimo::ParserReset, c.text);
    EXPECT_EQ(all(), c.tokens) << c.name;
  }
}

TEST_F(Tokens, ALongTokenKeepsEightyCharactersAndIsReportedOnce) {
  // The field is 89 characters long, these 80 and nine more, so the cut falls exactly where the
  // letters change from A to B.
  const std::string kept(80, 'A');
  open(&futurenet::ParserReset, kept + "BCDEFGHIJ,NEXT");
  EXPECT_EQ(GetToken(netlist::kTokAny), netlist::kTokName);
  EXPECT_EQ(Tok().text, kept);
  EXPECT_EQ(frame::StatusText(11), "Error: Token too long");
  // Lines are counted from 0 by the line feeds read so far, and this text has none.
  EXPECT_EQ(frame::StatusText(12), "Error on line 0 near " + kept);
  EXPECT_EQ(frame::StatusText(13), "") << "one report for the token";
  // The nine characters past the limit go with the long token: the next read starts after the
  // comma and not at "BCDEFGHIJ".
  GetToken(netlist::kTokAny);
  EXPECT_STREQ(Tok().text, "NEXT");
  // Each report line is logged too.
  std::string log = this->log();
  EXPECT_NE(log.find("Error: Token too long\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Error on line 0 near " + kept + "\r\n"), std::string::npos);
}

TEST_F(Tokens, ATokenOfAKindTheReaderDoesNotTakeIsReported) {
  struct Expect {
    const char *name;
    void (*reset)();
    std::string text;
    int mask;
    std::string line1, line2;
  } cases[] = {
      {.name = "a name where a number belongs; the line end is counted already",
       .reset = &futurenet::ParserReset,
       .text = "ABC\nX",
       .mask = netlist::kTokNumber,
       .line1 = "Error: A token of this kind is not accepted here.",
       .line2 = "Error on line 1 near ABC"},
      {.name = "punctuation where none belongs",
       .reset = &futurenet::ParserReset,
       .text = ",",
       .mask = netlist::kTokField,
       .line1 = "Error: Punctuation is not accepted here.",
       .line2 = "Error on line 0 near ,"},
      {.name = "the same in the Plimo reader",
       .reset = &plimo::ParserReset,
       .text = "{",
       .mask = netlist::kTokField,
       .line1 = "Error: Punctuation is not accepted here.",
       .line2 = "Error on line 0 near {"},
      {.name = "a number where a name belongs",
       .reset = &plimo::ParserReset,
       .text = "\n\n12 ",
       .mask = netlist::kTokName,
       .line1 = "Error: A token of this kind is not accepted here.",
       .line2 = "Error on line 2 near 12"},
  };
  for (const auto &c : cases) {
    // SetUp clears the status lines once for the whole test, so without this a case could be
    // judged by the report of the one before.
    frame::ResetStatus();
    open(c.reset, c.text);
    GetToken(c.mask);
    EXPECT_EQ(frame::StatusText(11), c.line1) << c.name;
    EXPECT_EQ(frame::StatusText(12), c.line2) << c.name;
  }
}

TEST_F(Tokens, ALaterErrorNamesTheLineOfItsToken) {
  // The carriage return before a line feed adds nothing to the count, but the bare one after ")"
  // counts as a line end. That gives two line ends before "(", one after C, one after ")", one
  // after E and one on the empty line: six.
  open(&futurenet::ParserReset, "A,B\n  \n(C\r\nD)\rE\n\n X");
  for (const char *text : {"A", "B", "(", "C", "D", ")", "E"}) {
    GetToken(netlist::kTokAny);
    EXPECT_STREQ(Tok().text, text);
  }
  // The line end after E is taken with it, and the next one is the current
  // character.
  EXPECT_EQ(netlist::In().source.lineFeeds, 6u);
  // X is a name, so asking for a number forces a report, which is the only way to see the line
  // number.
  GetToken(netlist::kTokNumber);
  EXPECT_STREQ(Tok().text, "X");
  EXPECT_EQ(frame::StatusText(12), "Error on line 6 near X");
}

// Punctuation taken without a call leaves the reader as GetToken leaves it;
// anything else is left to GetToken, with nothing taken.
TEST_F(Tokens, PunctuationTakenInOneLookIsTheTokenGetTokenReads) {
  struct Case {
    const char *name;
    std::string text; // a first token, then the one looked at
    bool taken;
  } cases[] = {
      {"a parenthesis right after", "A)B", true},
      {"after blanks and line feeds", "A \n\t (B", true},
      {"a line feed after it", "A )\n(", true},
      {"a NUL among the blanks", std::string("A \0 )B", 6), true},
      {"two in a row", "A))", true},
      {"a name", "A B", false},
      {"a number", "A 12", false},
      {"a carriage return before it", "A \r\n)B", false},
      {"a carriage return after it", "A )\r\nB", false},
      {"Ctrl-Z before it", "A \x1a)", false},
      {"Ctrl-Z after it", "A )\x1a", false},
      {"the end of the file after it", "A )", false},
      {"the end of the file", "A ", false},
      {"the character after it beyond the read buffer", nltest::kNearEdge + "   A )B", false},
      {"blanks across the read buffer's end", nltest::kNearEdge + "A     )B", false},
  };
  for (void (*reset)() : {&plimo::ParserReset, &futurenet::ParserReset})
    for (const auto &c : cases) {
      // A blank inside a FutureNet field belongs to the field, so "A )" would not end A there.
      // Line feeds in place of the blanks end it in that dialect too.
      const std::string text = reset == &plimo::ParserReset ? c.text : [&] {
        std::string t = c.text;
        for (char &ch : t)
          if (ch == ' ') ch = '\n';
        return t;
      }();
      open(reset, text);
      GetToken(netlist::kTokAny);
      frame::ResetStatus();
      GetToken(netlist::kTokAny);
      const nltest::ReaderState read = nltest::ReaderNow();
      const std::string after = nltest::TokensLeft();
      open(reset, text);
      GetToken(netlist::kTokAny);
      // Cleared after the first token, so that a report found later can only come from TakePunct.
      frame::ResetStatus();
      const nltest::ReaderState before = nltest::ReaderNow();
      const bool taken = netlist::TakePunct();
      // The expected answers belong to the texts as written. For FutureNet's changed texts either
      // answer will do, as long as the reader's state below agrees with it.
      if (reset == &plimo::ParserReset) {
        EXPECT_EQ(taken, c.taken) << c.name;
      }
      if (!taken) {
        EXPECT_EQ(nltest::ReaderNow(), before) << c.name;
        continue;
      }
      EXPECT_EQ(nltest::ReaderNow(), read) << c.name;
      EXPECT_EQ(frame::StatusText(11), "") << c.name;
      EXPECT_EQ(nltest::TokensLeft(), after) << c.name;
    }
}

} // namespace
