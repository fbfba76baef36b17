// Several boards in memory with one current.
#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"

namespace {

using Contexts = Board;

TEST_F(Contexts, NewestFirstAndCaseBlindNames) {
  int16_t a = kv::DbCurrent();
  CreateDatabase("Board.VEK");
  int16_t b = kv::DbCurrent();
  EXPECT_NE(a, b);
  // Both lookups use other letter cases than the names were created with, and each still has to
  // find its own board.
  EXPECT_EQ(kv::DbFindByName("TEST.vek"), a);
  EXPECT_EQ(kv::DbFindByName("board.vek"), b);
  CreateDatabase("board.vek");
  EXPECT_EQ(kv::DbFindByName("BOARD.VEK"), kv::DbCurrent()) << "the newer of two";
  EXPECT_EQ(kv::DbFindByName("none"), 0);
}

TEST_F(Contexts, ClosingMakesTheNewestRemainingCurrent) {
  int16_t first = kv::DbCurrent();
  CreateDatabase("second");
  int16_t second = kv::DbCurrent();
  CreateDatabase("third");
  // Selecting the oldest board first means the close takes away one that is not the newest. Second
  // and third remain, and third, created last, becomes current.
  kv::DbSelect(first);
  kv::DbClose();
  EXPECT_EQ(kv::DbFindByName("test.vek"), 0);
  EXPECT_NE(kv::DbCurrent(), second) << "the newest, not the one current before";
  EXPECT_EQ(kv::DbCurrent(), kv::DbFindByName("third"));
}

TEST_F(Contexts, SelectingSwitchesEveryStore) {
  DbInit();
  int16_t a = kv::DbCurrent();
  NameCreate("ONLY_ON_A");
  CompCreate();
  CreateDatabase("b");
  // Without this call the new board's header would still show its table sizes, compCount 500 among
  // them, and the check for 0 below would fail.
  DbInit();
  EXPECT_EQ(NameFind("ONLY_ON_A"), 0u);
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.compCount, 0);
  kv::DbSelect(a);
  DbGet(&h);
  EXPECT_EQ(h.compCount, 1);
  EXPECT_NE(NameFind("ONLY_ON_A"), 0u);
}

TEST_F(Contexts, Failures) {
  // 239 is within the range of ids, so the error comes from no open board having that number.
  EXPECT_EQ(fatalCode([] { kv::DbSelect(239); }), 5200306);
  closeAllBoards();
  kv::DbClose(); // nothing open: nothing happens
  EXPECT_EQ(fatalCode([] { kv::DbCurrent(); }), 5200303);
}

TEST_F(Contexts, IdsAreHeapNumbersOutsideTheReservedOnes) {
  // None of these boards is closed, so twenty new ids are in use at the same time.
  for (int i = 0; i < 20; ++i) {
    CreateDatabase("many");
    int16_t id = kv::DbCurrent();
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 240);
    for (int r : {1, 2, 4, 6, 9, 10, 11, 13})
      EXPECT_NE(id, r);
  }
}

TEST_F(Contexts, BulkModeBelongsToTheContext) {
  kv::DbSetBulk(true);
  CreateDatabase("other");
  EXPECT_FALSE(kv::DbBulk());
  // Closing the newer board makes the fixture's board current again, with its bulk mode still on.
  kv::DbClose();
  EXPECT_TRUE(kv::DbBulk());
}

} // namespace
