// Fills a board with 7,500 components on 500 footprints of 2 to 200 pads
// each and finds every component, footprint and padstack by name, checking
// each answer. Prints the times, the placing of the components beside its
// target; exits 1 when an answer is wrong or the whole run takes a second
// or more.
#include <cstdio>
#include <memory>

#include "bench/bench.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// The three fill functions must run on a new board in the order padstacks, footprints, components,
// because each refers to the records of the one before by number. They make records in loop order,
// and findAll recomputes the same names and expects each number to follow from its loop counter,
// so a change to a name or to the creation order must be made in both places.
constexpr int kComps = 7500, kSyms = 500, kThrus = 400;

using bench::Clock;
using bench::msSince;

void padstacks() {
  char name[32];
  for (int i = 1; i <= kThrus; ++i) {
    int16_t t = ThruCreate();
    Thru rec;
    ThruGet(t, &rec);
    std::snprintf(name, sizeof name, "PAD_%d_%s", i, i % 2 ? "SMD" : "THT");
    rec.name = NameCreate(name);
    int32_t size = 10 + i;
    // Each third padstack is round: 3 and 6 are, 4 and 5 are rectangular.
    rec.pad[1].shape = i % 3 ? PAD_RECT : PAD_ROUND;
    for (int32_t &e : rec.pad[1].extent)
      e = size;
    // Copies the finished layer 1 pad, so it has to come after the shape and extents are set.
    if (i % 2 == 0) rec.pad[2] = rec.pad[1];
    ThruPut(t, &rec);
  }
}

void footprints() {
  auto sym = std::make_unique<Sym>();
  char name[32];
  for (int s = 1; s <= kSyms; ++s) {
    int16_t n = SymCreate();
    SymGet(n, sym.get());
    std::snprintf(name, sizeof name, "FOOTPRINT_%03d", s);
    sym->hdr.name = NameCreate(name);
    int pads = 2 + (s * 37) % 199; // 2 to 200
    sym->hdr.pads = int16_t(pads);
    for (int i = 1; i <= pads; ++i) {
      // Pads count from 1, so the first row holds 19: pad 19 is at (28500, 0) and pad 20 starts
      // the next row at (0, 1500).
      sym->pad[i].x = (i % 20) * 1500;
      sym->pad[i].y = (i / 20) * 1500;
      // Gives 2 to 401, the padstacks made above; number 1 is the via. Footprint 1's pad 1 gets 4.
      sym->pad[i].thru = int16_t(2 + (s + i) % kThrus);
    }
    SymPut(n, sym.get());
  }
}

void components() {
  char name[32];
  for (int c = 1; c <= kComps; ++c) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    std::snprintf(name, sizeof name, "U%d", c);
    rec.name = NameCreate(name);
    // Wraps within 1 to 500: component 499 uses footprint 500, and component 500 uses footprint 1.
    rec.footprint = int16_t(1 + c % kSyms);
    rec.x = (c % 100) * 60000;
    rec.y = (c / 100) * 60000;
    rec.rotation = int16_t((c % 8) * 2700);
    CompPut(n, &rec);
  }
}

int findAll() {
  char name[32];
  int wrong = 0;
  for (int c = 1; c <= kComps; ++c) {
    std::snprintf(name, sizeof name, "U%d", c);
    // A mismatch adds 1, so a name not found and a wrong number count alike.
    wrong += CompFind(name) != c;
  }
  for (int s = 1; s <= kSyms; ++s) {
    std::snprintf(name, sizeof name, "footprint_%03d", s); // case-blind
    wrong += SymFind(name) != s;
  }
  for (int i = 1; i <= kThrus; ++i) {
    std::snprintf(name, sizeof name, "PAD_%d_%s", i, i % 2 ? "SMD" : "THT");
    wrong += ThruFind(name) != i + 1; // after the one via padstack
  }
  return wrong;
}

} // namespace

int main() {
  auto start = Clock::now();
  bench::NewBoard([](Db &h) { h.layerCount = 26; });
  auto t = Clock::now();
  padstacks();
  footprints();
  double fillLibrary = msSince(t);
  t = Clock::now();
  components();
  double fillComps = msSince(t);
  t = Clock::now();
  int wrong = findAll();
  double find = msSince(t);
  double total = msSince(start);
  std::printf("bench_board: %d padstacks and %d footprints %.1f ms, %d components placed %.1f ms, "
              "%d finds %.1f ms, total %.1f ms\n",
              kThrus, kSyms, fillLibrary, kComps, fillComps, kComps + kSyms + kThrus, find, total);
  // OVER is only printed; the exit code depends on wrong answers and the total time.
  std::printf("bench_board: %-34s %6.1f ms (target at most 40 ms) %s\n", "placing the components",
              fillComps, fillComps <= 40 ? "ok" : "OVER");
  if (wrong) std::printf("bench_board: %d finds gave a wrong answer\n", wrong);
  kv::DbClose();
  return wrong == 0 && total < 1000 ? 0 : 1;
}
