// Free pieces given to the nets they touch.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/endhash.h"

namespace {

uint32_t on(int layer) { return cornerInfo(layer, 0, 10); }

TEST_F(Reconnect, EndBucketGroupsPointsInCellsOfAHundred) {
  EXPECT_EQ(kv::EndBucket(0, 0), 0);
  EXPECT_EQ(kv::EndBucket(-250, 399), 21);
  EXPECT_EQ(kv::EndBucket(100000, 100000), 24);
}

// A net of two pins A (0, 0) and B (1000, 0) with a track from A to (0,
// 300) on layer 1; free tracks are added, joined and the net rebuilt.
TEST_F(Reconnect, FreeTracksJoinTheNetTheyTouch) {
  struct Case {
    const char *name;
    std::vector<std::vector<Corner>> free;
    size_t freeLeft;
  } cases[] = {
      {"a track on the same layer joins", {{{0, 300, on(1)}, {0, 600, 0}}}, 0},
      {"a track on another layer does not", {{{0, 300, on(2)}, {0, 600, 0}}}, 1},
      {"a route of three follows the first",
       {{{0, 300, on(1)}, {200, 300, 0}},
        {{200, 300, on(1)}, {200, 500, 0}},
        {{200, 500, on(1)}, {400, 500, 0}}},
       0},
      {"a track of zero length never joins and is dropped", {{{0, 300, on(1)}, {0, 300, 0}}}, 0},
  };
  for (const Case &c : cases) {
    kv::ReconnReset();
    int16_t n = namedNet(c.name);
    int16_t a = part(0, 0, ""), b = part(1000, 0, "");
    auto stub = routeRecord(n, a, 1, b, 1, {{0, 0, on(1)}, {0, 300, on(0)}, {1000, 0, 0}});
    SegAdd(stub.get());
    for (const auto &t : c.free) {
      auto r = routeRecord(0, 0, 0, 0, 0, t);
      SegAdd(r.get());
    }
    SegReconn(0);
    size_t left = 0;
    for (kv::ChainNode *p = kv::ChainLists()[0]; p; p = p->link)
      ++left;
    EXPECT_EQ(left, c.freeLeft) << c.name;
    SegReconn(n);
    EXPECT_EQ(netConns(n).size(), 1u) << c.name;
    expectConsistent();
  }
}

} // namespace
