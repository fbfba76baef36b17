// tangoimp on a Tango board of 2,000 two-pad components, 2,000 nets and
// 20,000 copper lines: pad 2 of each component is joined to pad 1 of the
// next by a run of ten lines, on the top side up to a via and on the bottom
// side after it. Every line, pad and via is a piece that the net's
// connections are built from by their coincident ends. Beside the run, the
// time of reading the same file line by line, the least any extraction of
// it can take. The board it saved is loaded again and must hold every
// component and net and a connection of each net.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"

namespace {

constexpr int kComponents = 2000, kLinesPerRun = 10;
constexpr double kLimitMs = 1000;

// Components on a grid of 50 columns, 400 mils apart; pads at x and x + 100.
void at(int c, int &x, int &y) {
  x = 1000 + (c % 50) * 400;
  y = 1000 + (c / 50) * 400;
}

// Net n (1 to kComponents) runs from pad 2 of component n to pad 1 of the
// next one (the first for the last).
void writeBoard(const std::string &path) {
  std::ofstream out(path);
  out << "; Tango PCB file: a generated board of " << kComponents << " components\n";
  out << "BOARD 0 0 21000 18000\n";
  char line[200];
  for (int c = 0; c < kComponents; ++c) {
    int x, y;
    at(c, x, y);
    std::snprintf(line, sizeof line,
                  "COMP \"R%d\" \"10K\" \"\" \"RES\" \"\" %d %d %d %d %d %d %d 0\n", c + 1, x, y,
                  x - 50, y - 50, x + 150, y + 50, c + 1);
    out << line;
  }
  for (int n = 1; n <= kComponents; ++n)
    out << "NET \"N" << n << "\" " << n << " 0 0 0 NP\n";
  for (int c = 0; c < kComponents; ++c) {
    int x, y;
    at(c, x, y);
    const int net1 = c == 0 ? kComponents : c, net2 = c + 1;
    std::snprintf(line, sizeof line,
                  "PAD RR 60 60 32 AL XX \"1\" %d %d %d %d 0\nPAD RR 60 60 32 AL XX \"2\" %d %d %d "
                  "%d 0\n",
                  x, y, net1, c + 1, x + 100, y, net2, c + 1);
    out << line;
  }
  // Ten steps along a detour above the row, the layer changed by a via at
  // the fifth corner.
  for (int c = 0; c < kComponents; ++c) {
    int x1, y1, x2, y2;
    at(c, x1, y1);
    at((c + 1) % kComponents, x2, y2);
    x1 += 100;
    const int lift = 150 + (c % 7) * 10;
    std::vector<std::pair<int, int>> pts = {{x1, y1}};
    for (int k = 1; k < kLinesPerRun; ++k)
      pts.push_back({x1 + (x2 - x1) * k / kLinesPerRun, y1 + (y2 - y1) * k / kLinesPerRun + lift});
    pts.push_back({x2, y2});
    for (int k = 0; k < kLinesPerRun; ++k) {
      std::snprintf(line, sizeof line, "LINE 12 %d %d %d %d %d %d 0 0\n", k < 5 ? 0 : 1,
                    pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second, c + 1);
      out << line;
    }
    std::snprintf(line, sizeof line, "VIA CR 40 20 XX %d %d %d\n", pts[5].first, pts[5].second,
                  c + 1);
    out << line;
  }
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-tango-XXXXXX");
  if (dir.empty()) return 1;
  writeBoard(dir + "/board.pcb");
  size_t lines = 0;
  const double reading = bench::TimeReadingLines(dir + "/board.pcb", lines);
  bench::Clock::time_point t = bench::Clock::now();
  const int status =
      bench::RunProgram(bin + "/tangoimp", {"-b", "board.pcb", "out.vek", bin + "/inch.tpl"}, dir,
                        bench::Stdin::kNull);
  const double ms = bench::msSince(t);
  const bool whole = status == 0 && bench::SavedBoardHolds("bench_tango", bin, dir + "/out.vek",
                                                           kComponents, kComponents);
  const bool ok = bench::ReportRun("bench_tango", 40, "tangoimp, 2,000 components, 20,000 lines",
                                   ms, kLimitMs, status, whole, reading, lines);
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
