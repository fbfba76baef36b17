// Entries and nested lists taken whole from the read buffer: each is taken
// only when reading its tokens one by one would report nothing, and then
// leaves the reader exactly as those reads would (the current token, the
// line count, the current character, every token after it); otherwise
// nothing of the input is taken.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/netlist/reader_state.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"

namespace {

using netlist::GetToken;
using netlist::Tok;

class WholeEntry : public nltest::Run {
protected:
  // Opens text and reads its first token, so that the next one starts at
  // the current character as in a grammar.
  void open(const std::string &text) {
    futurenet::ParserReset();
    nltest::OpenAtFirstToken(dir, text);
  }
  // A token's or a field's text, kind and value.
  static std::string field(std::string_view text, int kind, int32_t value) {
    return std::string(text) + ":" + std::to_string(kind) + ":" + std::to_string(value) + "|";
  }
};

using nltest::kNearEdge;

TEST_F(WholeEntry, ALineOfPlainFieldsIsTakenAsItsTokensWouldBe) {
  struct Case {
    const char *name;
    std::string text; // a first token, then the fields
    size_t fields;
    bool taken;
  } cases[] = {
      {"a PIN entry", "X,PIN,1,14,U1A,1,14\nPIN", 6, true},
      {"a DATA entry before the list's end", "X,DATA,23,1\n)\n", 3, true},
      {"blanks and tabs inside fields", "X,PIN,1,2,R 1 ,3\t,A B\nY", 6, true},
      {"a line longer than one look at the buffer",
       "X,PIN,123456789,123456789,COMPONENT_NAME_1,123456789,PIN_NAME_9\nY", 6, true},
      {"fields parted by line ends", "X,DATA\n23\n1\nY", 3, true},
      {"a field of eighty characters", "X,DATA,3," + std::string(80, 'P') + "\nY", 3, true},
      {"a number beyond 32 bits last", "X,DATA,23,99999999999\nY", 3, true},
      {"bytes above 127", "X,DATA,2,\xe9t\xe9\nY", 3, true},
      {"numbers and names that start with digits", "X,0042,12a,-5,7\nY", 4, true},
      {"numbers held at the largest 32-bit value",
       "X,0042,12a,2147483647,99999999999999999999,2147483648\nY", 5, true},
      {"a field of eighty-one characters", "X,DATA,3," + std::string(81, 'P') + "\nY", 3, false},
      {"an empty field", "X,PIN,,2,U1,3,4\nY", 6, false},
      {"an empty last field", "X,DATA,4,\nY", 3, false},
      {"a blank before a field", "X,PIN, 1,2,U1,3,4\nY", 6, false},
      {"a carriage return line end", "X,DATA,23,1\r\nY", 3, false},
      {"a carriage return after the line end", "X,DATA,23,1\n\rY", 3, false},
      {"a NUL in a field", std::string("X,DATA,23,1\0A\nY", 15), 3, false},
      {"Ctrl-Z in a field", "X,DATA,23,1\x1a\nY", 3, false},
      {"Ctrl-Z after the line end", "X,DATA,23,1\n\x1aY", 3, false},
      {"a list's end in the entry", "X,PIN,1,2,U1)\n", 6, false},
      {"a nested list in the entry", "X,DATA,3,(A)\nY", 3, false},
      {"the end of the file after the line end", "X,DATA,23,1\n", 3, false},
      {"the end of the file in the entry", "X,DATA,23,1", 3, false},
      {"an entry across the read buffer's end", kNearEdge + "X,DATA,23,1\nY", 3, false},
      {"an entry that ends the read buffer", kNearEdge.substr(2) + "X,D,2,Q\nY", 3, false},
  };
  for (const auto &c : cases) {
    // Read token by token.
    open(c.text);
    std::string texts;
    for (size_t i = 0; i < c.fields; ++i) {
      GetToken(netlist::kTokAny);
      texts += field(Tok().text, Tok().kind, Tok().value);
    }
    const nltest::ReaderState byTokens = nltest::ReaderNow();
    const std::string afterTokens = nltest::TokensLeft();
    // Taken whole, when it is.
    open(c.text);
    const nltest::ReaderState before = nltest::ReaderNow();
    netlist::FieldLine line;
    ASSERT_EQ(netlist::ScanFieldLine(c.fields, line), c.taken) << c.name;
    if (!c.taken) {
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken";
      continue;
    }
    std::string fields;
    for (size_t i = 0; i < c.fields; ++i) {
      const netlist::Field &f = line.fields[i];
      fields += field(f.text, f.kind(), f.kind() == netlist::kTokNumber ? f.value() : 0);
    }
    EXPECT_EQ(fields, texts) << c.name;
    netlist::TakeFieldLine(c.fields, line);
    EXPECT_EQ(nltest::ReaderNow(), byTokens) << c.name;
    EXPECT_EQ(nltest::TokensLeft(), afterTokens) << c.name;
    EXPECT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
  }
}

TEST_F(WholeEntry, ANestedListIsSkippedAsItsTokensWouldBe) {
  struct Case {
    const char *name;
    std::string text; // "(", then the list's rest
    bool taken;
  } cases[] = {
      {"a list of lists", "((FONT,2),SIZE)\nDATA", true},
      {"line ends and blanks between its tokens", "(\n A ,\n(B\n)\n, C\t)X", true},
      {"a line end right after the list's start", "(\nATTR,(FONT,2),SIZE)\n(", true},
      {"empty fields and a blank before the end", "(,,A, )Y", true},
      {"a token of eighty characters", "(" + std::string(80, 'T') + ")Y", true},
      {"the list closes at the end of the text", "(A,B)", true},
      {"a token of eighty-one characters", "(" + std::string(81, 'T') + ")Y", false},
      {"a NUL", std::string("(A\0B)Y", 6), false},
      {"a carriage return", "(A\r\n)Y", false},
      {"Ctrl-Z", "(A\x1a)Y", false},
      {"no end in the text", "(A,(B)", false},
      {"a list across the read buffer's end", kNearEdge + "(A,(B,C),D)Y", false},
  };
  for (const auto &c : cases) {
    open(c.text);
    int depth = 1;
    while (depth > 0 && GetToken(netlist::kTokAny) != netlist::kTokEnd)
      depth += netlist::TokIs("(") ? 1 : netlist::TokIs(")") ? -1 : 0;
    const nltest::ReaderState byTokens = nltest::ReaderNow();
    const std::string afterTokens = nltest::TokensLeft();
    open(c.text);
    const nltest::ReaderState before = nltest::ReaderNow();
    ASSERT_EQ(netlist::TakeListRest(), c.taken) << c.name;
    if (!c.taken) {
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken";
      continue;
    }
    EXPECT_EQ(nltest::ReaderNow(), byTokens) << c.name;
    EXPECT_EQ(nltest::TokensLeft(), afterTokens) << c.name;
  }
}

} // namespace
