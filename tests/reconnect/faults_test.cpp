// What a rebuild must not lose or refuse: nets it does not rebuild keep
// their connections, every net of the board is accepted, any via pad shape
// is tested, a route whose start pin is gone survives, a long route stays
// within a record, and free pins nothing reached stay free.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/padhit.h"
#include "boarddb/reconnect/passes.h"

namespace {

uint32_t on(int layer, int via = 0, uint32_t bits = 0) { return cornerInfo(layer, via, 10, bits); }

TEST_F(Reconnect, RebuildAllKeepsNetsItDoesNotRebuild) {
  int16_t none = namedNet("NONE", RECONN_NONE);
  int16_t off = namedNet("OFF", RECONN_STD, NET_FLAG_DISABLED);
  int16_t one = namedNet("ONE");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B"), c = part(0, 1000, "C"),
          d = part(1000, 1000, "D"), e = part(0, 2000, "E");
  route(none, a, 1, b, 1, {{0, 0, on(1)}, {1000, 0, 0}});
  route(off, c, 1, d, 1, {{0, 1000, on(2)}, {1000, 1000, 0}});
  route(one, e, 1, 0, 0, {{0, 2000, on(1)}, {400, 2000, 0}});
  const std::string before = describe(none) + describe(off) + describe(one);
  kv::NetRebuildAll();
  EXPECT_EQ(describe(none) + describe(off) + describe(one), before);
  expectConsistent();
}

TEST_F(Reconnect, ReconnectKeepsTheRoutingOfAOnePinNet) {
  int16_t one = namedNet("ONE");
  int16_t e = part(0, 2000, "E");
  route(one, e, 1, 0, 0, {{0, 2000, on(1)}, {400, 2000, on(1)}, {400, 2400, 0}});
  const std::string before = describe(one);
  kv::NetReconn(one);
  EXPECT_EQ(describe(one), before);
  SegReconn(one); // no piece collected: from the stored connections
  EXPECT_EQ(describe(one), before);
  expectConsistent();
}

TEST_F(Reconnect, NetsAboveTenThousandAreRebuilt) {
  int16_t n = 0;
  for (int i = 0; i < 10001; ++i)
    n = NetCreate();
  ASSERT_EQ(n, 10001);
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B");
  auto r = routeRecord(n, a, 1, b, 1, {{0, 0, on(1)}, {500, 0, 0}});
  SegAdd(r.get());
  SegReconn(n);
  EXPECT_EQ(describe(n), "1.1-2.1: (0,0 L1) (500,0)\n");
  link(n, a, 1, b, 1);
  kv::NetReconn(n); // two links between one pair become one
  EXPECT_EQ(netConns(n).size(), 1u);
}

TEST_F(Reconnect, ViaPadHitForEveryShape) {
  struct Case {
    const char *name;
    uint8_t shape;
    int32_t extent[4];
    int32_t px, py;
    int16_t hit;
  } cases[] = {
      {"round inside", PAD_ROUND, {30, 30, 30, 30}, 21, 21, 1},
      {"round outside its box corner", PAD_ROUND, {30, 30, 30, 30}, 25, 25, 0},
      {"square corner", PAD_SQUARE, {30, 30, 30, 30}, 30, -30, 1},
      {"thermal as round", PAD_THERMAL, {30, 30, 30, 30}, 25, 25, 0},
      {"annular as round", PAD_ANNULAR, {30, 30, 30, 30}, 0, 30, 1},
      {"oblong by its box", PAD_OBLONG, {80, 20, 80, 20}, 75, 15, 1},
      {"rect by its box, outside", PAD_RECT, {80, 20, 40, 20}, 60, 0, 0},
      {"oval by its box", PAD_OVAL, {10, 40, 10, 60}, 0, 55, 1},
  };
  for (const Case &c : cases) {
    Thru t;
    ThruGet(via_, &t);
    t.pad[1].shape = c.shape;
    for (int k = 0; k < 4; ++k)
      t.pad[1].extent[k] = c.extent[k];
    ThruPut(via_, &t);
    EXPECT_EQ(kv::ThruPadHit(via_, 0, 0, 1, c.px, c.py), c.hit) << c.name;
  }
}

TEST_F(Reconnect, RouteWhoseStartComponentIsGoneHangsFromItsOtherPin) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  route(n, 0, 0, b, 1, {{300, 0, on(1)}, {600, 200, on(1)}, {1000, 0, 0}});
  link(n, a, 1, b, 1);
  kv::NetReconn(n);
  // The route runs from B back to its free end and on to A unrouted.
  EXPECT_EQ(describe(n), "2.1-1.1: (1000,0 L1) (600,200 L1) (300,0 L0) (0,0)\n");
  expectConsistent();
}

