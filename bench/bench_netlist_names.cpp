// The netlist programs on names that share their last characters: 32,000
// nets named N00000_SIGNAL... in a Plimo netlist and 32,000 components named
// C00000_SIGNAL... in a FutureNet netlist. A lookup keyed on the names'
// tails alone would make both runs grow with the square of the count; with
// whole-name lookups each is a fraction of a second.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kNames = 32000;
constexpr double kLimitMs = 1000;

// 16,000 two-pin components, each pin on a net of its own.
void writePlimo(const std::string &path) {
  std::ofstream out(path);
  out << "( {PLIMO SCHEMATIC NETLIST\n   DESIGN names}\n";
  char line[128];
  for (int c = 0; c < kNames / 2; ++c) {
    std::snprintf(line, sizeof line, "(%d R0805 R%d 1k (1 N%05d_SIGNAL) (2 N%05d_SIGNAL))\n", c + 1,
                  c + 1, 2 * c, 2 * c + 1);
    out << line;
  }
  out << ")\n";
}

// 32,000 one-pin components, every two on one net.
void writeFutureNet(const std::string &path) {
  std::ofstream out(path);
  out << "(DRAWING,NAMES.DWG,1-1)\n";
  char line[128];
  for (int c = 0; c < kNames; ++c) {
    std::snprintf(line, sizeof line, "(SYM,#%d\nDATA,2,C%05d_SIGNAL\nDATA,3,TP\nDATA,23,1\n)\n",
                  c + 1, c);
    out << line;
  }
  for (int c = 0; c < kNames; c += 2) {
    std::snprintf(line, sizeof line,
                  "(SIG,,N%d\nPIN,%d,1,C%05d_SIGNAL,1,1\nPIN,%d,1,C%05d_SIGNAL,1,1\n)\n", c, c + 1,
                  c, c + 2, c + 1);
    out << line;
  }
}

bool timeProgram(const char *what, const std::string &program, const std::string &dir,
                 const std::string &input) {
  bench::Clock::time_point t = bench::Clock::now();
  int status = bench::RunProgram(program, {"-b", input, "out.vkn"}, dir);
  double ms = bench::msSince(t);
  std::printf("%s: %.1f ms (limit %.0f ms), exit %d\n", what, ms, kLimitMs, status);
  return status == 0 && ms < kLimitMs;
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-names-XXXXXX");
  if (dir.empty()) return 1;
  writePlimo(dir + "/nets.net");
  writeFutureNet(dir + "/comps.net");
  bool ok =
      timeProgram("plimoimp, 32,000 nets sharing their tails", bin + "/plimoimp", dir, "nets.net");
  ok = timeProgram("futurenetimp, 32,000 components sharing their tails", bin + "/futurenetimp",
                   dir, "comps.net") &&
       ok;
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
