// Entries and nested lists taken whole from the read buffer: each is taken
// only when reading its tokens one by one would report nothing, and then
// leaves the reader exactly as those reads would (the current token, the
// line count, the current character, every token after it); otherwise
// nothing of the input is taken.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The next fields read token by token, one after the other.
  static std::string tokenFields(size_t fields) {
    std::string texts;
    for (size_t i = 0; i < fields; ++i) {
      GetToken(netlist::kTokAny);
      texts += field(Tok().text, Tok().kind, Tok().value);
    }
    return texts;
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
      {"a line end on the last byte of one look", "X,PIN,1,2,U1A,1," + std::string(17, '7') + "\nY",
       6, true},
      {"a line end just past one look", "X,PIN,1,2,U1A,1," + std::string(18, '7') + "\nY", 6, true},
      {"a name of digits and a letter last", "X,PIN,1,2,U1,3,4A\nY", 6, true},
      {"names and numbers in turn", "X,A1,1,B,22,3C,333\nY", 6, true},
      {"the last field on the next line", "X,DATA,23\nPIN,1\nY", 3, true},
      {"more fields on the line than taken", "X,DATA,23,1,5\nY", 3, true},
      {"a field of eighty-one characters", "X,DATA,3," + std::string(81, 'P') + "\nY", 3, false},
      {"two commas before the line end", "X,DATA,2,,\nY", 3, false},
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
    const std::string texts = tokenFields(c.fields);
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

TEST_F(WholeEntry, APlainLineIsWhatTheFieldScanFindsAndIsTakenAsItsTokensWouldBe) {
  struct Case {
    const char *name;
    std::string text; // a first token, then the line
    size_t fields;    // the line's, when it is plain
  } cases[] = {
      {"a PIN entry", "X,PIN,1,14,U1A,1,14\nPIN,2", 6},
      {"a DATA entry", "X,DATA,23,1\nDATA,2,R1\n", 3},
      {"one field", "X,R1\n)\n", 1},
      {"a line end on the last byte of one look", "X,PIN,1,2,U1A,1," + std::string(17, 'L') + "\nY",
       6},
      {"a number beyond 32 bits last", "X,DATA,23,99999999999\nY", 3},
      {"bytes above 127", "X,DATA,2,\xe9t\xe9\nY", 3},
      {"a name of digits and a letter last", "X,PIN,1,2,U1,3,4A\nY", 6},
      {"more fields than the field scan takes", "X,A,B,C,D,E,F,G,H,I,J\nY", 10},
      {"a line end just past one look", "X,PIN,1,2,U1A,1," + std::string(18, '7') + "\nY", 0},
      {"fields parted by line ends: the first alone", "X,DATA\n23\n1\nY", 1},
      {"blanks and tabs inside fields", "X,PIN,1,2,R 1 ,3\t,A B\nY", 0},
      {"an empty field", "X,PIN,,2,U1,3,4\nY", 0},
      {"an empty last field", "X,DATA,4,\nY", 0},
      {"a blank before a field", "X,PIN, 1,2,U1,3,4\nY", 0},
      {"a carriage return line end", "X,DATA,23,1\r\nY", 0},
      {"a carriage return after the line end", "X,DATA,23,1\n\rY", 0},
      {"a NUL in a field", std::string("X,DATA,23,1\0A\nY", 15), 0},
      {"Ctrl-Z after the line end", "X,DATA,23,1\n\x1aY", 0},
      {"a list's end in the line", "X,PIN,1,2,U1)\nY", 0},
      {"a line near the read buffer's end", kNearEdge.substr(20) + "X,D,2,Q\nY", 0},
  };
  for (const auto &c : cases) {
    // Far from the end of the text, so that only the line decides.
    const std::string text = c.text + "\n" + std::string(64, 'Z');
    open(text);
    const std::string texts = tokenFields(c.fields);
    const nltest::ReaderState byTokens = nltest::ReaderNow();
    const std::string afterTokens = nltest::TokensLeft();
    open(text);
    const nltest::ReaderState before = nltest::ReaderNow();
    netlist::PlainLine plain;
    ASSERT_EQ(netlist::ScanPlainLine(plain), c.fields != 0) << c.name;
    if (c.fields == 0) {
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken";
      continue;
    }
    // Split at its commas, it is what the field scan finds.
    std::string fields;
    uint32_t from = 0;
    for (uint32_t i = 0; i <= plain.size; ++i) {
      if (i < plain.size && !(plain.commas >> i & 1)) continue;
      fields += std::string(plain.field(from, i)) + "|";
      from = i + 1;
    }
    if (c.fields <= netlist::kFieldsMax) {
      netlist::FieldLine line;
      ASSERT_TRUE(netlist::ScanFieldLine(c.fields, line)) << c.name;
      std::string scanned;
      for (size_t i = 0; i < c.fields; ++i)
        scanned += std::string(line.fields[i].text) + "|";
      EXPECT_EQ(fields, scanned) << c.name;
    }
    // The last field's token, as the grammar works it out.
    const std::string lastText(plain.field(
        plain.commas == 0 ? 0 : 32 - uint32_t(__builtin_clz(plain.commas)), plain.size));
    bool digits = true;
    int64_t value = 0;
    for (const char ch : lastText) {
      digits = digits && ch >= '0' && ch <= '9';
      if (digits) value = std::min<int64_t>(value * 10 + (ch - '0'), INT32_MAX);
    }
    netlist::TakePlainLine(plain, digits ? netlist::kTokNumber : netlist::kTokName,
                           digits ? int32_t(value) : 0);
    EXPECT_EQ(texts.substr(texts.rfind('|', texts.size() - 2) + 1),
              field(Tok().text, Tok().kind, Tok().value))
        << c.name;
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
      {"lists inside across several looks at the buffer",
       "(ATTR,(FONT,2),(SIZE,(A,B),C),DDDDDDDDDDDDDDDD,(E))\nX", true},
      {"blanks far from any run end", "(A," + std::string(100, ' ') + "B)Y", true},
      {"a token of eighty characters after blanks",
       "(" + std::string(20, ' ') + std::string(80, 'T') + ")Y", true},
      {"line ends alone before the inner list", "(\n\n(A)\n)Y", true},
      {"a NUL after the list's end", std::string("(A)\0Y", 5), true},
      {"a carriage return after the list's end", "(A)\r\nY", true},
      {"the list closes on the read buffer's last byte", kNearEdge + "(A,BC)Y", true},
      {"a token of eighty-one characters", "(" + std::string(81, 'T') + ")Y", false},
      {"a token of eighty-one characters with blanks in it", "(T" + std::string(79, ' ') + "T)Y",
       false},
      {"a token of eighty-one characters past a chunk",
       "(A,B,C,D,E,F,G,H" + std::string(81, 'T') + ")Y", false},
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

// A nested list's rest mostly lies within one look at the buffer, and is
// then taken without the walk: short lists, lists that close on the look's
// last bytes or just past it, and what sends a list to the walk (a NUL, a
// carriage return or Ctrl-Z inside it or right after it, no close), each
// with the buffer's end at every byte about it. Whatever is taken leaves
// the reader as the tokens would; what is not leaves it untouched.
TEST_F(WholeEntry, ShortNestedListsAtEveryBufferEdgeAreSkippedAsTheirTokensWouldBe) {
  using namespace std::string_literals;
  struct Case {
    const char *name;
    std::string text; // "(", then the list's rest and what follows it
    bool taken;       // away from the buffer's end
  } cases[] = {
      {"a list of a list and a name", "(ATTR,(FONT,2),SIZE)\nDATA,2,R1\n", true},
      {"a line end first", "(\nATTR,(FONT,2),SIZE)\n(SYM,", true},
      {"an empty list", "()\nX", true},
      {"empty fields", "(,,)\n,", true},
      {"lists inside lists", "((A,(B)),C)\nX", true},
      {"a list right after", "(A)(B)\nX", true},
      {"line ends inside and after", "(A,\n(B\n)\n)\n\nX", true},
      {"blanks and tabs", "( A ,\t(B ) )  X", true},
      {"a close on the look's second last byte", "(" + std::string(29, 'A') + ")\nX", true},
      {"a close on the look's last byte", "(" + std::string(30, 'A') + ")\nX", true},
      {"a close just past the look", "(" + std::string(31, 'A') + ")\nX", true},
      {"a list longer than a look", "(ATTR,(FONT,2),(SIZE,LONGER,THAN,A,LOOK))\nX", true},
      {"a NUL after the close", "(A,B)\0X"s, true},
      {"a carriage return after the close", "(A,B)\r\nX", true},
      {"Ctrl-Z after the close", "(A,B)\x1aX", true},
      {"a NUL inside", "(A,\0B)\nX"s, false},
      {"a carriage return inside", "(A,\r\nB)\nX", false},
      {"Ctrl-Z inside", "(A,\x1a B)\nX", false},
      {"no close", "(A,(B,C)\nX", false},
  };
  constexpr size_t kBuffer = 65536;
  for (const auto &c : cases) {
    for (size_t blanks = kBuffer - c.text.size() - 40; blanks <= kBuffer + 1; ++blanks) {
      // Away from the end first, then the end at every byte about the list.
      const size_t lead = blanks == kBuffer - c.text.size() - 40 ? 0 : blanks;
      // Room after the list, so that a look at it fits the file.
      const std::string text = std::string(lead, ' ') + c.text + std::string(48, ' ') + "Z\n";
      open(text);
      int depth = 1;
      while (depth > 0 && GetToken(netlist::kTokAny) != netlist::kTokEnd)
        depth += netlist::TokIs("(") ? 1 : netlist::TokIs(")") ? -1 : 0;
      const nltest::ReaderState byTokens = nltest::ReaderNow();
      const std::string afterTokens = nltest::TokensLeft();
      frame::ResetStatus();
      open(text);
      const nltest::ReaderState before = nltest::ReaderNow();
      const bool taken = netlist::TakeListRest();
      if (lead == 0) {
        ASSERT_EQ(taken, c.taken) << c.name;
      }
      if (!taken) {
        ASSERT_EQ(nltest::ReaderNow(), before) << c.name << ", " << lead << " blanks";
        continue;
      }
      ASSERT_EQ(nltest::ReaderNow(), byTokens) << c.name << ", " << lead << " blanks";
      ASSERT_EQ(nltest::TokensLeft(), afterTokens) << c.name << ", " << lead << " blanks";
      ASSERT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
    }
  }
}

} // namespace