TEST_F(Reconnect, LongRouteIsCutAtTheCornerLimit) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(0, 0, "B");
  // A staircase of 1200 pieces from A that ends where B is placed.
  std::vector<Corner> first, second;
  int32_t x = 0, y = 0;
  for (int i = 0; i <= 1200; ++i) {
    (i <= 600 ? first : second).push_back({x, y, on(1)});
    if (i == 600) second.push_back({x, y, on(1)});
    (i % 2 ? y : x) += 10;
  }
  Comp cb;
  CompGet(b, &cb);
  cb.x = second.back().x, cb.y = second.back().y;
  CompPut(b, &cb);
  auto r1 = routeRecord(n, a, 1, 0, 0, first);
  auto r2 = routeRecord(n, 0, 0, b, 1, second);
  SegAdd(r1.get());
  SegAdd(r2.get());
  SegReconn(n);
  auto c = connRecord();
  ASSERT_EQ(netConns(n).size(), 1u);
  ConnGet(netConns(n)[0], c.get());
  EXPECT_LE(c->corners, CONN_MAX_CORNERS);
  const ConnCorner &last = c->corner[c->corners - 1];
  EXPECT_EQ(c->compA, b);
  EXPECT_EQ(std::pair(c->corner[0].x, c->corner[0].y), std::pair(cb.x, cb.y));
  EXPECT_EQ(std::pair(last.x, last.y), std::pair(0, 0));
  // The cut leaves the rest of the way unrouted.
  EXPECT_EQ(c->corner[c->corners - 2].info >> CORNER_LAYER_SHIFT, 0u);
  expectConsistent();
}

TEST_F(Reconnect, FreePinsNothingReachedStayFree) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B"), f = part(5000, 5000, "F");
  auto r = routeRecord(n, a, 1, b, 1, {});
  SegAdd(r.get());
  auto freePin = routeRecord(0, f, 1, 0, 0, {});
  SegAdd(freePin.get());
  SegReconn(n);
  EXPECT_EQ(describe(n), "1.1-2.1: (0,0 L0) (500,0)\n");
  auto c = connRecord();
  ASSERT_EQ(SegGet(0, c.get()), 1);
  EXPECT_EQ(c->compA, f);
  EXPECT_EQ(c->corners, 0);
  EXPECT_EQ(SegGet(0, c.get()), 0);
}

// Free pieces near the net (taken into its rebuild) and far from it (left
// alone) stay in list 0 in their order when the net uses none of them.
TEST_F(Reconnect, UnusedFreePiecesKeepTheirOrder) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B");
  auto r = routeRecord(n, a, 1, b, 1, {});
  SegAdd(r.get());
  for (int32_t y : {300, 100000, 400}) {
    auto t = routeRecord(0, 0, 0, 0, 0, {{0, y, on(1)}, {100, y + 10, 0}});
    SegAdd(t.get());
  }
  SegReconn(n);
  EXPECT_EQ(describe(n), "1.1-2.1: (0,0 L0) (500,0)\n");
  std::vector<int32_t> ys;
  Conn c;
  while (SegGet(0, &c))
    ys.push_back(c.corner[0].y);
  EXPECT_EQ(ys, (std::vector<int32_t>{400, 100000, 300}));
}

TEST_F(Reconnect, FreeTrackBetweenNetPinAndFreePinBringsThePinIn) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B"), f = part(0, 800, "F");
  auto r = routeRecord(n, a, 1, b, 1, {});
  SegAdd(r.get());
  auto track = routeRecord(0, 0, 0, f, 1, {{0, 0, on(1)}, {0, 800, 0}});
  SegAdd(track.get());
  EXPECT_EQ(fatalCode([&] { SegReconn(0); }), 0);
  EXPECT_EQ(fatalCode([&] { SegReconn(n); }), 0);
  EXPECT_EQ(describe(n), "3.1-1.1: (0,800 L1) (0,0)\n"
                         "1.1-2.1: (0,0 L0) (500,0)\n");
  expectConsistent();
}

} // namespace

namespace {

// A free route between two pins of a net, grown from both ends until the
// two tips meet: both of its tracks are the net's now, and neither is left
// in list 0 for another net to take again.
TEST_F(Reconnect, FreeTracksTheNetUsesLeaveListZero) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  auto r = routeRecord(n, a, 1, b, 1, {});
  SegAdd(r.get());
  for (int32_t x : {0, 500}) {
    auto t = routeRecord(0, 0, 0, 0, 0, {{x, 0, on(1)}, {x + 500, 0, 0}});
    SegAdd(t.get());
  }
  SegReconn(n);
  EXPECT_EQ(describe(n), "2.1-1.1: (1000,0 L1) (0,0)\n");
  Conn c;
  std::vector<int32_t> left;
  while (SegGet(0, &c))
    left.push_back(c.corner[0].x);
  EXPECT_EQ(left, std::vector<int32_t>{});
  expectConsistent();
}

// Pieces collected on a board that closed before they were rebuilt are
// gone with it: the next board's rebuild sees only its own routes, as it
// would in a process that never had the other board.
TEST_F(Reconnect, PiecesOfAClosedBoardReachNoOtherBoard) {
  const int16_t mine = kv::DbCurrent();
  CreateDatabase("other.vek");
  DbInit();
  // A free track there that would join pins A and B of the board below.
  auto stale = routeRecord(0, 0, 0, 0, 0, {{0, 0, on(1)}, {1000, 0, 0}});
  SegAdd(stale.get());
  kv::DbClose();
  kv::DbSelect(mine);
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  link(n, a, 1, b, 1);
  const std::string unrouted = describe(n);
  kv::NetRebuildAll();
  EXPECT_EQ(describe(n), unrouted);
  expectConsistent();
}

} // namespace
