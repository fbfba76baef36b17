// Reconnects a 5,000-pin and a 3,000-pin unrouted net, each once from
// collected pieces and once from its stored links; then hands 100,000 free tracks on net 0 of a
// 2,000-component board to the library: half of them form a route for each
// of the 2,000 nets, half lie apart and touch nothing; the free pieces are
// given to the nets they touch and every net is rebuilt. Checks that each net comes out as one tree
// with its routes; prints the times; exits 1 when an answer is wrong or a reconnect takes half a
// second or more.
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "boarddb/core/check.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"

namespace {

constexpr int pinCountPerComp = 5;
constexpr int kComps = 2000, kTracksPerNet = 25, kLooseTracks = 50000;
constexpr double kLimitMs = 500;

using bench::Clock;
using bench::msSince;

int g_failures = 0;

void expect(bool ok, const char *what) {
  if (!ok) {
    std::printf("wrong: %s\n", what);
    ++g_failures;
  }
}

int connCount(int16_t net) {
  int n = 0;
  for (int16_t c = ConnNetFirst(net); c; c = ConnNetNext(c))
    ++n;
  return n;
}

void sizes(Db &h) {
  h.layerCount = 2;
  h.compCount = kComps + 10;
  h.netCount = kComps + 10;
  h.connCount = 31000;
}

// One record buffer for every connection the benchmark hands in.
Conn *record(int16_t net, int16_t ca, int16_t pa, int16_t cb, int16_t pb) {
  static auto buffer = std::make_unique<Conn>();
  Conn *c = buffer.get();
  DbDefault(KIND_CONN, c, 0);
  c->net = net;
  c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
  c->corners = 0;
  return c;
}

// Components of five pins in a scattered grid, all on one net.
int16_t bigNetBoard(int pinCount) {
  bench::NewBoard(&sizes);
  const int16_t t = bench::RoundPadstack(30, true);
  const int16_t s = bench::Footprint(
      "", pinCountPerComp, t, [](int i) { return i * 200; }, [](int) { return 0; });
  for (int c = 0; c < pinCount / pinCountPerComp; ++c) {
    Comp rec;
    CompGet(CompCreate(), &rec);
    rec.footprint = s;
    rec.x = (c * 7919) % 40 * 1500;
    rec.y = (c * 104729) % 25 * 1700;
    CompPut(int16_t(c + 1), &rec);
  }
  return NetCreate();
}

// A net of pinCount unrouted pins: from 4,000 on the nearest-tree search
// runs without candidates, below it with them.
void bigNet(int pinCount) {
  int16_t net = bigNetBoard(pinCount);
  const int comps = pinCount / pinCountPerComp;
  auto t0 = Clock::now();
  for (int i = 0; i + 1 < pinCount; ++i) {
    auto c = record(net, int16_t(1 + i % comps), int16_t(1 + i / comps),
                    int16_t(1 + (i + 1) % comps), int16_t(1 + (i + 1) / comps));
    SegAdd(c);
  }
  SegReconn(net);
  const double collected = msSince(t0);
  expect(connCount(net) == pinCount - 1, "n collected pins give n - 1 connections");
  t0 = Clock::now();
  kv::NetReconn(net);
  const double stored = msSince(t0);
  expect(connCount(net) == pinCount - 1, "a reconnect keeps n - 1 connections");
  expect(kv::DbCheck().empty(), "the big net's board is consistent");
  std::printf("%d-pin net: from pieces %.1f ms, from stored links %.1f ms\n", pinCount, collected,
              stored);
  expect(collected < kLimitMs && stored < kLimitMs, "each big-net reconnect under the limit");
  kv::DbClose();
}

// Two-pin components in a grid; net k joins pin 2 of component k to pin 1
// of component k + 1 by a free route of 25 staircase tracks. The loose
// tracks lie in a row below the board.
void freeTracks() {
  bench::NewBoard(&sizes);
  const int16_t t = bench::RoundPadstack(30, true);
  const int16_t s = bench::Footprint(
      "", 2, t, [](int i) { return (i - 1) * 600; }, [](int) { return 0; });
  for (int c = 0; c < kComps; ++c) {
    Comp rec;
    CompGet(CompCreate(), &rec);
    rec.footprint = s;
    rec.x = (c % 50) * 2000;
    rec.y = (c / 50) * 2000;
    CompPut(int16_t(c + 1), &rec);
    NetCreate();
  }
  auto t0 = Clock::now();
  int tracks = 0;
  for (int k = 1; k <= kComps; ++k) {
    const int16_t a = int16_t(k), b = int16_t(k % kComps + 1);
    auto pins = record(int16_t(k), a, 2, b, 1);
    SegAdd(pins);
    const Comp &ca = kv::CompRef(a), &cb = kv::CompRef(b);
    int32_t x = ca.x + 600, y = ca.y;
    const int32_t tx = cb.x, ty = cb.y;
    for (int i = 0; i < kTracksPerNet; ++i) {
      auto tr = record(0, 0, 0, 0, 0);
      const int left = kTracksPerNet - i;
      const int32_t nx = x + (tx - x) / left, ny = i % 2 ? y + (ty - y) / left : y;
      tr->corners = 2;
      tr->corner[0] = ConnCorner{x, y, 1u << CORNER_LAYER_SHIFT | 10};
      tr->corner[1] =
          ConnCorner{i + 1 == kTracksPerNet ? tx : nx, i + 1 == kTracksPerNet ? ty : ny, 0};
      x = tr->corner[1].x, y = tr->corner[1].y;
      SegAdd(tr);
      ++tracks;
    }
  }
  for (int i = 0; i < kLooseTracks; ++i) {
    auto tr = record(0, 0, 0, 0, 0);
    tr->corners = 2;
    tr->corner[0] = ConnCorner{i * 100, -50000, 1u << CORNER_LAYER_SHIFT | 10};
    tr->corner[1] = ConnCorner{i * 100 + 50, -50000, 0};
    SegAdd(tr);
    ++tracks;
  }
  const double added = msSince(t0);
  t0 = Clock::now();
  SegReconn(0);
  const double joined = msSince(t0);
  t0 = Clock::now();
  for (int16_t k = 1; k <= kComps; ++k)
    SegReconn(k);
  const double built = msSince(t0);
  bool allOne = true;
  for (int16_t k = 1; k <= kComps; ++k)
    allOne = allOne && connCount(k) == 1;
  expect(tracks == 100000, "100,000 free tracks");
  int left = 0;
  for (kv::ChainNode *n = kv::ChainLists()[0]; n; n = n->link)
    ++left;
  expect(left == kLooseTracks, "the loose tracks stay free");
  expect(allOne, "every net is one routed connection");
  expect(kv::DbCheck().empty(), "the routed board is consistent");
  std::printf("100,000 free tracks: collect %.1f ms, join to nets %.1f ms, rebuild 2,000 nets %.1f "
              "ms\n",
              added, joined, built);
  expect(added + joined + built < kLimitMs, "the free-track reconnect under the limit");
  kv::ReconnReset();
  kv::DbClose();
}

} // namespace

int main() {
  bigNet(5000);
  bigNet(3000);
  freeTracks();
  return g_failures ? 1 : 0;
}
