// The piece collector: what SegAdd files and SegGet reads back.
#include "tests/reconnect/reconnect_fixture.h"

namespace {

// Feeds hand-built routes to SegAdd and reads back what was filed under the net. No test here
// stores a connection, so the results come from the collector alone. pieces() empties the net's
// list as it prints, so a second call shows only what was filed in between.
uint32_t on(int layer, int via = 0, int width = 10, uint32_t bits = 0) {
  return cornerInfo(layer, via, width, bits);
}

// Every piece SegGet gives for net n, one line each.
std::string pieces(int16_t n) {
  std::string out;
  Conn c;
  while (SegGet(n, &c)) {
    out += "comp" + std::to_string(c.compA) + "." + std::to_string(c.pinA);
    for (int k = 0; k < c.corners; ++k) {
      const ConnCorner &p = c.corner[k];
      // Layer and width are printed for the last corner too, where they read L0 W0 because no
      // track leaves it.
      out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + " L" +
             std::to_string(p.info >> CORNER_LAYER_SHIFT) + " W" +
             std::to_string(p.info & CORNER_WIDTH_MASK);
      if (p.info & CORNER_VIA_MASK) out += " V" + std::to_string((p.info >> 16) & 0xFF);
      if (p.info & CORNER_ARC) out += " A";
      out += ")";
    }
    out += "\n";
  }
  return out;
}

// The second route is the same segment run from B to A. It adds no piece: the first one keeps its
// direction and takes the larger width, 12 over 10.
TEST_F(Reconnect, SegAddFilesEachPieceOnce) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A"), b = part(100, 0, "B");
  auto first = routeRecord(n, a, 1, b, 1, {{0, 0, on(1, 0, 10)}, {100, 0, 0}});
  auto again = routeRecord(n, b, 1, a, 1, {{100, 0, on(1, 0, 12)}, {0, 0, 0}});
  SegAdd(first.get());
  SegAdd(again.get());
  // Last filed first: the segment (widened to 12), then the pins.
  EXPECT_EQ(pieces(n), "comp0.0 (0,0 L1 W12) (100,0 L0 W0)\n"
                       "comp2.1\n"
                       "comp1.1\n");
  EXPECT_EQ(pieces(n), "");
}

// The arc's middle point at (100,0) keeps its three corners together in one piece, while the layer
// 2 leg becomes its own. The via on the first corner is a one-corner piece, filed after the tracks
// and so read first.
TEST_F(Reconnect, SegAddFilesViasAndArcs) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A");
  auto r = routeRecord(
      n, a, 1, 0, 0,
      {{0, 0, on(1, 1)}, {100, 0, on(1, 0, 10, CORNER_ARC)}, {200, 0, on(2)}, {200, 300, 0}});
  SegAdd(r.get());
  EXPECT_EQ(pieces(n), "comp0.0 (0,0 L0 W0 V1)\n"
                       "comp0.0 (200,0 L2 W10) (200,300 L0 W0)\n"
                       "comp0.0 (0,0 L1 W10) (100,0 L1 W10 A) (200,0 L0 W0)\n"
                       "comp1.1\n");
}

// With every limit at 0, filing the track of width 25 writes 25 to both limits in the net record.
TEST_F(Reconnect, SegAddGivesANetWithoutLimitsTheWidthOfItsRouting) {
  int16_t n = namedNet("N");
  Net rec;
  NetGet(n, &rec);
  rec.minWidth = rec.maxWidth = rec.W = 0;
  NetPut(n, &rec);
  int16_t a = part(0, 0, "A");
  auto r = routeRecord(n, a, 1, 0, 0, {{0, 0, on(1, 0, 25)}, {100, 0, 0}});
  SegAdd(r.get());
  NetGet(n, &rec);
  EXPECT_EQ(rec.minWidth, 25);
  EXPECT_EQ(rec.maxWidth, 25);
}

TEST_F(Reconnect, SegAddRefusesANetOutsideTheTable) {
  auto r = routeRecord(0, 0, 0, 0, 0, {});
  r->net = -1;
  EXPECT_EQ(fatalCode([&] { SegAdd(r.get()); }), 5234049);
  r->net = 22335;
  EXPECT_EQ(fatalCode([&] { SegAdd(r.get()); }), 5234049);
}

// The track is only collected, never stored, so after the rebuild the net has no connection at
// all.
TEST_F(Reconnect, SegReconnOfALonePinWritesNothing) {
  int16_t n = namedNet("N");
  int16_t a = part(0, 0, "A");
  auto r = routeRecord(n, a, 1, 0, 0, {{0, 0, on(1)}, {100, 0, 0}});
  SegAdd(r.get());
  SegReconn(n);
  EXPECT_TRUE(netConns(n).empty());
}

} // namespace
