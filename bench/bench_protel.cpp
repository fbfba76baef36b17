// protelimp on a version 4 board of 2,000 components and 20,000 copper
// tracks: each component's second pad is joined to the next component's
// first by a run of ten tracks, so that every run becomes a net of its own.
// Beside it, the time of reading the same file line by line, the least any
// extraction of it can take. Lookups by point and by pads keep the run
// within a second; a scan of every track or padstack per record would not.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kComponents = 2000, kTracksPerRun = 10;
constexpr double kLimitMs = 1000;

// Components on a grid of 50 columns, 400 mils apart; pads at x and x + 100.
void writeBoard(const std::string &path) {
  std::ofstream out(path);
  out << "PCB FILE 4\n";
  auto at = [](int c, int &x, int &y) {
    x = 1000 + (c % 50) * 400;
    y = 1000 + (c / 50) * 400;
  };
  for (int c = 0; c < kComponents; ++c) {
    int x, y;
    at(c, x, y);
    out << "COMP\nR" << c + 1 << "\nRES100\nR\n";
    out << x << " " << y + 50 << " 40 0 5 7\n" << x << " " << y + 80 << " 40 0 5 7\n";
    out << x << " " << y << " 0 0 0\n";
    for (int p = 0; p < 2; ++p)
      out << "CP\n" << x + 100 * p << " " << y << " 60 60 1 30 1 13\n" << p + 1 << "\n";
    out << "ENDCOMP\n";
  }
  // From pad 2 of component c to pad 1 of component c + 1 (on the next row
  // for the last of a row), in ten steps along a detour above the row.
  for (int c = 0; c + 1 < kComponents + 1; ++c) {
    int x1, y1, x2, y2;
    at(c, x1, y1);
    at((c + 1) % kComponents, x2, y2);
    x1 += 100;
    const int lift = 150 + (c % 7) * 10;
    std::vector<std::pair<int, int>> pts = {{x1, y1}};
    for (int k = 1; k < kTracksPerRun; ++k) {
      const int px = x1 + (x2 - x1) * k / kTracksPerRun;
      const int py = y1 + (y2 - y1) * k / kTracksPerRun + lift;
      pts.push_back({px, py});
    }
    pts.push_back({x2, y2});
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      out << "FT\n"
          << pts[k].first << " " << pts[k].second << " " << pts[k + 1].first << " "
          << pts[k + 1].second << " 12 " << (k % 2 ? 1 : 6) << "\n";
  }
  out << "ENDPCB\n";
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-protel-XXXXXX");
  if (dir.empty()) return 1;
  writeBoard(dir + "/board.pcb");
  std::filesystem::copy_file(bin + "/inch.tpl", dir + "/inch.tpl");
  size_t lines = 0;
  const double reading = bench::TimeReadingLines(dir + "/board.pcb", lines);
  std::printf("reading the file: %zu lines, %.1f ms\n", lines, reading);
  bench::Clock::time_point t = bench::Clock::now();
  const int status = bench::RunProgram(
      bin + "/protelimp", {"-b", "board.pcb", "out.vek", "inch.tpl"}, dir, bench::Stdin::kNull);
  const double ms = bench::msSince(t);
  std::printf("protelimp, %d components and %d tracks: %.1f ms (target at most %.0f ms), exit %d\n",
              kComponents, kComponents * kTracksPerRun, ms, kLimitMs, status);
  bench::DropScratch(dir);
  return status == 0 && ms < kLimitMs ? 0 : 1;
}
