// The tree of a net: distances by reconnection kind, the plain and the
// candidate search, the daisy chain of an ECL net, and pad distances.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/padhit.h"
#include "boarddb/reconnect/tree.h"

namespace {

TEST_F(Reconnect, DistanceByKind) {
  struct Case {
    uint8_t reconn;
    int64_t dx, dy, d;
  } cases[] = {
      {RECONN_STD, 80, -60, 140}, {RECONN_HORZ, 800, 0, 100}, {RECONN_HORZ, 0, 200, 200},
      {RECONN_VERT, 800, 0, 800}, {RECONN_VERT, 0, 200, 25},  {RECONN_MIN, 80, 60, 87},
      {RECONN_MIN, 60, 80, 87},   {RECONN_MAX, 7, 6, 3},      {RECONN_ECL, 3, 4, 7},
  };
  for (const Case &c : cases)
    EXPECT_EQ(kv::KindDistance(kv::DistanceKind(c.reconn), c.dx, c.dy), c.d)
        << int(c.reconn) << " " << c.dx << "," << c.dy;
  kv::ChainNode x, y;
  x.sx = 0, y.sx = 10, x.layerMask = 1, y.layerMask = 2;
  EXPECT_EQ(kv::NodeDistance(0, &x, &y), 11);
}

// A row of unlinked pins, both below and above the candidate threshold,
// comes out as the row: each pin joined to its neighbour.
TEST_F(Reconnect, RowsOfPinsBecomeOneTreeInEitherSearch) {
  for (int pins : {10, 11, 40}) {
    int16_t n = namedNet(("ROW" + std::to_string(pins)).c_str());
    std::vector<int16_t> row;
    for (int i = 0; i < pins; ++i)
      row.push_back(part(i * 100, pins * 1000, ""));
    for (int i = pins - 1; i > 0; --i)
      link(n, row[size_t(i)], 1, row[0], 1);
    kv::NetReconn(n);
    auto c = connRecord();
    std::vector<int> seen(size_t(pins), 0);
    for (int16_t i : netConns(n)) {
      ConnGet(i, c.get());
      EXPECT_EQ(std::abs(c->compA - c->compB), 1) << pins;
      ++seen[size_t(c->compA - row[0])], ++seen[size_t(c->compB - row[0])];
    }
    EXPECT_EQ(netConns(n).size(), size_t(pins - 1)) << pins;
    for (int v : seen)
      EXPECT_GE(v, 1) << pins;
    expectConsistent();
  }
}

TEST_F(Reconnect, EclNetIsADaisyChainFromSourceToTerminator) {
  int16_t n = namedNet("ECL", RECONN_ECL);
  const uint8_t classes[] = {2, 4, 2, 1, 2};
  const int32_t xs[] = {300, 1200, 600, 0, 900};
  std::vector<int16_t> p;
  for (int i = 0; i < 5; ++i)
    p.push_back(part(xs[i], 0, ("P" + std::to_string(i)).c_str(), classes[i]));
  for (int i = 1; i < 5; ++i)
    link(n, p[0], 1, p[size_t(i)], 1);
  kv::NetReconn(n);
  // Source P3 (x 0), loads P0, P2, P4, terminator P1 (x 1200).
  EXPECT_EQ(describe(n), "4.1-1.1: (0,0 L0) (300,0)\n"
                         "1.1-3.1: (300,0 L0) (600,0)\n"
                         "3.1-5.1: (600,0 L0) (900,0)\n"
                         "5.1-2.1: (900,0 L0) (1200,0)\n");
  expectConsistent();
}

TEST_F(Reconnect, PinPadDistance) {
  // Pads of radius 50 on layer 1 only.
  int16_t a = component(footprint({{0, 0}}), 1000, 1000);
  struct Case {
    const char *name;
    int16_t layer;
    int32_t px, py, d;
  } cases[] = {
      {"inside", 1, 1020, 1000, 0},
      {"10 outside", 1, 1060, 1000, 10},
      {"no pad on the layer", 2, 1000, 1000, 134217727},
  };
  for (const Case &c : cases)
    EXPECT_EQ(kv::CompPinPadDist(a, 1, c.layer, c.px, c.py), c.d) << c.name;
  EXPECT_EQ(fatalCode([&] { kv::CompPinPadDist(99, 1, 1, 0, 0); }), 5261050);
}

TEST_F(Reconnect, TrackEndingInsideAPadIsJoinedToItsCentre) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(1000, 0, "B");
  auto tr = routeRecord(n, a, 1, 0, 0,
                        {{0, 0, cornerInfo(1, 0, 10)},
                         {500, 0, cornerInfo(1, 0, 10)},
                         {500, 400, cornerInfo(1, 0, 10)},
                         {970, 20, 0}});
  SegAdd(tr.get());
  auto pin = routeRecord(n, b, 1, 0, 0, {});
  SegAdd(pin.get());
  SegReconn(n);
  EXPECT_EQ(describe(n), "2.1-1.1: (1000,0 L1) (970,20 L1) (500,400 L1) (500,0 L1) (0,0)\n");
  expectConsistent();
}

} // namespace

namespace {

// Pins farther apart than a 32-bit distance holds are still joined, in
// the plain search and in the candidate search.
TEST_F(Reconnect, PinsAcrossTheWholeBoardAreJoined) {
  for (int pins : {3, 12}) {
    int16_t n = namedNet(("FAR" + std::to_string(pins)).c_str());
    std::vector<int16_t> row;
    for (int i = 0; i < pins; ++i) {
      const int32_t x = i % 2 ? 2000000000 : -2000000000;
      row.push_back(part(x, -2000000000 + i * 150000000, ""));
    }
    for (int i = pins - 1; i > 0; --i)
      link(n, row[size_t(i)], 1, row[0], 1);
    kv::NetReconn(n);
    EXPECT_EQ(netConns(n).size(), size_t(pins - 1)) << pins;
    expectConsistent();
  }
}

} // namespace
