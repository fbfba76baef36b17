// Creates and finds names that share their last characters, the case that
// a hash of a name's tail alone turns into one long chain: 32,000 names
// N00001_SIGNAL ... N32000_SIGNAL in the name table, then the most nets a
// board holds and the most components, named so, each stored and found by
// name. Prints the times; exits 1 when an answer is wrong or a case takes
// a second or more.
#include <cstdio>

#include "bench/bench.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/comp_state.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/net_state.h"

namespace {

constexpr int kNames = 32000;

using bench::Clock;
using bench::msSince;

const char *signal(int i) {
  static char name[32];
  std::snprintf(name, sizeof name, "N%05d_SIGNAL", i);
  return name;
}

int nameTable() {
  int wrong = 0;
  uint32_t first = NameCreate(signal(1));
  for (int i = 2; i <= kNames; ++i)
    wrong += NameCreate(signal(i)) != first + uint32_t(i - 1);
  for (int i = 1; i <= kNames; ++i)
    wrong += NameFind(signal(i)) != first + uint32_t(i - 1);
  return wrong;
}

int nets() {
  for (int i = 1; i < kv::NET_MAX; ++i) {
    int16_t n = NetCreate();
    Net rec;
    NetGet(n, &rec);
    rec.name = NameCreate(signal(i));
    NetPut(n, &rec);
  }
  int wrong = 0;
  for (int i = 1; i < kv::NET_MAX; ++i)
    wrong += NetFind(signal(i)) != i;
  return wrong;
}

int components() {
  for (int i = 1; i <= COMP_MAX; ++i) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    rec.name = NameCreate(signal(i));
    CompPut(n, &rec);
  }
  int wrong = 0;
  for (int i = 1; i <= COMP_MAX; ++i)
    wrong += CompFind(signal(i)) != i;
  return wrong;
}

} // namespace

int main() {
  bench::NewBoard([](Db &h) { h.layerCount = 2; });
  auto t = Clock::now();
  int wrong = nameTable();
  const double names = msSince(t);
  t = Clock::now();
  wrong += nets();
  const double netTime = msSince(t);
  t = Clock::now();
  wrong += components();
  const double compTime = msSince(t);
  std::printf("bench_names: %d names N%%05d_SIGNAL created and found %.1f ms; %d nets %.1f ms; %d "
              "components %.1f ms\n",
              kNames, names, kv::NET_MAX - 1, netTime, COMP_MAX, compTime);
  if (wrong) std::printf("bench_names: %d answers were wrong\n", wrong);
  kv::DbClose();
  return wrong == 0 && names < 1000 && netTime < 1000 && compTime < 1000 ? 0 : 1;
}
