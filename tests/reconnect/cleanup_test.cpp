// Clean-up of a connection record: coincident corners, straight-through
// corners, loops, missing vias and ends on layers without a pad.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/cleanup.h"

namespace {

uint32_t on(int layer, int via = 0, uint32_t bits = 0) { return cornerInfo(layer, via, 10, bits); }

// The corners of c as "x,y Llayer[ Vvia][ K]" joined by " | ".
std::string corners(const Conn &c) {
  std::string out;
  for (int k = 0; k < c.corners; ++k) {
    const ConnCorner &p = c.corner[k];
    if (k) out += " | ";
    out += std::to_string(p.x) + "," + std::to_string(p.y) + " L" +
           std::to_string(p.info >> CORNER_LAYER_SHIFT);
    if (p.info & CORNER_VIA_MASK) out += " V" + std::to_string((p.info >> 16) & 0xFF);
    if (p.info & CORNER_LOCKED) out += " K";
  }
  return out;
}

TEST_F(Reconnect, ConnReduceSimplifiesRoutes) {
  struct Case {
    const char *name;
    std::vector<Corner> in;
    const char *out;
    int16_t result;
  } cases[] = {
      {"a straight middle corner goes",
       {{0, 0, on(1)}, {100, 0, on(1)}, {200, 0, 0}},
       "0,0 L1 | 200,0 L0",
       1},
      {"a locked middle corner stays",
       {{0, 0, on(1)}, {100, 0, on(1, 0, CORNER_LOCKED)}, {200, 0, 0}},
       "0,0 L1 | 100,0 L1 K | 200,0 L0",
       1},
      {"a corner doubling back goes too",
       {{0, 0, on(1)}, {300, 0, on(1)}, {200, 0, 0}},
       "0,0 L1 | 200,0 L0",
       1},
      {"a diagonal middle corner goes",
       {{0, 0, on(1)}, {100, 100, on(1)}, {200, 200, 0}},
       "0,0 L1 | 200,200 L0",
       1},
      {"coincident corners keep the via with a pad on the leaving layer",
       {{0, 0, on(1)}, {100, 0, on(1, 1)}, {100, 0, on(2)}, {100, 300, 0}},
       "0,0 L1 | 100,0 L2 V1 | 100,300 L0",
       1},
      {"a layer change without a via gets via 1",
       {{0, 0, on(1)}, {100, 0, on(2)}, {100, 300, 0}},
       "0,0 L1 | 100,0 L2 V1 | 100,300 L0",
       0},
      {"a loop back to an earlier corner goes",
       {{0, 0, on(1)},
        {100, 0, on(1)},
        {100, 100, on(1)},
        {200, 100, on(1)},
        {200, 0, on(1)},
        {100, 0, on(1)},
        {100, -300, 0}},
       "0,0 L1 | 100,0 L1 | 100,-300 L0",
       1},
  };
  for (const Case &c : cases) {
    auto conn = routeRecord(0, 0, 0, 0, 0, c.in);
    EXPECT_EQ(kv::connReduce(conn.get()), c.result) << c.name;
    EXPECT_EQ(corners(*conn), c.out) << c.name;
  }
}

TEST_F(Reconnect, AnEndOnALayerWithoutItsPadGetsAStub) {
  // A pad on layer 1 only.
  int16_t t = ThruCreate();
  Thru th;
  ThruGet(t, &th);
  th.pad[1].shape = PAD_ROUND;
  for (int32_t &e : th.pad[1].extent)
    e = 50;
  ThruPut(t, &th);
  int16_t s = SymCreate();
  auto sym = std::make_unique<Sym>();
  SymGet(s, sym.get());
  sym->hdr.pads = 1;
  sym->pad[1].thru = t;
  SymPut(s, sym.get());
  int16_t a = component(s, 0, 0), b = component(s, 500, 0);
  auto conn = routeRecord(0, a, 1, b, 1, {{0, 0, on(2)}, {500, 0, 0}});
  kv::checkConnEndpoints(conn.get());
  EXPECT_EQ(corners(*conn), "0,0 L0 | 0,0 L2 | 500,0 L0 | 500,0 L0");
}

} // namespace
