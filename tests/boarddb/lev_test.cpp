// The layer store: the default table, Put's side effects and the searches.
#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/thru.h"

namespace {

using Layers = Board;

// Samples the table at the ends of its runs. Slots 5 to 16 are numbered from INNER1 to INNER12 and
// share one library name, slots 27 to 30 are named by their number, and mirrored layers point at
// each other, such as 1 and 2 or 17 and 18.
TEST_F(Layers, DefaultTable) {
  init();
  struct Case {
    int16_t slot;
    const char *name, *nick, *lib;
    int mirror;
  } cases[] = {
      {0, "GLOBAL", "0", "0", 0},        {1, "TOP", "TOP", "TOP", 2},
      {2, "BOTTOM", "BOT", "BOT", 1},    {4, "POWER", "PWR", "PLANE", 0},
      {5, "INNER1", "IN1", "INNER", 0},  {16, "INNER12", "IN12", "INNER", 0},
      {17, "SMTOP", "SMT", "SMTOP", 18}, {22, "SSBOT", "SSB", "SSBOT", 21},
      {26, "DRILL", "DRL", "DRILL", 0},  {27, "27", "27", "27", 0},
      {30, "30", "30", "30", 0},
  };
  for (const auto &c : cases) {
    Lev l;
    LevGet(c.slot, &l);
    EXPECT_STREQ(NameStr(l.name), c.name) << c.slot;
    EXPECT_STREQ(NameStr(l.nickname), c.nick) << c.slot;
    EXPECT_STREQ(NameStr(l.libName), c.lib) << c.slot;
    EXPECT_EQ(l.mirror, c.mirror) << c.slot;
    EXPECT_EQ(l.PP, 600);
    EXPECT_EQ(l.flags, 0);
  }
}

TEST_F(Layers, FindByNameThenNickname) {
  init(2);
  EXPECT_EQ(LevFind("GLOBAL"), 0) << "slot 0 is never searched";
  EXPECT_EQ(LevFind("BOT"), 2);
  EXPECT_EQ(LevFind("TOP"), 1);
  EXPECT_EQ(LevFind("GND"), 0) << "slot 3 lies above the layer count";
  EXPECT_EQ(LevFind("bottom"), 0) << "exact texts only";
  EXPECT_EQ(LevFind(""), 0);
  // BOTTOM is layer 2's name, and this search looks at nicknames only.
  EXPECT_EQ(LevNickFind("BOTTOM"), 0);
  EXPECT_EQ(LevNickFind("BOT"), 2);
  // A text that is one layer's name and another's nickname: the name wins.
  Lev l;
  LevGet(1, &l);
  // Layer 1 now has the nickname that is layer 2's name. LevFind must go through all names before
  // any nickname; testing both slot by slot would return 1.
  l.nickname = NameCreate("BOTTOM");
  LevPut(1, &l);
  EXPECT_EQ(LevFind("BOTTOM"), 2);
  EXPECT_EQ(LevNickFind("BOTTOM"), 1);
}

TEST_F(Layers, PutGivesIdsAndRaisesRequestsOnlyOnChange) {
  init();
  Lev l;
  LevGet(3, &l);
  l.flags = LEV_FLAG_JUMPER;
  LevPut(3, &l);
  EXPECT_LT(l.id, 0) << "the caller's record gets the id";
  Db h = header();
  EXPECT_NE(h.flags & DB_FLAG_JUMPER_REPAIR, 0);
  EXPECT_EQ(h.changed, 1);
  // Cleared so that a request raised by the next Put would show.
  h.flags = 0;
  DbPut(&h);
  int32_t id = l.id;
  // The flag was already set in the stored record, so nothing changes and the id is kept.
  LevPut(3, &l);
  EXPECT_EQ(header().flags & DB_FLAG_JUMPER_REPAIR, 0) << "still a jumper: no new request";
  EXPECT_EQ(l.id, id);
  LevGet(25, &l);
  l.flags = LEV_FLAG_DRILL;
  LevPut(25, &l);
  EXPECT_EQ(kv::ThruDrillLev(), 25);
}

TEST_F(Layers, CreateStopsAtThirty) {
  init(29);
  EXPECT_EQ(kv::LevCreate(), 30);
  // A full table is reported by 0, not by a fatal error, and the count stays at 30.
  EXPECT_EQ(kv::LevCreate(), 0);
  EXPECT_EQ(header().layerCount, 30);
}

TEST_F(Layers, Failures) {
  Lev l{};
  EXPECT_EQ(fatalCode([this] { init(31); }), 21312);
  EXPECT_EQ(fatalCode([&] { LevGet(31, &l); }), 21340);
  EXPECT_EQ(fatalCode([&] { LevPut(-1, &l); }), 21342);
  // With no board open even the valid slot 1 is fatal, under another code than a slot out of
  // range.
  closeAllBoards();
  EXPECT_EQ(fatalCode([&] { LevGet(1, &l); }), 21309);
  EXPECT_EQ(fatalCode([] { LevFind("TOP"); }), 21306);
}

} // namespace
