// padsimp on a large design: 2,000 two-pin parts and 20,000 routes of three
// corners each, in thousandths, read into the build's inch template. The
// time of reading the same file line by line stands beside it, so that the
// extractor's own share shows; the run must stay well under a second.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kParts = 2000;
constexpr int kRoutes = 20000;
constexpr double kLimitMs = 1000;

// The design: the parts on a grid, 200 nets of 100 routes each, every route
// from pin 2 of one part to pin 1 of the next, along a layer change.
void writeDesign(const std::string &path) {
  std::ofstream out(path);
  out << "*PADS-PCB*\n*PCB*\nUNITS 0\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 12\n"
         "PADTOTRACK 10\nTRACKTOTRACK 8\n\n*LINES*\nOUTLINE BOARD 0 0 1 0\nCLOSED 5 10 0\n"
         "0 0\n20000 0\n20000 20000\n0 20000\n0 0\n\n*PARTDECAL*\n";
  for (const char *via : {"VIA", "VIAB"})
    out << via << " U 0 0 0 0 0 1 1 0\nT0 0\nPAD 0 3\n-2 40 R 20\n-1 40 R\n0 40 R\n";
  out << "R0805 U 0 0 0 0 1 2 1 0\nCLOSED 5 8 22 0\n-60 -40\n60 -40\n60 40\n-60 40\n-60 -40\n"
         "T-40 0\nT40 0\nPAD 0 3\n-2 40 S 0\n-1 0 R\n0 0 R\n\n*PARTTYPE*\nRES R0805 I 0 0 0 0\n\n"
         "*PART*\n";
  char line[160];
  auto xOf = [](int p) { return 200 + (p % 50) * 300; };
  auto yOf = [](int p) { return 200 + (p / 50) * 300; };
  for (int p = 0; p < kParts; ++p) {
    std::snprintf(line, sizeof line, "R%d RES %d %d 0 U N 0 -60 0 0\n", p + 1, xOf(p), yOf(p));
    out << line;
  }
  out << "\n*ROUTE*\n";
  for (int r = 0; r < kRoutes; ++r) {
    if (r % 100 == 0) {
      std::snprintf(line, sizeof line, "*SIGNAL* N%d 10 0 0 8 0\n", r / 100);
      out << line;
    }
    const int a = r % kParts, b = (r + 1) % kParts;
    std::snprintf(line, sizeof line, "R%d.2 R%d.1\n%d %d T 1 10\n%d %d T 2 10\n%d %d T 31 10\n",
                  a + 1, b + 1, xOf(a) + 40, yOf(a), xOf(a) + 100, yOf(a) + 50, xOf(b) - 40,
                  yOf(b));
    out << line;
  }
  out << "\n*END*     OF ASCII OUTPUT FILE\n";
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-pads-XXXXXX");
  if (dir.empty()) return 1;
  writeDesign(dir + "/big.asc");
  size_t lines = 0;
  const double reading = bench::TimeReadingLines(dir + "/big.asc", lines);
  bench::Clock::time_point t = bench::Clock::now();
  const int status =
      bench::RunProgram(bin + "/padsimp", {"-b", "big.asc", "big.vek", bin + "/inch.tpl"}, dir);
  const double ms = bench::msSince(t);
  const bool ok = status == 0 && ms < kLimitMs;
  std::printf("bench_pads: %-34s %6.1f ms (target at most %.0f ms) %s\n",
              "padsimp, 2,000 parts, 20,000 routes", ms, kLimitMs, ok ? "ok" : "FAILED");
  std::printf("bench_pads: %-34s %6.1f ms, exit %d\n", "reading the same file's lines", reading,
              status);
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
