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
  void SetUp() override {
    Repair::SetUp();
    init(4);
    requestRepairs(DB_FLAG_REPAIR); // stores leave the ends where the test puts them
    sym_ = footprint({{0, 0}, {0, 1000}});
    u1_ = component(sym_, 0, 0, 0, "U1");
    u2_ = component(sym_, 10000, 0, 0, "U2");
    net_ = net("N1");
  }
  std::unique_ptr<Conn> stretched(int16_t conn) {
    auto c = getConn(conn);
    kv::ConnStretch(c.get());
    return c;
  }
  int16_t sym_ = 0, u1_ = 0, u2_ = 0, net_ = 0;
};

TEST_F(Stretch, BothPinsMovedAlikeMoveTheWholeRoute) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {5000, 0}, {5000, 3000}, {10000, 0}});
  moveComp(u1_, 500, 0);
  moveComp(u2_, 500, 0);
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{500, 0}, {5500, 0}, {5500, 3000}, {10500, 0}}));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(layerOf(*c, k), 1) << "no stub at " << k;
}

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
  moveComp(u1_, 0, 100);
  c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 100}, {3000, 100}, {3000, -2000}, {10000, -2000}}));
  EXPECT_EQ(layerOf(*c, 0), 1) << "the first piece stays routed and horizontal";
}

TEST_F(Stretch, AMoveOfMoreThanAnInchLeavesAStub) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {3000, 0}, {3000, 5000}, {10000, 5000}});
  moveComp(u2_, 0, 5000);
  moveComp(u1_, 0, -70000); // an inch is 60000 units
  auto c = stretched(i);
  EXPECT_EQ(cornersOf(*c), (Pts{{0, -70000}, {0, 0}, {3000, 0}, {3000, 5000}, {10000, 5000}}));
  EXPECT_EQ(layerOf(*c, 0), 0) << "the stub is unrouted";
  EXPECT_EQ(layerOf(*c, 1), 1) << "the old route stays";
}

TEST_F(Stretch, AnUnroutedPieceTakesUpTheMove) {
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {2000, 0}, {2000, 3000}, {10000, 3000}}, {1});
  moveComp(u2_, 0, 3000);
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
  EXPECT_EQ(cornersOf(*c), (Pts{{0, 200}, {2000, 200}, {2000, 0}, {2000, 3000}, {10000, 3000}}));
  EXPECT_EQ(layerOf(*c, 1), 0) << "the copies are joined unrouted";
  EXPECT_EQ(layerOf(*c, 0), 1);
  EXPECT_EQ(layerOf(*c, 2), 1);
  EXPECT_FALSE(c->corner[1].info & CORNER_LOCKED);
  EXPECT_FALSE(c->corner[2].info & CORNER_LOCKED);
}

TEST_F(Stretch, AFullConnectionHasNoRoomForCopiesAndStaysWhole) {
  // 1000 corners, the most a connection holds: where a copy of a corner
  // would be made, the piece beside it becomes unrouted instead.
  struct Case {
    const char *what;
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
    for (int n = 0; n < c->corners; ++n)
      c->corner[n] = {n * 10, (n % 2) * 10, cornerInfo(n + 1 < c->corners ? 1 : 0, 0, 60)};
    if (k.lockSecond) c->corner[1].info |= CORNER_LOCKED;
    c->corner[c->corners - 1].x = 10000, c->corner[c->corners - 1].y = 0;
    int16_t i = ConnCreate();
    ConnPut(i, c.get());
    moveComp(u1_, 0, k.dy);
    auto s = stretched(i);
    EXPECT_EQ(s->corners, CONN_MAX_CORNERS) << k.what;
    EXPECT_EQ(s->corner[0].y, k.dy) << k.what;
    EXPECT_EQ(layerOf(*s, 0), 0) << k.what;
    EXPECT_EQ(std::pair(s->corner[1].x, s->corner[1].y), std::pair(10, 10))
        << k.what << ": the second corner stays";
    moveComp(u1_, 0, -k.dy);
  }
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
  kv::ConnStoreRaw(first, bare.get());
  int16_t i = route(net_, u1_, 1, u2_, 1, {{0, 0}, {5000, 0}, {10000, 0}});
  ASSERT_EQ(i, 2);
  moveComp(u1_, 500, 0);
  moveComp(u2_, 500, 0);
  kv::ConnRepairAll();
  ASSERT_EQ(header().connCount, 1);
  EXPECT_EQ(cornersOf(*getConn(1)), (Pts{{500, 0}, {5500, 0}, {10500, 0}}));
}

TEST_F(Stretch, NoBoardIsFatal) {
  auto c = connRecord();
  closeAllBoards();
  EXPECT_EQ(fatalCode([&] { kv::ConnStretch(c.get()); }), 5240221);
  EXPECT_EQ(fatalCode([] { kv::ConnRepairAll(); }), 5240224);
}

} // namespace
