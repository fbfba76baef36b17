// Reconnection of random boards: coincident pins, zero-length pieces, arcs,
// vias on pads, one-pin nets, free tracks and every reconnection kind. Each
// pass must end without a fatal error and leave a consistent board that
// still holds a connection for every pin pair it joined before.
#include <functional>
#include <map>
#include <random>
#include <set>

#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/core/check.h"
#include "boarddb/reconnect/passes.h"
#include "boarddb/stores/net.h"

namespace {

class RandomBoard : public Reconnect {
protected:
  std::mt19937 rng;
  std::vector<int16_t> parts, nets;
  std::vector<std::unique_ptr<Conn>> freeRoutes; // handed to the collector only

  int pick(int n) { return int(rng() % uint32_t(n)); }
  bool huge = false; // coordinates across the whole 32-bit range
  int32_t coord() {
    if (pick(6) == 0) return 0;
    if (huge) return int32_t(pick(2001) - 1000) * 2000000;
    return int32_t(pick(40)) * 50;
  }

  void build(uint32_t seed) {
    rng.seed(seed);
    huge = seed % 7 == 0;
    const uint8_t kinds[] = {RECONN_STD, RECONN_HORZ, RECONN_VERT, RECONN_MIN,
                             RECONN_MAX, RECONN_ECL,  RECONN_NONE};
    const int partCount = 2 + pick(seed % 5 == 0 ? 40 : 14);
    for (int i = 0; i < partCount; ++i) {
      const std::string name = "P" + std::to_string(i);
      const uint8_t cls = uint8_t(pick(4) == 0 ? 0 : 1 << pick(3));
      parts.push_back(part(coord(), coord(), name.c_str(), cls));
    }
    const int netCount = 1 + pick(4);
    for (int i = 0; i < netCount; ++i) {
      const std::string name = "N" + std::to_string(i);
      nets.push_back(namedNet(name.c_str(), kinds[pick(7)], pick(8) == 0 ? NET_FLAG_DISABLED : 0));
    }
    const int routes = 1 + pick(20);
    for (int i = 0; i < routes; ++i)
      addRoute(pick(5) == 0 ? 0 : nets[size_t(pick(netCount))]);
  }

  void runPasses(uint32_t seed);

  using PinKey = std::pair<int16_t, int16_t>;
  // The pins the net's connections name, and whether its connections join
  // them all into one piece.
  std::pair<std::set<PinKey>, bool> pinsOf(int16_t n) {
    std::map<PinKey, PinKey> up;
    std::function<PinKey(PinKey)> root = [&](PinKey k) {
      while (up[k] != k)
        k = up[k] = up[up[k]];
      return k;
    };
    auto add = [&](PinKey k) {
      if (!up.count(k)) up[k] = k;
    };
    auto c = connRecord();
    for (int16_t i : netConns(n)) {
      ConnGet(i, c.get());
      if (c->compA) add({c->compA, c->pinA});
      if (c->compB) add({c->compB, c->pinB});
      if (c->compA && c->compB) up[root({c->compA, c->pinA})] = root({c->compB, c->pinB});
    }
    std::set<PinKey> pins;
    std::set<PinKey> roots;
    for (auto &[k, v] : up)
      pins.insert(k), roots.insert(root(k));
    return {pins, roots.size() <= 1};
  }

  Comp compAt(int16_t c) {
    Comp comp;
    CompGet(c, &comp);
    return comp;
  }

