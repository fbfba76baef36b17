// Connections brought back to moved pins: whole moves, bends that keep the
// route's directions, stubs, unrouted stretches and locked corners.
#include "repair_fixture.h"

#include "boarddb/repair/stretch.h"
#include "boarddb/stores/conn_state.h"

namespace {

// Two two-pin parts, U1 at (0, 0) and U2 at (10000, 0); each footprint pin
// 1 lies at the part's origin.
class Stretch : public Repair {
protected:
  // init() must come before the repair request, which is written into the board's header, and the
  // request before any route is stored. Otherwise storing a route could already adjust the ends
  // that a test wants to leave off the pins.
  void SetUp() override {
    Repair::SetUp();
    init(4);
    requestRepairs(DB_FLAG_REPAIR); // stores leave the ends where the test puts them
    sym_ = footprint({{0, 0}, {0, 1000}});
    u1_ = component(sym_, 0, 0, 0, "U1");
    u2_ = component(sym_, 10000, 0, 0, "U2");
    net_ = net("N1");
  }
  // Stretches a copy read from the board and does not store it. The stored route keeps its old
  // corners, so a test can move a part, stretch, move it back and stretch the same connection
  // again.
  std::unique_ptr<Conn> stretched(int16_t conn) {
    auto c = getConn(conn);
    kv::ConnStretch(c.get());
    return c;
  }
  int16_t sym_ = 0, u1_ = 0, u2_ = 0, net_ = 0;
};

// Equal moves at both ends shift the inner corners too: (5000, 3000) becomes (5500, 3000).
// Handling each end separately would bend the route for no reason.
TEST_F(Stretch, BothPinsMovedAlikeMoveTheWholeRoute) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {5000, 0}, {5000, 3000}, {10000, 0}});
  moveComp(u1_, 500, 0);
  moveComp(u2_, 500, 0);
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{500, 0}, {5500, 0}, {5500, 3000}, {10500, 0}}));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(layerOf(*c, k), 1) << "no stub at " << k;
}

// With its single piece unrouted there is no copper shape to keep, so each end goes to its pin
// whatever the two moves are: (0, 0) to (0, 700) and 10000 - 300 = 9700.
TEST_F(Stretch, AnUnroutedConnectionTakesThePinsPositions) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {10000, 0}}, {0});
  moveComp(u1_, 0, 700);
  moveComp(u2_, -300, 0);
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 700}, {9700, 0}}));
  EXPECT_EQ(layerOf(*c, 0), 0);
}

TEST_F(Stretch, APinMovedUpBendsTheFirstCornerWithIt) {
  // Leaves pin 1 of U1 horizontally, then turns down.
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {3000, 0}, {3000, -2000}, {10000, -2000}});
  moveComp(u2_, 0, -2000); // U2's pin onto the route's end
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), cornersOf(*getConn(i))) << "nothing moved";
  // The vertical piece absorbs this move. The corner at (3000, 0) follows to (3000, 100), the
  // vertical grows from 2000 to 2100, and the corners after it stay.
  moveComp(u1_, 0, 100);
  c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 100}, {3000, 100}, {3000, -2000}, {10000, -2000}}));
  EXPECT_EQ(layerOf(*c, 0), 1) << "the first piece stays routed and horizontal";
}

TEST_F(Stretch, AMoveOfMoreThanAnInchLeavesAStub) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {3000, 0}, {3000, 5000}, {10000, 5000}});
  // Puts U2's pin on the route's end, so that end needs no repair and the added corner can come
  // from U1's move alone.
  moveComp(u2_, 0, 5000);
  moveComp(u1_, 0, -70000); // an inch is 60000 units
  auto c = stretched(i);
  // The pin's new place is put in front of the old corners, taking the count from four to five,
  // with the old start as the stub's far end.
  EXPECT_EQ(cornersOf(*c), (Pts{{0, -70000}, {0, 0}, {3000, 0}, {3000, 5000}, {10000, 5000}}));
  EXPECT_EQ(layerOf(*c, 0), 0) << "the stub is unrouted";
  EXPECT_EQ(layerOf(*c, 1), 1) << "the old route stays";
}

