// Corner-list primitives of connection records.
#include <memory>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/net.h"
#include "tests/testutil.h"

namespace {

// Builds a connection on the heap from a list of corners. The record is cleared first, so corners
// beyond the list read as zero and a test may raise the count by hand. The two ends differ in
// component and pin, which is what lets the reverse test see them change places.
std::unique_ptr<Conn> conn(std::vector<ConnCorner> corners) {
  auto c = std::make_unique<Conn>();
  *c = Conn{};
  c->compA = 3, c->pinA = 1, c->compB = 5, c->pinB = 2;
  c->corners = int16_t(corners.size());
  for (size_t i = 0; i < corners.size(); ++i)
    c->corner[i] = corners[i];
  return c;
}

TEST(Corners, DeleteKeepsTheNarrowestWidthOnTheArrivingPiece) {
  auto c = conn({{0, 0, cornerInfo(1, 0, 10)},
                 {10, 0, cornerInfo(1, 0, 20)},
                 {20, 0, cornerInfo(2, 1, 5)},
                 {30, 0, cornerInfo(2, 0, 40)}});
  // Corner 2 goes, so the piece from corner 1 (level 1, width 20) and the one from corner 2 (level
  // 2, width 5) become one. It keeps the level of corner 1 and takes the smaller width, 5; the via
  // of the deleted corner is lost.
  kv::ConnDeleteCorners(c.get(), 2, 1);
  ASSERT_EQ(c->corners, 3);
  EXPECT_EQ(c->corner[0].info, cornerInfo(1, 0, 10));
  EXPECT_EQ(c->corner[1].info, cornerInfo(1, 0, 5));
  EXPECT_EQ(c->corner[2].x, 30);
  kv::ConnDeleteCorners(c.get(), 0, 0);
  EXPECT_EQ(c->corners, 3) << "n = 0 changes nothing";
  // Corners 0 and 1 go, with no corner before them to take over a width, so the corner at x 30
  // moves to the front.
  kv::ConnDeleteCorners(c.get(), 0, 2);
  ASSERT_EQ(c->corners, 1);
  EXPECT_EQ(c->corner[0].x, 30) << "at the front no piece arrives";
}

TEST(Corners, InsertCopiesTheCornerWithoutItsMarks) {
  auto c = conn({{0, 0, cornerInfo(1, 0, 10)},
                 {10, 5, cornerInfo(2, 3, 20, CORNER_LOCKED | CORNER_ARC | CORNER_LATCHED)},
                 {20, 0, cornerInfo(0, 0, 0)}});
  // The corner at position 1 is followed by its two copies, and the old corner 2 moves to 4. All
  // three corners at 10,5 keep level 2, via 3 and width 20, but none has a mark any more, not even
  // the one that was there before.
  kv::ConnInsertCorners(c.get(), 1, 2);
  ASSERT_EQ(c->corners, 5);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(c->corner[k].x, 10) << k;
    EXPECT_EQ(c->corner[k].y, 5) << k;
    EXPECT_EQ(c->corner[k].info, cornerInfo(2, 3, 20)) << k;
  }
  EXPECT_EQ(c->corner[4].x, 20);
  // With five corners, position 5 is one past the last, so this insert appends.
  kv::ConnInsertCorners(c.get(), 5, 1);
  EXPECT_EQ(c->corners, 6) << "pos may be the count";
}

TEST(Corners, LimitsAndRangeChecks) {
  testutil::SinkGuard sink;
  auto c = conn({});
  // Only the count is raised; the corners it now covers are the zeros of the cleared record.
  c->corners = 998;
  kv::ConnInsertCorners(c.get(), 0, 1);
  EXPECT_EQ(c->corners, 999);
  kv::ConnInsertCorners(c.get(), 0, 1);
  EXPECT_EQ(c->corners, 1000) << "a connection grows to what the store holds";
  // A code of 0 means the call must succeed. Inserting at 1000 into 1000 corners is a valid
  // position, so the row fails for lack of room, with 5240022 and not 5240020. For deletion the
  // end decides: 3 + 2 = 5 reaches the count and passes, 3 + 3 = 6 goes beyond it.
  struct Case {
    const char *what;
    int16_t count, pos, n;
    bool insert;
    int32_t code;
  } cases[] = {
      {.what = "insert two into 999",
       .count = 999,
       .pos = 0,
       .n = 2,
       .insert = true,
       .code = 5240022},
      {.what = "insert into a full connection",
       .count = 1000,
       .pos = 0,
       .n = 1,
       .insert = true,
       .code = 5240022},
      {.what = "insert into a full connection at its end",
       .count = 1000,
       .pos = 1000,
       .n = 1,
       .insert = true,
       .code = 5240022},
      {.what = "insert none", .count = 5, .pos = 0, .n = 0, .insert = true, .code = 5240022},
      {.what = "insert past the count",
       .count = 5,
       .pos = 6,
       .n = 1,
       .insert = true,
       .code = 5240020},
      {.what = "insert before the first",
       .count = 5,
       .pos = -1,
       .n = 1,
       .insert = true,
       .code = 5240020},
      {.what = "delete at the count",
       .count = 5,
       .pos = 5,
       .n = 1,
       .insert = false,
       .code = 5240025},
      {.what = "delete past the end",
       .count = 5,
       .pos = 3,
       .n = 3,
       .insert = false,
       .code = 5240027},
      {.what = "delete a negative number",
       .count = 5,
       .pos = 3,
       .n = -1,
       .insert = false,
       .code = 5240027},
      {.what = "delete to the end", .count = 5, .pos = 3, .n = 2, .insert = false, .code = 0},
  };
  for (const auto &k : cases) {
    // Each row sets its own count, so no row depends on what the one before left in the record.
    c->corners = k.count;
    int32_t code = fatalCode([&] {
      if (k.insert)
        kv::ConnInsertCorners(c.get(), k.pos, k.n);
      else
        kv::ConnDeleteCorners(c.get(), k.pos, k.n);
    });
    EXPECT_EQ(code, k.code) << k.what;
  }
}