  // A route between two pins (or from one pin, or free) through random
  // corners on random layers, with vias, arcs and repeated points.
  void addRoute(int16_t n) {
    const bool freeRoute = n == 0;
    const int16_t a = freeRoute && pick(2) ? 0 : parts[size_t(pick(int(parts.size())))];
    const int16_t b = pick(4) == 0 ? 0 : parts[size_t(pick(int(parts.size())))];
    std::vector<Corner> corners;
    auto start = [&](int16_t c) {
      if (!c) return std::pair<int32_t, int32_t>{coord(), coord()};
      const Comp comp = compAt(c);
      // Now and then the route ends inside the pad, away from its centre.
      const int32_t off = pick(3) == 0 ? int32_t(pick(81)) - 40 : 0;
      return std::pair<int32_t, int32_t>{comp.x + off, comp.y - off};
    };
    auto [x0, y0] = start(a);
    const int middle = pick(6);
    corners.push_back({x0, y0, 0});
    for (int k = 0; k < middle; ++k) {
      const int r = pick(10);
      if (r == 0) { // a repeated point
        corners.push_back(corners.back());
        continue;
      }
      if (r == 1) { // through another pin, often with a via on its pad
        const Comp comp = compAt(parts[size_t(pick(int(parts.size())))]);
        corners.push_back({comp.x, comp.y, 0});
        continue;
      }
      corners.push_back({coord(), coord(), 0});
    }
    auto [x1, y1] = start(b);
    corners.push_back({x1, y1, 0});
    for (size_t k = 0; k + 1 < corners.size(); ++k) {
      const int layer = pick(3);
      const int via = k > 0 && pick(4) == 0 ? via_ : 0;
      corners[k].info = cornerInfo(layer, via, uint16_t(pick(3) * 10), 0);
    }
    for (size_t k = 1; k + 1 < corners.size(); ++k)
      if (pick(6) == 0 && !(corners[k - 1].info & CORNER_ARC) &&
          (corners[k].info & CORNER_VIA_MASK) == 0) {
        corners[k].info |= CORNER_ARC;
        corners[k].info =
            (corners[k].info & ~CORNER_LAYER_MASK) | (corners[k - 1].info & CORNER_LAYER_MASK);
      }
    if (pick(8) == 0) corners[0].info |= CORNER_LOCKED;
    if (freeRoute)
      freeRoutes.push_back(routeRecord(0, a, a ? 1 : 0, b, b ? 1 : 0, corners));
    else
      route(n, a, a ? 1 : 0, b, b ? 1 : 0, corners);
  }
};

TEST_F(RandomBoard, ReconnectionLeavesEveryBoardConsistent) {
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    parts.clear(), nets.clear(), freeRoutes.clear();
    onePad_ = 0;
    SetUp();
    const int32_t code = fatalCode([&] { runPasses(seed); });
    ASSERT_EQ(code, 0);
  }
}

void RandomBoard::runPasses(uint32_t seed) {
  {
    build(seed);
    ASSERT_EQ(kv::DbCheck(), std::vector<std::string>{});
    switch (seed % 3) {
    case 0:
      kv::NetReconnAll();
      break;
    case 1:
      kv::NetRebuildAll();
      break;
    default: {
      // The collector by hand: every connection filed, free pieces joined,
      // the nets built from what was filed.
      auto c = connRecord();
      for (int16_t i = 1; i <= kv::CurrentDb()->hdr.connCount; ++i) {
        ConnGet(i, c.get());
        SegAdd(c.get());
      }
      for (int16_t i = kv::CurrentDb()->hdr.connCount; i >= 1; --i)
        ConnDelete(i);
      for (auto &f : freeRoutes)
        SegAdd(f.get());
      SegReconn(0);
      for (int16_t n : nets)
        SegReconn(n);
    }
    }
    ASSERT_EQ(kv::DbCheck(), std::vector<std::string>{});
    kv::ReconnReset();
    std::vector<std::set<PinKey>> before;
    for (int16_t n : nets)
      before.push_back(pinsOf(n).first);
    kv::NetReconnAll(); // a second pass over the written routes
    ASSERT_EQ(kv::DbCheck(), std::vector<std::string>{});
    // A rebuilt tree spans every pin the net had.
    for (size_t i = 0; i < nets.size(); ++i) {
      const Net &rec = kv::NetRef(nets[i]);
      if ((rec.flags & NET_FLAG_DISABLED) || rec.Reconn == RECONN_NONE ||
          rec.Reconn == RECONN_ECL || before[i].size() < 2)
        continue;
      const auto [pins, joined] = pinsOf(nets[i]);
      EXPECT_EQ(pins, before[i]) << "net " << nets[i];
      EXPECT_TRUE(joined) << "net " << nets[i];
    }
  }
}

} // namespace

namespace {

// The fullest board the net store holds: both passes walk every net, and
// the highest net is rebuilt like any other.
TEST_F(Reconnect, EveryNetOfAFullBoardIsReconnected) {
  int16_t n = 0;
  while (n < kv::NET_TABLE_MAX)
    n = NetCreate();
  int16_t a = part(0, 0, "A"), b = part(500, 0, "B"), c = part(500, 500, "C");
  route(n, a, 1, b, 1, {{0, 0, cornerInfo(1, 0, 10)}, {500, 0, 0}});
  link(n, b, 1, c, 1);
  EXPECT_EQ(fatalCode([] { kv::NetReconnAll(); }), 0);
  // C joins the tree at B, the nearest tree node, from B's side.
  EXPECT_EQ(describe(n), "1.1-2.1: (0,0 L1) (500,0)\n"
                         "2.1-3.1: (500,0 L0) (500,500)\n");
  EXPECT_EQ(fatalCode([] { kv::NetRebuildAll(); }), 0);
  EXPECT_EQ(netConns(n).size(), 2u);
  expectConsistent();
}

} // namespace
