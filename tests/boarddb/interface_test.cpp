// The library interface beyond the stores: the extractor's upper-case names,
// the names of the error kinds, and the layer lookup by library name.
#include <cstring>
#include <set>
#include <string>

#include "board_fixture.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/aliases.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"

namespace {

using Interface = Board;

TEST_F(Interface, UpperCaseNamesActAsTheirMixedCaseNames) {
  init();
  uint32_t h = NAMECREATE("U25");
  EXPECT_EQ(h, NameCreate("U25"));
  EXPECT_EQ(NAMEFIND("U25"), h);
  EXPECT_EQ(NAMEFIND("never entered"), 0u);
  char buf[32] = {};
  NAMELOAD(h, sizeof buf, buf);
  EXPECT_STREQ(buf, "U25");
  char a[128] = {}, b[128] = {};
  EXPECT_EQ(DBVERSION(a), DbVersion(b));
  EXPECT_STREQ(a, b);
  Lev l1, l2;
  EXPECT_EQ(DBDEFAULT(KIND_LEV, &l1, 4), DbDefault(KIND_LEV, &l2, 4));
  EXPECT_EQ(std::memcmp(&l1, &l2, sizeof l1), 0);
  EXPECT_EQ(DLLINIT(5003, nullptr, nullptr, nullptr, "x"), 0) << "another version is refused";
}

TEST_F(Interface, EveryErrorKindHasItsOwnUpperCaseWord) {
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  std::set<std::string> seen;
  for (int16_t kind = 1; kind <= 31; ++kind) {
    uint16_t id = ErrorTypeName(kind);
    ASSERT_NE(id, 0) << kind;
    std::string name = LangStr(id);
    ASSERT_FALSE(name.empty()) << kind;
    for (char c : name)
      EXPECT_TRUE(c >= 'A' && c <= 'Z') << "the reader upper-cases words: " << name;
    EXPECT_TRUE(seen.insert(name).second) << "two kinds named " << name;
  }
  for (int16_t kind : {0, 32, -1})
    EXPECT_EQ(ErrorTypeName(kind), 0) << kind;
}

TEST_F(Interface, LevLibFindTakesTheLibraryNameThenAnyNameIgnoringCase) {
  init(26);
  struct Case {
    const char *word;
    int16_t slot;
  } cases[] = {
      {"PLANE", 3},  // library name shared by GND and POWER: the first
      {"INNER", 5},  // library name of the inner layers
      {"bot", 2},    // nickname, other case
      {"Bottom", 2}, // name, other case
      {"smtop", 17}, // library name, other case
      {"GLOBAL", 0}, // slot 0 is never a board layer
      {"NOSUCH", 0}, //
      {"", 0},       //
      {"TOPX", 0},   // the whole word counts
  };
  for (const auto &c : cases)
    EXPECT_EQ(LevLibFind(c.word), c.slot) << c.word;
  closeAllBoards();
  CreateDatabase("two.vek");
  init(2);
  EXPECT_EQ(LevLibFind("PLANE"), 0) << "layers above the count are not searched";
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { LevLibFind("TOP"); }), 21310);
}

} // namespace
