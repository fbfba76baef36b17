// Clean-up of a connection record: coincident corners, straight-through
// corners, loops, missing vias and ends on layers without a pad.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/reconnect/cleanup.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "tests/testutil.h"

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

namespace {

// The last two corners coincide behind an unrouted piece: the arriving
// piece has no layer to look up a pad on, so the pair is left to the loop
// rule instead of ending the run.
TEST_F(Reconnect, CoincidentEndBehindAnUnroutedPieceIsReduced) {
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B");
  auto conn = routeRecord(
      1, a, 1, b, 1, {{0, 0, on(1)}, {100, 0, on(0)}, {500, 0, cornerInfo(0, 0, 20)}, {500, 0, 0}});
  EXPECT_EQ(fatalCode([&] { EXPECT_EQ(kv::connReduce(conn.get()), 1); }), 0);
  EXPECT_EQ(corners(*conn), "0,0 L1 | 100,0 L0 | 500,0 L0");
}

} // namespace

namespace {

// Two different vias at one point, neither with a pad on the layer it
// would serve: the pair is left alone and, in debug mode, said so.
TEST_F(Reconnect, StackedViasAreReportedInDebugMode) {
  Thru v;
  ThruGet(via_, &v);
  v.pad[2].shape = PAD_UNDEF;
  ThruPut(via_, &v);
  auto conn = routeRecord(0, 0, 0, 0, 0,
                          {{0, 0, on(1)}, {100, 0, on(1, 1)}, {100, 0, on(2)}, {100, 300, 0}});
  testutil::TempDir dir;
  testutil::ChdirGuard cwd(dir.path);
  const uint8_t was = DebugMode;
  DebugMode = 1;
  OutMode(4);
  // The via then goes with the straight corner, and the layer change
  // without a via is fatal in debug mode.
  EXPECT_EQ(fatalCode([&] { kv::connReduce(conn.get()); }), 5240910);
  OutMode(0);
  DebugMode = was;
  const std::string log = testutil::readFile(dir / "debug.lis");
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            "connReduce: stacked vias: Connection from Node.0 to Node.0 net \"??\" (0)\r\n");
}

} // namespace