TEST_F(Stretch, AnUnroutedPieceTakesUpTheMove) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {2000, 0}, {2000, 3000}, {10000, 3000}}, {1});
  moveComp(u2_, 0, 3000);
  // Corners 0 and 1 both shift by (400, 400), which keeps the first piece horizontal. Corner 2
  // stays, so the unrouted piece between them runs askew from (2400, 400) to (2000, 3000), which
  // is allowed since it has no routed direction to keep.
  moveComp(u1_, 400, 400);
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{400, 400}, {2400, 400}, {2000, 3000}, {10000, 3000}}))
      << "corners up to the unrouted piece move";
}

TEST_F(Stretch, ALockedCornerStaysAndIsJoinedByAnUnroutedPiece) {
  int16_t i =
      route(net_, u1_, 1, u2_, 1, {{0, 0}, {2000, 0}, {2000, 3000}, {10000, 3000}}, {}, {1});
  moveComp(u2_, 0, 3000);
  moveComp(u1_, 0, 200);
  auto c = stretched(i);
  // Corner 1 is doubled: its copy at (2000, 200) follows the pin and the original stays at (2000,
  // 0). The lock is dropped from both, as checked below.
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 200}, {2000, 200}, {2000, 0}, {2000, 3000}, {10000, 3000}}));
  EXPECT_EQ(layerOf(*c, 1), 0) << "the copies are joined unrouted";
  EXPECT_EQ(layerOf(*c, 0), 1);
  EXPECT_EQ(layerOf(*c, 2), 1);
  EXPECT_FALSE(c->corner[1].info & CORNER_LOCKED);
  EXPECT_FALSE(c->corner[2].info & CORNER_LOCKED);
}

// Each adjustment of a route whose second end stays: the connection as
// stored, U1's move, and the corners and piece layers it must end with.
TEST_F(Stretch, TheRouteBesideAMovedEndIsBentOrStepped) {
  // In the first case corners 0 and 1 shift by 300 to (300, 0) and (1300, 0). From x 1300 a
  // 45-degree piece reaches the vertical at x 2000 after 700, hence (2000, 700). In the third case
  // the moved pin itself starts the diagonal: from x -200 to 1000 is 1200, hence (1000, 1200).
  struct Case {
    const char *what;
    Pts route;
    int32_t dx, dy;
    // A straight route has no turn to slide. Moved by (-100, -100), it steps through (-100, 0) to
    // the old start and stays routed. Moved by (100, -100), the pin lies beyond the start in the
    // route's own direction; both copies then stay at (0, 0), and the piece from the pin loses its
    // layer.
    Pts want;
    std::vector<int> layers; // of pieces 0 to count - 2
  } cases[] = {
      {"the turn into a vertical slides along it (45 degrees kept)",
       {{0, 0}, {1000, 0}, {2000, 1000}, {2000, 5000}, {10000, 5000}},
       300,
       0,
       {{300, 0}, {1300, 0}, {2000, 700}, {2000, 5000}, {10000, 5000}},
       {1, 1, 1, 1}},
      {"the same with x and y exchanged",
       {{0, 0}, {0, 1000}, {1000, 2000}, {5000, 2000}, {10000, 2000}},
       0,
       300,
       {{0, 300}, {0, 1300}, {700, 2000}, {5000, 2000}, {10000, 2000}},
       {1, 1, 1, 1}},
      {"a 45-degree first piece bends at the vertical",
       {{0, 0}, {1000, 1000}, {1000, 5000}, {10000, 5000}},
       -200,
       0,
       {{-200, 0}, {1000, 1200}, {1000, 5000}, {10000, 5000}},
       {1, 1, 1}},
      {"a straight route steps aside to the left",
       {{0, 0}, {10000, 0}},
       -100,
       -100,
       {{-100, -100}, {-100, 0}, {0, 0}, {10000, 0}},
       {1, 1, 1}},
      {"no step fits: the two copies stay and the first piece is unrouted",
       {{0, 0}, {10000, 0}},
       100,
       -100,
       {{100, -100}, {0, 0}, {0, 0}, {10000, 0}},
       {0, 1, 1}},
  };
  for (const auto &k : cases) {
    const auto [endX, endY] = k.route.back();
    moveComp(u2_, endX - 10000, endY); // U2's pin onto the route's end
    // Stored while U1 is still at its first place. The stretch works from the difference between
    // the stored end and the pin, so storing after the move would hide the move.
    const int16_t i = route(net_, u1_, 1, u2_, 1, k.route);
    moveComp(u1_, k.dx, k.dy);
    auto c = stretched(i);
    EXPECT_EQ(cornersOf(*c), k.want) << k.what;
    std::vector<int> layers;
    // A route has one piece fewer than corners, and the last corner starts no piece, so its layer
    // is left out.
    for (int n = 0; n + 1 < c->corners; ++n)
      layers.push_back(layerOf(*c, n));
    EXPECT_EQ(layers, k.layers) << k.what;
    // Both parts go back, because the offsets for the next case are reckoned from U1 at (0, 0) and
    // U2 at (10000, 0).
    moveComp(u1_, -k.dx, -k.dy);
    moveComp(u2_, 10000 - endX, -endY);
  }
}

