// Plimo's pin pairs taken whole from the read buffer: a pair is taken only
// when reading its tokens one by one would report nothing, and then leaves
// the reader as those reads would (the current token, the line count, the
// current character, every token after it); otherwise nothing is taken.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/netlist/reader_state.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/plimo.h"

namespace {

using netlist::GetToken;
using netlist::Tok;

// The tests open the same text several times: first to read it with GetToken, which gives the
// measure, then to look at it with the Scan functions and move on with the Take functions. The
// open must be repeated between these passes, since they share one reader.
class PairList : public nltest::Run {
protected:
  // Opens text and reads its first token, the pair's "(".
  void open(const std::string &text) {
    plimo::ParserReset();
    frame::ResetStatus(); // a case's reports are its own
    nltest::OpenAtFirstToken(dir, text);
  }
};

using nltest::kNearEdge;

TEST_F(PairList, APlainPairIsTakenAsItsTokensWouldBe) {
  // A row marked as not taken is one where the tokens would be reported, or where the pair is not
  // two plain fields and a ")" within the buffer. The rows about 32 bytes count from the pin's
  // first character: 15 + 1 + 14 characters and the ")" make 31, and the blank after it is the
  // 32nd. The two rows after that are one and two bytes longer.
  struct Case {
    const char *name;
    std::string text; // "(", then the pair's rest
    bool taken;
    // Means something only where the pair is taken. Blanks and line feeds may lie before the next
    // "(", but a carriage return or Ctrl-Z there leaves it to the token reader.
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
      {"two blanks between the fields", "(A  B) (C D)", true, true},
      {"a line feed between the fields", "(A\nB)\n(", true, true},
      {"a blank before the end", "(A B )(", true, true},
      {"fields that fill a look of 32 bytes",
       "(" + std::string(15, 'P') + " " + std::string(14, 'N') + ") (", true, true},
      {"fields one byte past the look",
       "(" + std::string(15, 'P') + " " + std::string(15, 'N') + ") (", true, true},
      {"fields two bytes past the look",
       "(" + std::string(16, 'P') + " " + std::string(15, 'N') + ")\n(", true, true},
      {"a brace after the net", "(A B}(", false, false},
      {"a NUL after the pair", std::string("(A B)\0(", 7), true, true},
      {"Ctrl-Z before the next pair", "(A B) \x1a(", true, false},
  };
  // Each case as it is, and again with the file going on after it, so that
  // the pair lies in the buffer with room to look at it in one step.
  for (const std::string &tail : {std::string(), std::string(40, ' ')})
    for (const auto &c0 : cases) {
      // A copy, because the tail is added to the text and the table is const and used for both
      // tails. Forty blanks are more than one look of 32 bytes.
      auto c = c0;
      c.text += tail;
      // Read token by token: the pin, the net, the ")", and a "(" after it.
      open(c.text);
      // The texts are copied out at once, since the next GetToken puts another token in the same
      // place.
      std::string pin, net;
      GetToken(netlist::kTokAny);
      pin = Tok().text;
      GetToken(netlist::kTokAny);
      net = Tok().text;
      GetToken(netlist::kTokAny);
      // Two states are kept, one after the ")" and one after the token behind it, because which of
      // them is right depends on opensNext. For a row that is not taken these tokens need not be a
      // pin, a net and a ")", and the states go unused.
      const nltest::ReaderState closed = nltest::ReaderNow();
      GetToken(netlist::kTokAny);
      const nltest::ReaderState opened = nltest::ReaderNow();
      const std::string afterOpened = nltest::TokensLeft();
      open(c.text);
      // A pass of its own up to the ")": the tokens left after it include the next "(", which the
      // pass above had already read.
      GetToken(netlist::kTokAny), GetToken(netlist::kTokAny), GetToken(netlist::kTokAny);
      const std::string afterClosed = nltest::TokensLeft();
      // Taken whole, when it is.
      open(c.text);
      // ScanPairList only fills pair and must not move the reader, so that on a refusal the caller
      // can still read the same pair token by token.
      const nltest::ReaderState before = nltest::ReaderNow();
      netlist::PairList pair;
      // The '?' is the first character that rules out a net: "(A ?NC1)" is refused though its
      // tokens are plain. A wrong answer ends the test, as pair could not be relied on below.
      ASSERT_EQ(netlist::ScanPairList('?', pair), c.taken) << c.name;
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken by the look";
      if (!c.taken) continue;
      EXPECT_EQ(std::string(pair.first), pin) << c.name;
      EXPECT_EQ(std::string(pair.second), net) << c.name;
      netlist::TakePairList(pair);
      EXPECT_EQ(pair.opensNext, c.opensNext) << c.name;
      // "(A B)(C D)" must match four reads after the open, and "(A B)&" only three, with the "&"
      // still to be read.
      EXPECT_EQ(nltest::ReaderNow(), pair.opensNext ? opened : closed) << c.name;
      EXPECT_EQ(nltest::TokensLeft(), pair.opensNext ? afterOpened : afterClosed) << c.name;
      EXPECT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
    }
}

// A run of pairs looked at one after another and taken at its last leaves
// the reader as the tokens of all of them read one by one would; the run
// stops before the first pair that is not plain, which is then read as it
// always was.
TEST_F(PairList, ARunOfPlainPairsIsTakenAsItsTokensWouldBe) {
  // The first pair is plain in these rows, so a run has at least one pair. A NUL shows how place
  // matters: right after a "(" it is passed over like a blank, but inside a pin it would cut the
  // text short, so the run stops.
  struct Case {
    const char *name;
    std::string text; // "(", then the first pair's rest and what follows
    // Counts up to the first pair that is not plain. In "(A B) (C ?NC) (E F)" it is 1, as the
    // plain third pair is not reached.
    size_t pairs;     // the pairs of the run
  } cases[] = {
      {"pairs apart by one blank", "(1 N1) (2 N2) (3 N3))\n(", 3},
      {"pairs on lines of their own", "(1 N1)\n  (2 N2)\n\n (3 N3)\n)", 3},
      {"pairs right after each other", "(A B)(C D)(E F))", 3},
      {"commas and line ends in the fields", "(A,B\n) (\nC,D\n)\n(E\nF)X", 3},
      {"a pair that ends the list", "(A B) (C D))", 2},
      {"a net of ? stops the run", "(A B) (C ?NC) (E F)", 1},
      {"a pair without a net stops the run", "(A B) (C) (E F)", 1},
      {"a nested list stops the run", "(A B) (C (D)) (E F)", 1},
      {"a third field stops the run", "(A B) (C D E) (F G)", 1},
      {"an empty pair stops the run", "(A B) () (F G)", 1},
      {"a carriage return before the next pair", "(A B)\r\n(C D) (E F)", 1},
      {"a carriage return right after a (", "(A B) (\r\nC D) (E F)", 1},
      {"a carriage return in the next pair", "(A B) (C\r\nD) (E F)", 1},
      {"Ctrl-Z right after a (", "(A B) (\x1a C D)", 1},
      {"Ctrl-Z in the next pair", "(A B) (C \x1a D)", 1},
      {"a NUL in the next pin", std::string("(A B) (C\0D E) (F G)", 20), 1},
      {"a NUL right after a (", std::string("(A B) (\0C D) (F G)", 19), 3},
      {"the end of the file in the next pair", "(A B) (C D", 1},
      {"the end of the file after a (", "(A B) (", 1},
      {"fields of eighty characters",
       "(A B) (" + std::string(80, 'P') + " " + std::string(80, 'N') + ") (C D))", 3},
      {"a pin of eighty-one characters", "(A B) (" + std::string(81, 'P') + " N) (C D)", 1},
      {"a run that ends the read buffer", kNearEdge.substr(12) + "(A B) (C D)(", 2},
      {"a run across the read buffer's end", kNearEdge.substr(8) + "(A B) (C D) (E F)", 2},
      {"a run whose next ( ends the read buffer", kNearEdge.substr(7) + "(A B) (C D) (E F)", 2},
      {"sixteen blanks before the next pair", "(A B) (C D)" + std::string(16, ' ') + "(E F))", 3},
      {"fifteen blanks and line feeds before the next pair",
       "(A B) (C D)\n" + std::string(13, ' ') + "\n(E F))", 3},
      {"a NUL among the blanks after a pair", std::string("(A B) (C D) \0 (E F))", 20), 3},
      {"Ctrl-Z among the blanks after a pair", "(A B) (C D) \x1a(E F)", 2},
      {"a carriage return after a pair of a run", "(A B) (C D)\r\n(E F)", 2},
      {"a brace after the last pair of a run", "(A B) (C D)}(E F)", 2},
      {"many pairs",
       [] {
         // Every ninth pair, from the first on, is followed by a line feed and two blanks, the
         // others by one blank: "(0 NET_0)\n  (1 NET_1) ". With 300 pairs even the largest batch
         // below has to be filled many times.
         std::string t;
         for (int i = 0; i < 300; ++i)
           t +=
               "(" + std::to_string(i) + " NET_" + std::to_string(i % 7) + (i % 9 ? ") " : ")\n  ");
         return t + ")";
       }(),
       300},
  };
  for (const std::string &tail : {std::string(), std::string(40, ' ')})
    for (const auto &c0 : cases) {
      auto c = c0;
      c.text += tail;
      // Read token by token: each pair's pin and net, then the last one's
      // ")" and a "(" after it.
      std::string byTokens;
      // Opens the text afresh and stops right after the last pair's ")", so it can be called again
      // for a second measure. Clearing byTokens keeps the second call from doubling it.
      const auto readPairs = [&] {
        open(c.text);
        byTokens.clear();
        for (size_t i = 0; i < c.pairs; ++i) {
          // The first pair's "(" is already the current token after the open, so only the later
          // pairs have one to read.
          if (i > 0) GetToken(netlist::kTokAny); // the pair's "("
          for (int field = 0; field < 2; ++field) {
            GetToken(netlist::kTokAny);
            byTokens += std::string(Tok().text) + "|";
          }
          GetToken(netlist::kTokAny); // its ")"
        }
      };
      readPairs();
      const nltest::ReaderState closed = nltest::ReaderNow();
      const std::string afterClosed = nltest::TokensLeft();
      // Read again from the start, because the tokens left were collected in between and the state
      // after one more token is needed too.
      readPairs();
      GetToken(netlist::kTokAny);
      const nltest::ReaderState opened = nltest::ReaderNow();
      const std::string afterOpened = nltest::TokensLeft();
      // Taken as a run.
      open(c.text);
      const nltest::ReaderState before = nltest::ReaderNow();
      // Two slots are enough for a run of any length: each look starts from the last good pair and
      // writes the next one into the other slot.
      netlist::PairList pairs[2];
      ASSERT_TRUE(netlist::ScanPairList('?', pairs[0])) << c.name;
      std::string taken = std::string(pairs[0].first) + "|" + std::string(pairs[0].second) + "|";
      size_t n = 1, last = 0;
      // The index flips between 0 and 1 only when a pair is found, so after a failed look
      // pairs[last] is still the last good pair. For three pairs it goes 0, 1, 0 and n ends at 3.
      while (netlist::ScanNextPair('?', pairs[last], pairs[last ^ 1])) {
        last ^= 1;
        taken += std::string(pairs[last].first) + "|" + std::string(pairs[last].second) + "|";
        ++n;
      }
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken by the looks";
      EXPECT_EQ(n, c.pairs) << c.name;
      // The texts and states read by tokens hold for exactly c.pairs pairs, so after a wrong count
      // the comparisons below would only add noise.
      if (n != c.pairs) continue;
      EXPECT_EQ(taken, byTokens) << c.name;
      // Taking the last pair takes the whole run, since the looks before it left the reader at the
      // first pair's "(".
      netlist::TakePairList(pairs[last]);
      EXPECT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
      EXPECT_EQ(nltest::ReaderNow(), pairs[last].opensNext ? opened : closed) << c.name;
      EXPECT_EQ(nltest::TokensLeft(), pairs[last].opensNext ? afterOpened : afterClosed) << c.name;
      // Taken in batches of a few, the first pair with the others where the
      // run can start before it: the same pairs, the reader left the same.
      for (size_t most : {size_t(1), size_t(2), size_t(7), size_t(32)}) {
        open(c.text);
        netlist::PairList pair;
        // Leaves only the loop over the batch sizes. Whether a run can start depends on the text
        // alone, so another size would not change it, and the run was already checked pair by pair
        // above.
        if (!netlist::StartPairs(pair)) break;
        EXPECT_EQ(nltest::ReaderNow(), before) << c.name;
        std::string_view runs[32][2];
        std::string batched;
        size_t found = 0, got = 0;
        // A full batch says nothing about what follows, so another call is made; a short one ends
        // the run. The 300 pairs in batches of 32 take ten calls, nine full and one of 12. Three
        // pairs in batches of one take four, the last finding none.
        do {
          got = netlist::ScanNextPairs('?', pair, most, runs);
          // The fields are copied out before the next call, which fills runs from its start again.
          for (size_t i = 0; i < got; ++i)
            batched += std::string(runs[i][0]) + "|" + std::string(runs[i][1]) + "|";
          found += got;
        } while (got == most);
        EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken by the looks";
        EXPECT_EQ(found, c.pairs) << c.name << " in batches of " << most;
        if (found != c.pairs) continue;
        EXPECT_EQ(batched, byTokens) << c.name << " in batches of " << most;
        // The last call may have found nothing, as when the count is a multiple of the batch size.
        // It must then leave pair at the last pair found, or this would take the wrong stretch.
        netlist::TakePairList(pair);
        EXPECT_EQ(nltest::ReaderNow(), pair.opensNext ? opened : closed) << c.name;
        EXPECT_EQ(nltest::TokensLeft(), pair.opensNext ? afterOpened : afterClosed) << c.name;
      }
    }
}

// A run starts before its first pair only where the current character is
// the pin's first, as the buffer holds it; elsewhere the first pair is left
// to ScanPairList.
TEST_F(PairList, ARunStartsBeforeItsFirstPairOnlyAtAPlainPin) {
  // Only the character after the "(" decides, not the pair behind it. That is why "(()" and a net
  // of ? count as starts: the look that follows is the one to refuse them.
  struct Case {
    const char *name;
    std::string text;
    bool starts;
  } cases[] = {
      {"a pin right after the (", "(1 N1) (2 N2)", true},
      {"a net of ? first: the look finds no pair", "(1 ?NC) (2 N2)", true},
      {"a blank after the (", "( 1 N1)", false},
      {"a line feed after the (", "(\n1 N1)", false},
      {"a carriage return after the (", "(\r\n1 N1)", false},
      {"punctuation after the (", "(()", true},
      {"the end of the file after the (", "(", false},
      {"a ( that ends the read buffer, its pin read into the next",
       kNearEdge.substr(0, 65535) + "(1 N1)", true},
  };
  for (const auto &c : cases) {
    open(c.text);
    const nltest::ReaderState before = nltest::ReaderNow();
    netlist::PairList pair;
    EXPECT_EQ(netlist::StartPairs(pair), c.starts) << c.name;
    // Holds for both answers: a start that succeeds takes nothing either, and one that fails
    // leaves the first pair to be read in the other way.
    EXPECT_EQ(nltest::ReaderNow(), before) << c.name;
  }
}

TEST_F(PairList, APlainHeaderIsTakenWithItsFirstPinsStart) {
  // A plain header is four fields with a "(" behind them, so too few fields, a fifth one or a ")"
  // in that place are refused. In the row that fills 32 bytes, "1", ten F, R and fifteen V with
  // the blanks between them make 30, the line feed is the 31st and the "(" the 32nd. The row after
  // it is one byte longer.
  struct Case {
    const char *name;
    std::string text; // "(", then the header and the first pin's "("
    bool taken;
  } cases[] = {
      {"a header on its line", "(1 DIP14 U1 7400\n  (1 A))", true},
      {"fields parted by commas and line ends", "(1,DIP14\nU1 7400,(1 A))", true},
      {"blanks before the first field", "( \t1 DIP14 U1 7400 (1 A))", true},
      {"fields of eighty characters",
       "(" + std::string(80, 'I') + " F R " + std::string(80, 'V') + " (", true},
      {"a header that ends the read buffer", kNearEdge.substr(3) + "(1 F R V(", true},
      {"a missing value", "(1 DIP14 U1 (1 A))", false},
      {"no pins", "(1 DIP14 U1 7400)\n(", false},
      {"a fifth field", "(1 DIP14 U1 7400 X (1 A))", false},
      {"punctuation for a field", "(1 DIP14 & 7400 (1 A))", false},
      {"a field of eighty-one characters", "(1 DIP14 U1 " + std::string(81, 'V') + " (1 A))",
       false},
      {"a NUL in a field", std::string("(1 DIP14 U\0 7400 (1 A))", 24), false},
      {"a carriage return line end", "(1 DIP14 U1 7400\r\n(1 A))", false},
      {"Ctrl-Z in the header", "(1 DIP14 U1\x1a 7400 (1 A))", false},
      {"the end of the file in the header", "(1 DIP14 U1 7400", false},
      {"a header across the read buffer's end", kNearEdge + "(1 DIP14 U1 7400 (1 A))", false},
      {"a blank after the value", "(1 DIP14 U1 7400 (1 A))", true},
      {"two blanks between fields", "(1  DIP14 U1 7400\n(1 A))", true},
      {"a line feed between fields", "(1 DIP14\nU1 7400\n(1 A))", true},
      {"blanks after the value's line end", "(1 DIP14 U1 7400\n \n  (1 A))", true},
      {"a value that ends at a comma", "(1 DIP14 U1 7400,(1 A))", true},
      {"a header that fills a look of 32 bytes",
       "(1 " + std::string(10, 'F') + " R " + std::string(15, 'V') + "\n(1 A))", true},
      {"a header one byte past the look",
       "(1 " + std::string(10, 'F') + " R " + std::string(16, 'V') + "\n(1 A))", true},
      {"a brace after the value", "(1 DIP14 U1 7400}(1 A))", false},
      {"a carriage return after the value's line end", "(1 DIP14 U1 7400\n\r(1 A))", false},
  };
  for (const std::string &tail : {std::string(), std::string(40, ' ')})
    for (const auto &c0 : cases) {
      auto c = c0;
      c.text += tail;
      open(c.text);
      std::string fields;
      // Four fields, then one more read for the first pin's "(", which is where TakeHeadList must
      // leave the reader.
      for (int i = 0; i < 4; ++i) {
        GetToken(netlist::kTokAny);
        fields += std::string(Tok().text) + "|";
      }
      GetToken(netlist::kTokAny);
      const nltest::ReaderState byTokens = nltest::ReaderNow();
      const std::string afterTokens = nltest::TokensLeft();
      open(c.text);
      const nltest::ReaderState before = nltest::ReaderNow();
      netlist::HeadList head;
      // The 4 is the number of fields asked for. A wrong answer ends the test, since head is used
      // below only when it was filled.
      ASSERT_EQ(netlist::ScanHeadList(4, head), c.taken) << c.name;
      EXPECT_EQ(nltest::ReaderNow(), before) << c.name << ": nothing is taken by the look";
      if (!c.taken) continue;
      std::string taken;
      // Every field held is joined with its own "|", so a missing or surplus field shows up in the
      // comparison as well as a wrong text.
      for (std::string_view f : head.fields)
        taken += std::string(f) + "|";
      EXPECT_EQ(taken, fields) << c.name;
      netlist::TakeHeadList(head);
      // The current token must now be the first pin's "(", the same starting point that the pair
      // looks have in the tests above, so pairs can be looked at right after a header.
      EXPECT_EQ(nltest::ReaderNow(), byTokens) << c.name;
      EXPECT_EQ(nltest::TokensLeft(), afterTokens) << c.name;
      EXPECT_EQ(frame::StatusText(11), "") << c.name << ": nothing reported";
    }
}

} // namespace
