// The CadStar programs on a design of 4,000 resistors in a row, each joined
// to the next by a routed connection of a net of its own. Every route is
// matched to its connection by their ends, and the copy back writes each
// connection and route once: both runs stay well within a second or two,
// where a search that starts over at every route would grow with the square
// of the count.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kParts = 4000;
constexpr double kLimitMs = 2000;

// R1 ... R4000 at 0.2 inch steps in rows of 100; pin 2 of each joined to
// pin 1 of the next by a route with one corner between.
void writeDesign(const std::string &path) {
  std::ofstream out(path);
  out << ".CSP 12 BENCH\n.PCB\n.ASS\nPAD 1 - 0.05 1 0.03\nTRA 0 - 0.01\n"
      << ".CMP\nL1 2\n0 0 0 0\n.PAD\n0 0 1\n0.1 0 1\n.COM\n";
  char line[160];
  auto x = [](int i) { return (i % 100) * 200; };
  auto y = [](int i) { return (i / 100) * 200; };
  for (int i = 0; i < kParts; ++i) {
    std::snprintf(line, sizeof line, "R%d L 1 0 0 %d.%03d %d.%03d 0 0\n", i + 1, x(i) / 1000,
                  x(i) % 1000, y(i) / 1000, y(i) % 1000);
    out << line;
  }
  out << ".CON\n.COD 0\n";
  for (int i = 0; i + 1 < kParts; ++i) {
    std::snprintf(line, sizeof line, ".REM\nR%d 2 R%d 1\n", i + 1, i + 2);
    out << line;
  }
  out << ".ROU\n.COD 0\n";
  for (int i = 0; i + 1 < kParts; ++i) {
    const int ax = x(i) + 100, ay = y(i), bx = x(i + 1), by = y(i + 1);
    std::snprintf(line, sizeof line, "%d.%03d %d.%03d L 1\n%d.%03d %d.%03d L 1\n%d.%03d %d.%03d\n",
                  ax / 1000, ax % 1000, ay / 1000, ay % 1000, ax / 1000, ax % 1000, by / 1000,
                  by % 1000, bx / 1000, bx % 1000, by / 1000, by % 1000);
    out << line;
  }
}

bool timeRun(const char *what, const std::string &program, const std::vector<std::string> &args,
             const std::string &dir) {
  bench::Clock::time_point t = bench::Clock::now();
  int status = bench::RunProgram(program, args, dir, bench::Stdin::kNull);
  double ms = bench::msSince(t);
  std::printf("%s: %.1f ms (target at most %.0f ms), exit %d\n", what, ms, kLimitMs, status);
  return status == 0 && ms < kLimitMs;
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-cadstar-XXXXXX");
  if (dir.empty()) return 1;
  writeDesign(dir + "/design.cdi");
  bool ok = timeRun("cadstarimp, 4,000 parts and 3,999 routes", bin + "/cadstarimp",
                    {"-b", "design.cdi", "design.vek", bin + "/inch.tpl"}, dir);
  ok = timeRun("cadstarback, the same board carried back", bin + "/cadstarback",
               {"-b", "design.vek", "design.cdi", "design.rou"}, dir) &&
       ok;
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