// Without a via the turn at (2000, 1000) could slide along the vertical, as in the table above. A
// via ties layers together at its place, so the turn is doubled instead: the copy moves by -300 to
// (1700, 1000) and a short horizontal piece leads to the old corner, making six corners from five.
TEST_F(Stretch, AViaAtTheTurnIsKeptAndTheTurnSteppedBeforeIt) {
  moveComp(u2_, 0, 5000);
  const int16_t i =
      route(net_, u1_, 1, u2_, 1, {{0, 0}, {1000, 0}, {2000, 1000}, {2000, 5000}, {10000, 5000}});
  moveComp(u1_, -300, 0);
  auto c = getConn(i);
  // The via is set in the record just read and not stored, which is why this test calls
  // ConnStretch directly instead of using stretched().
  c->corner[2].info = kv::WithVia(c->corner[2].info, 1);
  kv::ConnStretch(c.get());
  EXPECT_EQ(cornersOf(*c),
            (Pts{{-300, 0}, {700, 0}, {1700, 1000}, {2000, 1000}, {2000, 5000}, {10000, 5000}}));
  EXPECT_EQ(kv::CornerVia(c->corner[2].info), 0) << "the moved copy has no via";
  EXPECT_EQ(kv::CornerVia(c->corner[3].info), 1) << "the via stays where it was";
  for (int n = 0; n < 5; ++n)
    EXPECT_EQ(layerOf(*c, n), 1) << n;
}

TEST_F(Stretch, AnArcNearTheEndIsStraightenedAndStubbed) {
  moveComp(u2_, 0, 1000);
  const int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {1000, 0}, {1000, 1000}, {10000, 1000}});
  moveComp(u1_, 0, 100);
  auto c = getConn(i);
  c->corner[1].info |= CORNER_ARC;
  kv::ConnStretch(c.get());
  // The count is still four, but not with the same corners: the centre (1000, 0) is removed and
  // the pin's place is added in front. The former arc becomes the straight piece from (0, 0) to
  // (1000, 1000).
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 100}, {0, 0}, {1000, 1000}, {10000, 1000}}))
      << "the arc's centre is gone; a stub joins the pin";
  EXPECT_EQ(layerOf(*c, 0), 0);
  EXPECT_EQ(layerOf(*c, 1), 1);
}

