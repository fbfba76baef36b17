// Plimo's pin pairs taken whole from the read buffer: a pair is taken only
// when reading its tokens one by one would report nothing, and then leaves
// the reader as those reads would (the current token, the line count, the
// current character, every token after it); otherwise nothing is taken.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/plimo.h"

namespace {

using netlist::GetToken;
using netlist::Tok;

struct State {
  std::string text;
  int kind = 0;
  int32_t value = 0;
  uint32_t lineFeeds = 0;
  int ch = 0;
  bool operator==(const State &) const = default;
};

std::ostream &operator<<(std::ostream &out, const State &s) {
  return out << "{" << s.text << " kind " << s.kind << " value " << s.value << " line "
             << s.lineFeeds << " ch " << s.ch << "}";
}

class PairList : public nltest::Run {
protected:
  // Opens text and reads its first token, the pair's "(".
  void open(const std::string &text) {
    plimo::ParserReset();
    testutil::writeFile(dir / "in.net", text);
    ASSERT_EQ(netlist::NetlistOpen((dir / "in.net").c_str()), 1);
    GetToken(netlist::kTokAny);
  }
  static State state() {
    return {Tok().text, Tok().kind, Tok().value, netlist::In().source.lineFeeds, netlist::In().ch};
  }
  static std::string rest() {
    std::string seen;
    for (int i = 0; i < 1000 && GetToken(netlist::kTokAny) != netlist::kTokEnd; ++i)
      seen += std::string(Tok().text) + "|";
    return seen + "EOF";
  }
};

const std::string kNearEdge(65530, ' ');

TEST_F(PairList, APlainPairIsTakenAsItsTokensWouldBe) {
  struct Case {
    const char *name;
    std::string text; // "(", then the pair's rest
    bool taken;
    bool opensNext; // the "(" after the pair is taken with it
  } cases[] = {
      {"a pair and the next", "(1 N1) (2 N2)", true, true},
      {"pairs on lines of their own", "(1 N1)\n  (2 N2)\n", true, true},
      {"the next pair right after the end", "(A B)(C D)", true, true},
      {"commas and line ends between the fields", "(A,B\n)\nX", true, false},
      {"blanks around the fields", "( A  \n B )Y", true, false},
      {"a line feed right after the start", "(\nA B)(", true, true},
      {"a comma after the net", "(A B,)Y", true, false},
      {"the list's end after the pair", "(A B))\n", true, false},
      {"punctuation after the pair", "(A B)&", true, false},
      {"a carriage return after the pair", "(A B)\r\n(C D)", true, false},
      {"the end of the file after the pair", "(A B)", true, false},
      {"fields of eighty characters",
       "(" + std::string(80, 'P') + " " + std::string(80, 'N') + ")(", true, true},
      {"bytes above 127 and digits", "(\xe9\xe9 0123)(", true, true},
      {"a name with an ampersand and a tab in it", "(A&B N\tT)X", true, false},
      {"a pair that ends the read buffer", kNearEdge + "(A BC)(", true, false},
      {"a net that starts with ?", "(A ?NC1)(", false, false},
      {"a net of ? alone", "(A ?)", false, false},
      {"a pair without a net", "(A)(", false, false},
      {"a third field", "(A B C)(", false, false},
      {"an empty pair", "()", false, false},
      {"a nested list", "(A (B))", false, false},
      {"a doubled comma", "(A,,B)", false, false},
      {"punctuation for the pin", "(&A B)", false, false},
      {"a brace for the net", "(A {B})", false, false},
      {"a pin of eighty-one characters", "(" + std::string(81, 'P') + " N)(", false, false},
      {"a NUL in the pin", std::string("(A\0B C)(", 8), false, false},
      {"a carriage return in the pair", "(A\r\nB)(", false, false},
      {"Ctrl-Z in the pair", "(A \x1a B)(", false, false},
      {"the end of the file in the pair", "(A B", false, false},
      {"a pair across the read buffer's end", kNearEdge + "(AB CD)(", false, false},
  };
  for (const auto &c : cases) {
    // Read token by token: the pin, the net, the ")", and a "(" after it.
    open(c.text);
    std::string pin, net;
    GetToken(netlist::kTokAny);
    pin = Tok().text;
    GetToken(netlist::kTokAny);
    net = Tok().text;
    GetToken(netlist::kTokAny);
    const State closed = state();
    GetToken(netlist::kTokAny);
    const State opened = state();
    const std::string afterOpened = rest();
    open(c.text);
    GetToken(netlist::kTokAny), GetToken(netlist::kTokAny), GetToken(netlist::kTokAny);
    const std::string afterClosed = rest();
    // Taken whole, when it is.
    open(c.text);
    const State before = state();
    netlist::PairList pair;
    ASSERT_EQ(netlist::ScanPairList('?', pair), c.taken) << c.name;
    EXPECT_EQ(state(), before) << c.name << ": nothing is taken by the look";
    if (!c.taken) continue;
    EXPECT_EQ(std::string(pair.first), pin) << c.name;
    EXPECT_EQ(std::string(pair.second), net) << c.name;
    netlist::TakePairList(pair);
    EXPECT_EQ(pair.opensNext, c.opensNext) << c.name;
    EXPECT_EQ(state(), pair.opensNext ? opened : closed) << c.name;
    EXPECT_EQ(rest(), pair.opensNext ? afterOpened : afterClosed) << c.name;
    EXPECT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
  }
}

} // namespace
