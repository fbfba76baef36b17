// The value words: every word the writer writes is read back as its value,
// and the reader's own rules of comparison hold.
#include <gtest/gtest.h>

#include <string>

#include "tests/interchange/vkx_fixture.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_words.h"

namespace {

using namespace xchg;

// The word as it reaches the reader when written bare: upper-cased.
std::string upper(const char *w) {
  std::string s = w;
  // Only a to z change, so digits and signs pass through and the result doesn't depend on the
  // locale.
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Each list is swept by value, not by word: WordOf gives the word, ValueOf must give the value
// back.
TEST(VkxWords, EveryWrittenWordReadsBack) {
  struct Case {
    const char *name;
    WordList list;
    bool bare; // written as a bare word, so the reader sees it upper-cased
    int named; // how many values have a word
  };
  const Case cases[] = {
      {"attribute owner kinds", WordList::AttrOwnerKind, true, 22},
      {"attribute second kinds", WordList::AttrSecondKind, true, 24},
      {"attribute kinds", WordList::AttrKind, true, 25},
      {"marker object kinds", WordList::ErrObjectKind, true, 3},
      {"exit rules", WordList::ExitRule, false, 3},
      {"directions", WordList::Direction, true, 5},
      {"diagonal modes", WordList::Diag, true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int named = 0;
    // A value without a word is skipped and doesn't end the sweep, since lists have gaps: AttrKind
    // has no word for 17 but has one for 18.
    for (int v = 0; v < 256; ++v) {
      const char *w = WordOf(c.list, v);
      if (!w) continue;
      ++named;
      // Exit rules keep their case here because they are compared exactly; upper-cased they would
      // not be found.
      std::string read = c.bare ? upper(w) : std::string(w);
      EXPECT_EQ(ValueOf(c.list, read.c_str()), v) << w;
    }
    // Without this count a list that lost its words would pass, as skipped values check nothing.
    EXPECT_EQ(named, c.named);
  }
}

TEST(VkxWords, TheReadersRulesOfComparison) {
  struct Case {
    const char *name;
    WordList list;
    const char *word;
    int value;
  };
  const Case cases[] = {
      {"a bare owner kind", WordList::AttrOwnerKind, "COMP", 10},
      {"a quoted owner kind keeps its case and is none", WordList::AttrOwnerKind, "Comp", -1},
      {"the layer owner is L", WordList::AttrOwnerKind, "L", 6},
      {"the layer second kind is Lev", WordList::AttrSecondKind, "LEV", 6},
      {"an attribute kind", WordList::AttrKind, "NETWIDTHBYLEV", 18},
      {"no kind 17", WordList::AttrKind, "ERROR", -1},
      {"an exit rule is compared exactly", WordList::ExitRule, "any", -1},
      {"a direction in any case", WordList::Direction, "left", 4},
      {"a diagonal mode in any case", WordList::Diag, "MAX", 3},
      {"Other is written, never read", WordList::PadShape, "OTHER", -1},
      {"Thermal is ThermalRelief", WordList::PadShape, "THERMAL", 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValueOf(c.list, c.word), c.value);
  }
  EXPECT_EQ(WordOf(WordList::AttrKind, 17), nullptr);
  // Shape 8 has a word but "OTHER" reads as -1, so PadShape can't join the round-trip table above.
  EXPECT_STREQ(WordOf(WordList::PadShape, 8), "Other");
  EXPECT_STREQ(WordOf(WordList::PadShape, 6), "ThermalRelief");
  EXPECT_EQ(WordOf(WordList::PadShape, 9), nullptr);
}

TEST(VkxWords, PadShapesByTheirKeywords) {
  vkxtest::StartCatalogue();
  vkxtest::LexOver lex("");
  // Stops at 7, the last shape that reads back. Shape 6 goes "ThermalRelief", "THERMALRELIEF", its
  // key code, then 6 again.
  for (int shape = 0; shape <= 7; ++shape) {
    const char *w = WordOf(WordList::PadShape, shape);
    // Must end the test on null, because upper builds a string from w.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PadShapeOf(LexLookup(upper(w).c_str())), shape) << w;
  }
  // The short keyword gives 6 too, so two keywords share one shape.
  EXPECT_EQ(PadShapeOf(KEY_THERMAL), 6);
  EXPECT_EQ(PadShapeOf(KEY_OTHER), -1);
  EXPECT_EQ(PadShapeOf(KEY_UID), -1);
}

} // namespace