TEST_F(Stretch, TheHeadersStretchRangeSetsTheLargestBend) {
  // The limit is (1600 - 1000) / 3 = 200, and a move of exactly 200 still bends. In the last two
  // cases the range is ignored and the limit is an inch again, so 300 bends. A stub shows as an
  // extra corner and an unrouted first piece.
  struct Case {
    const char *what;
    int32_t lo, hi, dy;
    bool stub;
  } cases[] = {
      {"a third of the range is 200: 300 is too far", 1000, 1600, 300, true},
      {"within a third of the range", 1000, 1600, 200, false},
      {"a range starting at 0 counts for nothing: an inch", 0, 1600, 300, false},
      {"a range above the last value counts for nothing", 1000, 2147483647, 300, false},
  };
  moveComp(u2_, 0, -2000);
  const Pts path{{0, 0}, {3000, 0}, {3000, -2000}, {10000, -2000}};
  // One stored route serves every case, since stretched() changes a copy. Between cases U1 alone
  // needs moving back; the header's range is overwritten at the start of the next.
  const int16_t i = route(net_, u1_, 1, u2_, 1, path);
  for (const auto &k : cases) {
    Db h = header();
    h.stretchRange[0] = k.lo, h.stretchRange[1] = k.hi;
    DbPut(&h);
    moveComp(u1_, 0, k.dy);
    auto c = stretched(i);
    if (k.stub)
      EXPECT_EQ(cornersOf(*c), (Pts{{0, k.dy}, {0, 0}, {3000, 0}, {3000, -2000}, {10000, -2000}}))
          << k.what;
    else
      EXPECT_EQ(cornersOf(*c), (Pts{{0, k.dy}, {3000, k.dy}, {3000, -2000}, {10000, -2000}}))
          << k.what;
    EXPECT_EQ(layerOf(*c, 0), k.stub ? 0 : 1) << k.what;
    moveComp(u1_, 0, -k.dy);
  }
}

TEST_F(Stretch, AFixedRunFromTheEndMovesUpToItsLastCorner) {
  // Corners 0 and 1 are Locked: the run ends at corner 1, which is doubled.
  moveComp(u2_, 0, 3000);
  const int16_t i =
      route(net_, u1_, 1, u2_, 1, {{0, 0}, {2000, 0}, {2000, 3000}, {10000, 3000}}, {}, {0, 1});
  moveComp(u1_, 0, 200);
  auto c = stretched(i);
  // The result matches that of a single locked corner 1, but for another reason: the locked run
  // from the end moves as one, and the split falls at its last corner. Corner 0 is moved, not
  // doubled, and so can keep its lock.
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 200}, {2000, 200}, {2000, 0}, {2000, 3000}, {10000, 3000}}));
  EXPECT_EQ(layerOf(*c, 0), 1);
  EXPECT_EQ(layerOf(*c, 1), 0) << "the moved copy is joined unrouted";
  EXPECT_TRUE(c->corner[0].info & CORNER_LOCKED) << "the end keeps its lock";
  EXPECT_FALSE(c->corner[1].info & CORNER_LOCKED);
  EXPECT_FALSE(c->corner[2].info & CORNER_LOCKED);
}

TEST_F(Stretch, AFullConnectionHasNoRoomForCopiesAndStaysWhole) {
  // 1000 corners, the most a connection holds: where a copy of a corner
  // would be made, the piece beside it becomes unrouted instead.
  struct Case {
    const char *what;
    // The first move exceeds an inch and would add a stub corner. The second is small enough to
    // bend, but the locked corner would have to be doubled. Both need a 1001st corner.
    int32_t dy;
    bool lockSecond;
  } cases[] = {
      {"a far move's stub", -70000, false},
      {"a locked second corner", 200, true},
  };
  for (const auto &k : cases) {
    auto c = connRecord();
    c->net = net_;
    c->compA = u1_, c->pinA = 1, c->compB = u2_, c->pinB = 1;
    c->corners = CONN_MAX_CORNERS;
    // A zigzag between y 0 and 10 with distinct neighbouring corners, so a shifted or dropped
    // corner would show. Corner 1 is at (10, 10), the place checked after the stretch.
    for (int n = 0; n < c->corners; ++n)
      c->corner[n] = {n * 10, (n % 2) * 10, cornerInfo(n + 1 < c->corners ? 1 : 0, 0, 60)};
    if (k.lockSecond) c->corner[1].info |= CORNER_LOCKED;
    // The pattern would end at (9990, 10). The last corner is set on U2's pin so that this end
    // asks for no change.
    c->corner[c->corners - 1].x = 10000, c->corner[c->corners - 1].y = 0;
    int16_t i = ConnCreate();
    ConnPut(i, c.get());
    moveComp(u1_, 0, k.dy);
    auto s = stretched(i);
    EXPECT_EQ(s->corners, CONN_MAX_CORNERS) << k.what;
    // The end still reaches its pin although nothing could be inserted; the price is that the
    // first piece is unrouted.
    EXPECT_EQ(s->corner[0].y, k.dy) << k.what;
    EXPECT_EQ(layerOf(*s, 0), 0) << k.what;
    EXPECT_EQ(std::pair(s->corner[1].x, s->corner[1].y), std::pair(10, 10))
        << k.what << ": the second corner stays";
    moveComp(u1_, 0, -k.dy);
  }
}

