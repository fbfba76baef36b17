// Stores 30,000 obstacles and 30,000 texts in index order on one board
// (every one named, half of them owned by components, a quarter of them
// given a name already in use), stores every one a second time, then finds
// each by name and walks every owner chain, checking each answer; and
// routes 20,000 connections on 5,000 nets and finds each by its pin.
// Prints the times; exits 1 when an answer is wrong or the whole run takes
// a second or more.
#include <cstdio>
#include <memory>

#include "bench/bench.h"
#include "boarddb/core/db.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"

namespace {

constexpr int kObs = 30000, kTexts = 30000, kComps = 1000, kNets = 5000, kConns = 20000;

using bench::Clock;
using bench::msSince;

void parts() {
  const int16_t t = bench::RoundPadstack(30, false);
  const int16_t s = bench::Footprint(
      "", 8, t, [](int i) { return i * 100; }, [](int) { return 0; });
  for (int c = 1; c <= kComps; ++c) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    rec.footprint = s;
    rec.x = (c % 40) * 3000;
    rec.y = (c / 40) * 3000;
    CompPut(n, &rec);
  }
}

char *nameOf(char *buf, const char *prefix, int i) {
  // Every fourth record repeats the name of the one before, so that the
  // store must make it unique.
  std::snprintf(buf, 32, "%s%d", prefix, i % 4 == 0 ? i - 1 : i);
  return buf;
}

void obstacles(bool again) {
  auto o = std::make_unique<Obs>();
  char name[32];
  for (int i = 1; i <= kObs; ++i) {
    if (again) {
      ObsGet(int16_t(i), o.get());
    } else {
      bench::SquareObstacle(o.get(), ObsCreate(), i, kComps, nameOf(name, "OBS", i));
    }
    ObsPut(int16_t(i), o.get());
  }
}

void texts(bool again) {
  Text t;
  char name[32];
  for (int i = 1; i <= kTexts; ++i) {
    if (again) {
      t = *kv::TextRef(int16_t(i));
    } else {
      bench::Label(&t, TextCreate(), i, kComps, nameOf(name, "TXT", i));
    }
    TextPut(int16_t(i), &t);
  }
}

void connections() {
  for (int i = 0; i < kNets; ++i)
    NetCreate();
  bench::Connections(kConns, kNets, kComps, 8);
}

int check() {
  int wrong = 0;
  char name[32];
  for (int i = 1; i <= kObs; i += 2) // odd ones keep their names
    wrong += kv::ObsFind(nameOf(name, "OBS", i)) != (i % 4 == 0 ? i - 1 : i);
  for (int i = 1; i <= kTexts; i += 2)
    wrong += kv::TextFind(nameOf(name, "TXT", i)) != (i % 4 == 0 ? i - 1 : i);
  long owned = 0;
  for (int c = 1; c <= kComps; ++c) {
    for (int16_t o = ObsCompFirst(c); o != 0; o = ObsNext(o))
      wrong += kv::ObsGetRef(o).head.owner != -c, ++owned;
    for (int16_t t = TextCompFirst(c); t != 0; t = TextNext(t))
      wrong += kv::TextRef(t)->owner != -c, ++owned;
  }
  wrong += owned != kObs / 2 + kTexts / 2;
  long board = 0;
  for (int16_t o = ObsSymFirst(0); o != 0; o = ObsNext(o))
    ++board;
  wrong += board != kObs / 2;
  for (int i = 1; i <= kConns; ++i) {
    const int16_t comp = int16_t(1 + i % kComps), pin = int16_t(1 + i % 8);
    int16_t found = 0;
    for (int16_t c = ConnFind(comp, pin, 0); c != 0 && found == 0; c = ConnFind(comp, pin, c))
      if (c == i) found = c;
    wrong += found != i;
  }
  return wrong;
}

} // namespace

int main() {
  auto start = Clock::now();
  bench::NewBoard([](Db &h) {
    h.layerCount = 4;
    h.connCount = kConns;
  });
  parts();
  auto t = Clock::now();
  obstacles(false);
  texts(false);
  double first = msSince(t);
  t = Clock::now();
  obstacles(true);
  texts(true);
  double again = msSince(t);
  t = Clock::now();
  connections();
  double conns = msSince(t);
  t = Clock::now();
  int wrong = check();
  double finds = msSince(t);
  double total = msSince(start);
  std::printf("bench_objects: %d obstacles and %d texts stored %.1f ms, stored again %.1f ms, "
              "%d connections %.1f ms, finds and walks %.1f ms, total %.1f ms\n",
              kObs, kTexts, first, again, kConns, conns, finds, total);
  if (wrong) std::printf("bench_objects: %d answers were wrong\n", wrong);
  kv::DbClose();
  return wrong == 0 && total < 1000 ? 0 : 1;
}
