// The keywords of FutureNet's list heads and entries taken in one look:
// taken only where reading them token by token would report nothing, and
// then leaving the reader exactly as those reads would; otherwise nothing
// of the input is taken.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/netlist/reader_state.h"
#include "tests/testutil.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"

namespace {

using nltest::kNearEdge;

constexpr std::string_view kHeads[] = {"SYM", "SIG"};
constexpr std::string_view kEntries[] = {"DATA", "PIN"};

class Keyword : public nltest::Run {
protected:
  void open(const std::string &text) {
    futurenet::ParserReset();
    nltest::OpenAtFirstToken(dir, text);
  }
};

TEST_F(Keyword, AKeywordIsTakenAsItsTokensWouldBe) {
  struct Case {
    const char *name;
    std::string text; // a first token, then the keyword
    bool open;        // a "(" before the keyword
    size_t taken;     // the word's index + 1; 0: nothing taken
  } cases[] = {
      {"a symbol list's head", "X\n(SYM,#1\nY", true, 1},
      {"a signal list's head", "X\n(SIG,,N1\nPIN", true, 2},
      {"blanks, tabs and line feeds before the (", "X\n\n \t\n(SYM,#1\n", true, 1},
      {"a blank after the (", "X\n( SIG,,N1\n", true, 2},
      {"line feeds around the word", "X\n(\nSYM\n#1\n", true, 1},
      {"a carriage return after the word's end", "X\n(SYM,\r\n#1\n", true, 1},
      {"Ctrl-Z after the word's end", "X\n(SYM,\x1a#1\n", true, 1},
      {"the end of the file after the word's end", "X\n(SIG,", true, 2},
      {"a NUL among the blanks", std::string("X\n\0(SYM,#1\n", 11), true, 1},
      {"a longer word", "X\n(SYMBOL,#1\n", true, 0},
      {"a shorter word", "X\n(SY,#1\n", true, 0},
      {"another list", "X\n(DRAWING,A.DWG)\n", true, 0},
      {"a word in lower case", "X\n(sym,#1\n", true, 0},
      {"a list right after the word", "X\n(SYM(ATTR))\n", true, 0},
      {"a list's end right after the word", "X\n(SYM)\n", true, 0},
      {"the end of the file in the word", "X\n(SY", true, 0},
      {"the end of the file right after the word", "X\n(SYM", true, 0},
      {"no ( first", "X\nSYM,#1\n", true, 0},
      {"a ( where none may be", "X\n(SYM,#1\n", false, 0},
      {"a carriage return line end before the (", "X\r\n(SYM,#1\n", true, 1},
      {"a carriage return among the blanks", "X\n \r\n(SYM,#1\n", true, 0},
      {"a carriage return after the (", "X\n(\r\nSYM,#1\n", true, 0},
      {"a NUL after the (", std::string("X\n(\0SYM,#1\n", 11), true, 0},
      {"Ctrl-Z before the word", "X\n(\x1aSYM,#1\n", true, 0},
      {"a DATA entry", "X,DATA,2,R1\n", false, 1},
      {"a PIN entry after a line feed", "X\nPIN,1,1,U1,1,1\n", false, 2},
      {"a word alone on its line", "X,DATA\n2\nR1\n", false, 1},
      {"blanks before the word", "X, \n DATA,2\n", false, 1},
      {"a longer entry word", "X,DATAX,2\n", false, 0},
      {"a word of digits first", "X,1DATA,2\n", false, 0},
      {"a list's end right after the word", "X,PIN)\n", false, 0},
      {"punctuation first", "X,(DATA,2)\n", false, 0},
      {"a word of blanks inside", "X,PI N,1\n", false, 0},
  };
  const auto check = [&](const std::string &name, const std::string &text, bool open,
                         size_t taken) {
    SCOPED_TRACE(name);
    const std::string_view *words = open ? kHeads : kEntries;
    // Read token by token.
    this->open(text);
    for (int i = 0; i < (open ? 2 : 1); ++i)
      netlist::GetToken(netlist::kTokAny);
    const nltest::ReaderState byTokens = nltest::ReaderNow();
    const std::string afterTokens = nltest::TokensLeft();
    // Taken in one look, when it is.
    this->open(text);
    const nltest::ReaderState before = nltest::ReaderNow();
    const size_t got = netlist::TakeKeyword(words, 2, open);
    ASSERT_EQ(got, taken);
    if (got == 0) {
      EXPECT_EQ(nltest::ReaderNow(), before) << "nothing is taken";
      return;
    }
    EXPECT_EQ(netlist::Tok().text, words[got - 1]);
    EXPECT_EQ(nltest::ReaderNow(), byTokens);
    EXPECT_EQ(nltest::TokensLeft(), afterTokens);
    EXPECT_EQ(frame::StatusText(11), "") << "nothing reported";
  };
  for (const auto &c : cases)
    check(c.name, c.text, c.open, c.taken);
  // Where the read buffer (64 KB) ends at every byte of the head: a word
  // whose end is not in the buffer is left to the token reader.
  const std::string head = "(SYM,#1\n";
  for (int shift = -3; shift <= int(head.size()) + 1; ++shift) {
    // "X", its line end and the blanks put the head's "(" at 65531 + shift,
    // its "," at 65535 + shift.
    const std::string text = "X\n" + std::string(size_t(65529 + shift), ' ') + head;
    check("the buffer's end " + std::to_string(shift), text, true, shift <= 0 ? 1 : 0);
  }
}

// The words made ready and compared in one load give what the word-at-a-time
// look gives, the reader left the same, wherever the buffer ends and
// whatever follows: the general look is the measure.
TEST_F(Keyword, WordsMadeReadyAreTakenAsTheGeneralLookTakesThem) {
  static constexpr std::string_view kOdd[] = {"Q", "NETS", "ATTRS", "SIGNAL"};
  static constexpr std::string_view kPrefixed[] = {"A", "ATTRS"};
  static constexpr netlist::Keywords kReadyHeads = netlist::MakeKeywords(kHeads);
  static constexpr netlist::Keywords kReadyEntries = netlist::MakeKeywords(kEntries);
  static constexpr netlist::Keywords kReadyOdd = netlist::MakeKeywords(kOdd);
  // A word another starts with: all are left to the general look.
  static constexpr netlist::Keywords kReadyPrefixed = netlist::MakeKeywords(kPrefixed);
  struct Case {
    const char *name;
    std::string text; // a first token, then what may be a keyword
    bool open;
  } cases[] = {
      {"a symbol list's head", "X\n(SYM,#1\n", true},
      {"a signal list's head", "X\n(SIG,,N1\n", true},
      {"a blank after the (", "X\n( SIG,,N1\n", true},
      {"a line feed after the word", "X\n(SYM\n#1\n", true},
      {"a carriage return after the comma", "X\n(SYM,\r\n#1\n", true},
      {"Ctrl-Z after the comma", "X\n(SIG,\x1a", true},
      {"a NUL after the comma", std::string("X\n(SYM,\0#1\n", 12), true},
      {"a NUL in the word", std::string("X\n(S\0M,#1\n", 11), true},
      {"the end of the file after the comma", "X\n(SIG,", true},
      {"a word in lower case", "X\n(sym,#1\n", true},
      {"a longer word", "X\n(SYMBOL,#1\n", true},
      {"a list right after the word", "X\n(SYM(ATTR))\n", true},
      {"a carriage return line end before the (", "X\r\n(SYM,#1\n", true},
      {"a list's end before", ")\n(SYM,#1\n", true},
      {"a list's end before a longer word", ")\n(SYMBOL,#1\n", true},
      {"a list's end before a list after the word", ")\n(SIG(ATTR))\n", true},
      {"a list's end before a carriage return after the comma", ")\n(SIG,\r\n", true},
      {"a DATA entry after a comma", "X,DATA,2,R1\n", false},
      {"a PIN entry after a line feed", "X\nPIN,1,1,U1,1,1\n", false},
      {"an entry word alone on its line", "X,DATA\n2\n", false},
      {"an empty field before the word", "X,,DATA,2\n", false},
      {"a quote in the word", "X,DA\"A,2\n", false},
  };
  size_t taken = 0;
  const auto check = [&](const std::string &name, const std::string &text, bool open,
                         const netlist::Keywords &keys) {
    SCOPED_TRACE(name);
    this->open(text);
    const size_t general = netlist::TakeKeyword(keys.words, keys.n, open);
    const nltest::ReaderState byGeneral = nltest::ReaderNow();
    const std::string tokenByGeneral = netlist::Tok().text;
    const std::string afterGeneral = nltest::TokensLeft();
    this->open(text);
    ASSERT_EQ(netlist::TakeKeyword(keys, open), general);
    taken += general != 0;
    EXPECT_EQ(nltest::ReaderNow(), byGeneral);
    EXPECT_EQ(netlist::Tok().text, tokenByGeneral);
    EXPECT_EQ(nltest::TokensLeft(), afterGeneral);
  };
  check("a word that another starts with", "X\n(ATTRS,#1\n", true, kReadyPrefixed);
  for (const auto &c : cases) {
    check(c.name, c.text, c.open, c.open ? kReadyHeads : kReadyEntries);
    check(std::string(c.name) + ", other words", c.text, c.open, kReadyOdd);
  }
  // Words of one to six characters right after a line feed (after a list's
  // end where a "(" comes first), each where the read buffer (64 KB) ends
  // at every byte of it and of the bytes after it.
  for (const std::string_view word : kOdd) {
    for (const bool open : {true, false}) {
      const std::string head = std::string(open ? "(" : "") + std::string(word) + ",#1\n";
      for (int shift = -9; shift <= int(head.size()) + 1; ++shift) {
        const std::string text =
            std::string(size_t(65529 + shift), ' ') + (open ? ")\n" : "X\n") + head;
        check(std::string(word) + " at the buffer's end " + std::to_string(shift) +
                  (open ? " after (" : ""),
              text, open, kReadyOdd);
        check(std::string(word) + " at the buffer's end " + std::to_string(shift) +
                  (open ? " after (" : "") + ", a word that another starts with",
              text, open, kReadyPrefixed);
      }
    }
  }
  for (int shift = -9; shift <= 9; ++shift)
    for (const bool open : {true, false}) {
      const std::string text =
          std::string(size_t(65529 + shift), ' ') + (open ? ")\n(SIG,,N1\n" : "X\nPIN,1,1\n");
      check("the buffer's end " + std::to_string(shift) + (open ? " after (" : ""), text, open,
            open ? kReadyHeads : kReadyEntries);
    }
  // Each word is taken where it lies plain, not only left alike.
  EXPECT_GT(taken, 2 * std::size(kOdd) * 9);
}

// A symbol's designator and part and a net's head fields of a token's full
// length are kept whole past the reads after them.
TEST_F(Keyword, TheLongestFieldsAreKeptWhole) {
  const std::string refdes(80, 'D'), part(80, 'Q'), net1(80, 'A'), net2(80, 'B');
  const std::string text = "(SYM,#1\n(ATTR)\nDATA,2," + refdes + "\nDATA,3," + part +
                           "\nDATA,23,1\nDATA,23,2\n)\n(SIG,,N1\nPIN,1,1," + refdes +
                           ",1,2\n)\n(SIG," + net1 + "," + net2 + "\nPIN,1,1," + refdes +
                           ",1,1\n)\n";
  ASSERT_EQ(run(&futurenet::RunFutureNetImport, text), 1);
  const std::string out = nltest::join(output());
  EXPECT_NE(out.find("comp 1 " + refdes + "," + part + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("net 1 N1\npin 1 1 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("net 2 " + net1 + net2 + "\npin 1 2 1\n"), std::string::npos) << out;
  EXPECT_EQ(futurenet::ErrorCount(), 0);
}

} // namespace