TEST(Corners, ReverseTakesOnlyWhatARecordCanHold) {
  testutil::SinkGuard sink;
  auto c = conn({});
  struct Case {
    int16_t count;
    // 0 and 1000 are the outermost counts accepted; one step beyond either gives the same code.
    int32_t code;
  } cases[] = {{0, 0}, {1000, 0}, {1001, 5239091}, {-1, 5239091}};
  for (const auto &k : cases) {
    c->corners = k.count;
    EXPECT_EQ(fatalCode([&] { kv::ConnReverse(c.get()); }), k.code) << k.count;
  }
}

TEST(Corners, ReverseTwiceGivesTheConnectionBack) {
  auto c = conn({{0, 0, cornerInfo(1, 2, 10, CORNER_LOCKED)},
                 {10, 0, cornerInfo(2, 0, 20, CORNER_ARC)},
                 {20, 5, cornerInfo(0, 1, 30)},
                 {30, 5, cornerInfo(0, 4, 0, CORNER_LATCHED)}});
  auto original = conn({});
  *original = *c;
  // A corner's level and width describe the piece leaving it, while its via and marks belong to
  // the point. Reversed, new corner k takes via and marks from old corner 3 - k, but level and
  // width from old corner 2 - k. New corner 1 so has via 1 of old corner 2 with level 2 and width
  // 20 of old corner 1.
  kv::ConnReverse(c.get());
  EXPECT_EQ(c->compA, 5);
  EXPECT_EQ(c->pinA, 2);
  EXPECT_EQ(c->compB, 3);
  EXPECT_EQ(c->corner[0].x, 30);
  // Old corner 3's via and mark, with the piece that arrived at it (piece 2).
  EXPECT_EQ(c->corner[0].info, cornerInfo(0, 4, 30, CORNER_LATCHED));
  EXPECT_EQ(c->corner[1].info, cornerInfo(2, 1, 20));
  EXPECT_EQ(c->corner[2].info, cornerInfo(1, 0, 10, CORNER_ARC));
  EXPECT_EQ(c->corner[3].info, cornerInfo(0, 2, 0, CORNER_LOCKED)) << "the last carries no piece";
  kv::ConnReverse(c.get());
  EXPECT_EQ(c->compA, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(c->corner[k].info, original->corner[k].info) << k;
  // No piece leaves the last corner, so a reversal gives it level 0 and width 0. The round trip is
  // exact because the last corner started with those values.
  EXPECT_EQ(c->corner[3].info, cornerInfo(0, 4, 0, CORNER_LATCHED));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(c->corner[k].x, original->corner[k].x) << k;
}

} // namespace

namespace {

// Unlike the corner tests above, these need an open board: the listing shows component and net
// names, and ConnOut is fatal without one.
class ConnDump : public Board {};

TEST_F(ConnDump, FirstLineFlagsAndCornersInUserUnits) {
  testutil::TempDir dir;
  // debug.lis is read by its bare name, so the working directory has to be the temporary one.
  testutil::ChdirGuard cwd(dir.path);
  init(2, 2);
  component(0, 0, 0, 0, "U1");
  int16_t n = NetCreate();
  Net net;
  NetGet(n, &net);
  net.name = NameCreate("N1");
  NetPut(n, &net);
  // The listing divides coordinates by the user divisor, 60: 90 becomes 1.500 and 120 becomes 2.
  // The first piece moves by 90 and 60, neither straight nor at 45 degrees, and is listed as
  // Oblique; the second is horizontal and is not.
  auto rec = conn({{0, 0, cornerInfo(1, 0, 20, CORNER_LOCKED)},
                   {90, 60, cornerInfo(1, 0, 20)},
                   {120, 60, cornerInfo(0, 2, 0, CORNER_ARC)}});
  // Component 0 stands for no component and is listed as Node.
  rec->compA = 1, rec->pinA = 1, rec->compB = 0, rec->pinB = 0, rec->net = 1;
  rec->flags = CONN_FLAG_DISABLED | CONN_FLAG_ARC;
  ASSERT_EQ(OutMode(4), 1);
  ConnOut(rec.get(), "T", 1);
  // The board has no component 9 and no net 7, so their names come out as question marks while the
  // numbers stay. The last argument, 0, leaves out the flags and corner lines.
  rec->compA = 9, rec->net = 7;
  ConnOut(rec.get(), "Short", 0);
  OutMode(0);
  EXPECT_EQ(testutil::readFile("debug.lis"),
            "T: Connection from U1.1 to Node.0 net \"N1\" (1)\r\n"
            "\tFlags= Not-Selected Arc\r\n"
            "    crn:0 [0,0] V:0 Lev:1 W:20 Oblique Locked\r\n"
            "    crn:1 [1.500,1] V:0 Lev:1 W:20\r\n"
            "    crn:2 [2,1] V:2 Arc\r\n"
            "Short: Connection from ???.1 to Node.0 net \"??\" (7)\r\n");
  closeAllBoards();
  EXPECT_EQ(fatalCode([&] { ConnOut(rec.get(), "x", 0); }), 5240201);
}

} // namespace