TEST_F(Stretch, AFullConnectionEndingOffItsPadsIsStubbedInPlace) {
  // 1000 corners on layer 2, where the pins have no pad: each end's first
  // piece becomes its stub, since no copy of the end fits.
  auto c = connRecord();
  // The pins do not move in this test. What is wrong with the ends is their layer, so the repair
  // pass is run and its stored result read back, instead of stretching a copy.
  c->net = net_;
  c->compA = u1_, c->pinA = 1, c->compB = u2_, c->pinB = 1;
  c->corners = CONN_MAX_CORNERS;
  for (int n = 0; n < c->corners; ++n)
    c->corner[n] = {n * 10, (n % 2) * 10, cornerInfo(n + 1 < c->corners ? 2 : 0, 0, 60)};
  c->corner[c->corners - 1].x = 10000, c->corner[c->corners - 1].y = 0;
  const int16_t i = ConnCreate();
  ConnPut(i, c.get());
  kv::ConnRepairAll();
  auto r = getConn(i);
  ASSERT_EQ(r->corners, CONN_MAX_CORNERS);
  EXPECT_EQ(layerOf(*r, 0), 0) << "end A's stub";
  EXPECT_EQ(layerOf(*r, 1), 2);
  // The last piece starts at the last corner but one, so with 1000 corners it is piece 998.
  EXPECT_EQ(layerOf(*r, CONN_MAX_CORNERS - 2), 0) << "end B's stub";
  EXPECT_EQ(cornersOf(*r), cornersOf(*c)) << "no corner moves";
}

TEST_F(Stretch, TheRepairPassStoresEveryConnectionAndRevisitsAfterADelete) {
  // A connection between two bare nodes is deleted when it is stored; the
  // one moved into its place must be repaired too.
  auto bare = connRecord();
  bare->net = net_;
  bare->corners = 2;
  bare->corner[0] = {0, 0, cornerInfo(1, 0, 60)};
  bare->corner[1] = {50, 0, 0};
  int16_t first = ConnCreate();
  // Stored raw so that the bare connection is still on the board, as number 1, when the pass
  // begins.
  kv::ConnStoreRaw(first, bare.get());
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {5000, 0}, {10000, 0}});
  // The test depends on this order. Deleting number 1 moves this connection into its place, and a
  // pass that went straight on to number 2 would skip it.
  ASSERT_EQ(i, 2);
  moveComp(u1_, 500, 0);
  moveComp(u2_, 500, 0);
  kv::ConnRepairAll();
  ASSERT_EQ(header().connCount, 1);
  // Every corner is 500 further right, so the connection was stretched after it took number 1, not
  // merely renumbered.
  EXPECT_EQ(cornersOf(*getConn(1)), (Pts{{500, 0}, {5500, 0}, {10500, 0}}));
}

TEST_F(Stretch, NoBoardIsFatal) {
  // Made before the boards are closed, so that ConnStretch is the call that meets the missing
  // board.
  auto c = connRecord();
  closeAllBoards();
  EXPECT_EQ(fatalOf([&] { kv::ConnStretch(c.get()); }), std::pair(5240221, std::string("1269")));
  EXPECT_EQ(fatalOf([] { kv::ConnRepairAll(); }), std::pair(5240224, std::string("1543")));
}

} // namespace
