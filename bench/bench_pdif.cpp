// pdifimp on a routed version-5 PDIF board of 2,000 two-pin components,
// 2,000 nets and 20,000 wires: pad 2 of each component is joined to pad 1
// of the next by ten two-point wires, on the component side up to a via
// and on the solder side after it, and each instance names its pins' nets.
// The pad types come from a pad-definition file, the template from the
// answer to its dialog. The board it saved is loaded again and must hold
// every component and net and a connection of each net. Beside the run,
// the time of reading the same file line by line, the least any extraction
// of it can take.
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

constexpr int kComponents = 2000, kWiresPerNet = 10;
constexpr double kLimitMs = 1000;

// Components on a grid of 50 columns, 400 mils apart; pins at x and x + 100.
void at(int c, int &x, int &y) {
  x = 1000 + (c % 50) * 400;
  y = 1000 + (c / 50) * 400;
}

// Net N<n> (1 to kComponents) runs from pin 2 of component n to pin 1 of
// the next one (the first for the last), along a detour above the row.
void writeDesign(const std::string &path) {
  std::ofstream out(path);
  out << "{COMPONENT big\n {ENVIRONMENT {PDIFVREV 5.0} {DBTYPE \"PC-Board\"} "
         "{LYRSTR COMP 1 SOLDER 2} {LYRPHID 0 0 0 1 1 1}}\n {DISPLAY [WD 10]}\n {DETAIL\n"
         "  {ANNOTATE [LY BRDOUT] [WD 5] {L 0 0 21000 0 21000 18000 0 18000 0 0}}\n"
         "  {NET_DEF\n";
  char line[200];
  for (int c = 0; c < kComponents; ++c) {
    int x1, y1, x2, y2;
    at(c, x1, y1);
    at((c + 1) % kComponents, x2, y2);
    x1 += 100;
    const int lift = 150 + (c % 7) * 10;
    std::vector<std::pair<int, int>> pts = {{x1, y1}};
    for (int k = 1; k < kWiresPerNet; ++k)
      pts.push_back({x1 + (x2 - x1) * k / kWiresPerNet, y1 + (y2 - y1) * k / kWiresPerNet + lift});
    pts.push_back({x2, y2});
    out << "   {N N" << c + 1 << " {DG [LY COMP] [WD 12]";
    for (int k = 0; k < kWiresPerNet; ++k) {
      if (k == kWiresPerNet / 2) {
        std::snprintf(line, sizeof line, "\n     {V %d %d 55} [LY SOLDER]", pts[k].first,
                      pts[k].second);
        out << line;
      }
      std::snprintf(line, sizeof line, "\n     {W %d %d %d %d}", pts[k].first, pts[k].second,
                    pts[k + 1].first, pts[k + 1].second);
      out << line;
    }
    out << "}}\n";
  }
  out << "  }\n  {PAD_STACK {PAD 12 P12} {PAD 55 V55}\n"
         "   {PAD_DEF P12 {PIC [LY COMP] {C 0 0 30} [LY SOLDER] {C 0 0 30}}}}\n"
         "  {SUBCOMP\n   {COMP_DEF RES2\n"
         "    {PIN_DEF {P 1 {PT 12} {PLOC 0 0}} {P 2 {PT 12} {PLOC 100 0}}}\n"
         "    {PIC [LY COMP] [WD 8] {L -50 -50 150 -50 150 50 -50 50 -50 -50}}\n   }\n";
  for (int c = 0; c < kComponents; ++c) {
    int x, y;
    at(c, x, y);
    std::snprintf(line, sizeof line, "   {I RES2 R%d {CN N%d N%d} {ATR {IN {PL %d %d}}}}\n", c + 1,
                  c == 0 ? kComponents : c, c + 1, x, y);
    out << line;
  }
  out << "  }\n }\n}\n";
}

// Pad type 12 for the pins, 55 for the vias, and the via type 0 that
// every board has.
void writeDefinitions(const std::string &path) {
  std::ofstream(path) << "{VEK_DEF\n {PAD_STACK\n  {PT 12 [LY *] {ROUND 60}}\n"
                         "  {PT 55 [LY *] {ROUND 40}}\n  {PT 0 [LY *] {ROUND 40}}\n }\n}\n";
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-pdif-XXXXXX");
  if (dir.empty()) return 1;
  writeDesign(dir + "/big.pdf");
  writeDefinitions(dir + "/pads.vkd");
  std::ofstream(dir + "/answers") << bin << "/inch.tpl\n";
  size_t lines = 0;
  const double reading = bench::TimeReadingLines(dir + "/big.pdf", lines);
  bench::Clock::time_point t = bench::Clock::now();
  const int status = bench::RunProgram(bin + "/pdifimp", {"-b", "big.pdf", "pads.vkd", "big.vek"},
                                       dir, bench::Stdin::kFile, "/dev/null", dir + "/answers");
  const double ms = bench::msSince(t);
  const bool whole = status == 0 && bench::SavedBoardHolds("bench_pdif", bin, dir + "/big.vek",
                                                           kComponents, kComponents);
  const bool ok = bench::ReportRun("bench_pdif", 40, "pdifimp, 2,000 components, 20,000 wires", ms,
                                   kLimitMs, status, whole, reading, lines);
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
