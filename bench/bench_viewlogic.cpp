// viewlogicimp on a schematic sheet of 2,000 gate instances and 20,000 wire
// segments: each instance of a four-pin gate, whose symbol gives every
// component the supply pins VCC and GND, shares two nets with the next one,
// and ten wire records follow each instance. Every net and component of a
// pin is a lookup by name; the netlist it writes is read back through
// vekdump and must hold every component, net and pin. Beside the run, the
// time of reading the same file line by line, the least any extraction of
// it can take.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kInstances = 2000, kWiresPerInstance = 10, kPins = 4, kGlobalPins = 2;
// Instance i's pins are on the nets N(2i + 1) to N(2i + 4); VCC and GND.
constexpr int kNets = 2 * (kInstances - 1) + kPins + kGlobalPins;
constexpr double kLimitMs = 1000;

void writeSheet(const std::string &path) {
  std::ofstream out(path);
  out << "V 5.2\nK 1 big\nDW BIG\nAS GATE4 PKG_TYPE=DIP14\nAS GATE4 SIGNAL=VCC;14\n"
         "AS GATE4 SIGNAL=GND;7\n";
  char line[200];
  for (int i = 0; i < kInstances; ++i) {
    std::snprintf(line, sizeof line, "I $1I%d lib:GATE4 N%d N%d N%d N%d REFDES=U%d\n", i + 1,
                  2 * i + 1, 2 * i + 2, 2 * i + 3, 2 * i + 4, i + 1);
    out << line;
    for (int p = 1; p <= kPins; ++p)
      out << "API 0 0 " << p << " #=" << p << "\n";
    const int x = (i % 50) * 400, y = (i / 50) * 400;
    for (int w = 0; w < kWiresPerInstance; ++w) {
      std::snprintf(line, sizeof line, "W %d 1 2 %d %d %d %d\n", i * kWiresPerInstance + w + 1,
                    x + w * 40, y, x + w * 40 + 40, y + 20);
      out << line;
    }
  }
  out << "EW\n";
}

// The netlist's records by kind, from its dump: every component, net and
// pin (a pin record is a connection record of one end).
bool netlistHoldsTheSheet(const std::string &bin, const std::string &dir) {
  const int status =
      bench::RunProgram(bin + "/vekdump", {"big.vkn"}, dir, bench::Stdin::kNull, dir + "/dump.txt");
  std::ifstream in(dir + "/dump.txt");
  int comps = 0, nets = 0, pins = 0;
  for (std::string line; std::getline(in, line);) {
    comps += line.rfind("comp ", 0) == 0;
    nets += line.rfind("net ", 0) == 0;
    pins += line.rfind("conn ", 0) == 0;
  }
  std::printf("bench_viewlogic: the netlist holds %d components, %d nets, %d pins (vekdump exit "
              "%d)\n",
              comps, nets, pins, status);
  return status == 0 && comps == kInstances && nets == kNets &&
         pins == kInstances * (kPins + kGlobalPins);
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-viewlogic-XXXXXX");
  if (dir.empty()) return 1;
  writeSheet(dir + "/BIG.1");
  size_t lines = 0;
  const double reading = bench::TimeReadingLines(dir + "/BIG.1", lines);
  bench::Clock::time_point t = bench::Clock::now();
  const int status = bench::RunProgram(bin + "/viewlogicimp", {"-b", "BIG.1", "big.vkn"}, dir,
                                       bench::Stdin::kNull);
  const double ms = bench::msSince(t);
  const bool whole = status == 0 && netlistHoldsTheSheet(bin, dir);
  const bool ok =
      bench::ReportRun("bench_viewlogic", 42, "viewlogicimp, 2,000 instances, 20,000 wires", ms,
                       kLimitMs, status, whole, reading, lines);
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
