// Rebuilding one net from its stored connections or collected pieces.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/passes.h"

namespace {

uint32_t routed(int layer, int width = 10, int via = 0, uint32_t bits = 0) {
  return cornerInfo(layer, via, width, bits);
}

TEST_F(Reconnect, ThreeUnroutedPinsBecomeTwoLinksOfTheTree) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B"), c = part(1000, 300, "C");
  link(n, a, 1, c, 1);
  link(n, a, 1, b, 1);
  kv::NetReconn(n);
  // C is the last pin converted, so the tree starts there: B is nearest
  // to it, then A to B.
  EXPECT_EQ(describe(n), "3.1-2.1: (1000,300 L0) (1000,0)\n"
                         "2.1-1.1: (1000,0 L0) (0,0)\n");
  expectConsistent();
}

TEST_F(Reconnect, RoutedSegmentBetweenPadCentresIsKept) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  route(n, a, 1, b, 1, {{0, 0, routed(2, 12)}, {1000, 0, 0}});
  kv::NetReconn(n);
  EXPECT_EQ(describe(n), "1.1-2.1: (0,0 L2) (1000,0)\n");
  expectConsistent();
}

TEST_F(Reconnect, CollectedPiecesAreRebuilt) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B"), c = part(2000, 0, "C");
  auto r = routeRecord(n, a, 1, b, 1, {{0, 0, routed(1)}, {500, 0, routed(1)}, {1000, 0, 0}});
  SegAdd(r.get());
  auto l = routeRecord(n, b, 1, c, 1, {});
  SegAdd(l.get());
  SegReconn(n);
  // The route from B back to A keeps its layer and loses its straight
  // middle corner; C hangs from B by an unrouted link.
  EXPECT_EQ(describe(n), "2.1-1.1: (1000,0 L1) (0,0)\n"
                         "2.1-3.1: (1000,0 L0) (2000,0)\n");
  expectConsistent();
}

// Two partly routed routes between A and B, each routed at both ends: the
// route converted first is written whole, the other is dropped.
TEST_F(Reconnect, OfTwoPartlyRoutedDuplicatesOneIsWritten) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  route(n, a, 1, b, 1, {{0, 0, routed(1)}, {200, 0, routed(0)}, {800, 0, routed(1)}, {1000, 0, 0}});
  route(n, b, 1, a, 1,
        {{1000, 0, routed(2)}, {1000, 500, routed(0)}, {0, 500, routed(2)}, {0, 0, 0}});
  kv::NetReconn(n);
  EXPECT_EQ(describe(n), "2.1-1.1: (1000,0 L2) (1000,500 L0) (0,500 L2) (0,0)\n");
  expectConsistent();
}

TEST_F(Reconnect, DuplicateRoutesBetweenTwoPinsAreWrittenOnce) {
  struct Case {
    const char *name;
    std::vector<Corner> other;
  } cases[] = {
      {"beside an unrouted link", {}},
      {"beside a partly routed route", {{0, 0, routed(2)}, {0, 300, routed(0)}, {1000, 0, 0}}},
  };
  for (const Case &c : cases) {
    int16_t n = namedNet(c.name);
    int16_t a = part(0, 0, ""), b = part(1000, 0, "");
    route(n, a, 1, b, 1, {{0, 0, routed(1)}, {1000, 0, 0}});
    if (c.other.empty())
      link(n, a, 1, b, 1);
    else
      route(n, a, 1, b, 1, c.other);
    kv::NetReconn(n);
    auto rec = connRecord();
    ASSERT_EQ(netConns(n).size(), 1u) << c.name;
    ConnGet(netConns(n)[0], rec.get());
    EXPECT_EQ(rec->corners, 2) << c.name;
    EXPECT_EQ(rec->corner[0].info >> CORNER_LAYER_SHIFT, 1u) << c.name;
    expectConsistent();
  }
}

} // namespace

namespace {

// One stored route between A (0, 0) and B (1000, 0), rebuilt from itself.
TEST_F(Reconnect, StoredRoutesConvertByWhichEndsAreRouted) {
  struct Case {
    const char *name;
    std::vector<Corner> route;
    const char *out;
  } cases[] = {
      {"a routed middle between unrouted ends is lost; the pins are joined",
       {{0, 0, routed(0)}, {300, 0, routed(1)}, {700, 0, routed(0)}, {1000, 0, 0}},
       "B.1-A.1: (1000,0 L0) (0,0)\n"},
      {"an unrouted first piece turns the route round; its open end goes to A",
       {{0, 0, routed(0)}, {500, 0, routed(1)}, {1000, 0, 0}},
       "B.1-A.1: (1000,0 L1) (500,0 L0) (0,0)\n"},
      {"of two unrouted pieces in a row the corner between them goes",
       {{0, 0, routed(1)},
        {100, 0, routed(0)},
        {200, 0, routed(0)},
        {300, 0, routed(1)},
        {1000, 0, 0}},
       "A.1-B.1: (0,0 L1) (100,0 L0) (300,0 L1) (1000,0)\n"},
  };
  for (const Case &c : cases) {
    kv::ReconnReset();
    int16_t n = namedNet(c.name);
    int16_t a = part(0, 0, ""), b = part(1000, 0, "");
    route(n, a, 1, b, 1, c.route);
    kv::NetReconn(n);
    // The expected text names the pins A.1 and B.1.
    std::string want;
    for (const char *p = c.out; *p; ++p)
      want += *p == 'A' ? std::to_string(a) : *p == 'B' ? std::to_string(b) : std::string(1, *p);
    EXPECT_EQ(describe(n), want) << c.name;
    expectConsistent();
  }
}

} // namespace
