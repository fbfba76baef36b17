// plimoimp and futurenetimp on one schematic written as a Plimo and as a
// FutureNet netlist, at 7,500 components and 60,000 pins (1x) and at 30,000
// components and 240,000 pins (4x), beside `cat` of the same input run as a
// process the same way: the least any program that reads the file can take.
//
// The schematic is made like a real one: resistors, capacitors, transistors
// with named pins, quad gates (written as four gates in the FutureNet file,
// so that they are merged back into one package), larger chips, connectors;
// 8 pins a component on average, two supply nets on every chip and
// capacitor, signal nets of 2 to 25 pins, and a few unconnected pins.
//
// Each time is the median of five runs. For each program it prints the ratio
// at 4x to `cat` and the growth exponent from 1x to 4x, each beside its
// target (ok or OVER). The exponent is that of the time less the program's
// start-up (its run on a netlist of one component), so that a constant cost
// cannot hide a lookup that grows faster than the netlist: 1.0 is linear,
// and anything up to 1.15 is taken as linear within the noise of a shared
// machine. Exits 1
// when a run fails, leaves no netlist, or takes 3 seconds or more at 4x.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kRuns = 5;
constexpr double kRatioTarget = 10, kGrowthTarget = 1.15;
// A run at 4x that takes this long has lost its linear growth.
constexpr double kLimitMs = 3000;

// One part of the mix: how many of it in every 20 components.
struct Kind {
  int perGroup;
  const char *prefix, *footprint, *value;
  int pins;
  bool gates = false;     // a quad gate package: four gates in the FutureNet file
  bool namedPins = false; // pins B, C, E
};

// 160 pins in every 20 components.
const Kind kMix[] = {
    {.perGroup = 7, .prefix = "R", .footprint = "R0805", .value = "10K", .pins = 2},
    {.perGroup = 5, .prefix = "C", .footprint = "C0603", .value = "100N", .pins = 2},
    {.perGroup = 2,
     .prefix = "Q",
     .footprint = "SOT23",
     .value = "BC847",
     .pins = 3,
     .namedPins = true},
    {.perGroup = 2,
     .prefix = "U",
     .footprint = "SO14",
     .value = "74HC00",
     .pins = 14,
     .gates = true},
    {.perGroup = 1, .prefix = "U", .footprint = "SO16", .value = "74HC595", .pins = 16},
    {.perGroup = 1, .prefix = "U", .footprint = "SO20", .value = "74HC245", .pins = 20},
    {.perGroup = 1, .prefix = "J", .footprint = "HDR2X9", .value = "CONN18", .pins = 18},
    {.perGroup = 1, .prefix = "U", .footprint = "TQFP48", .value = "MCU48", .pins = 48},
};
constexpr int kGroup = 20;

// The pins of each gate of a quad gate package, its supply pins with gate A.
const int kGatePins[4][3] = {{1, 2, 3}, {4, 5, 6}, {9, 10, 8}, {12, 13, 11}};

struct Comp {
  const Kind *kind;
  std::string refdes;
  std::vector<int> nets; // net of pin i+1; -1 unconnected
};

struct Schematic {
  std::vector<Comp> comps;
  std::vector<std::string> netNames;
  int pins = 0;
};

// A fixed pseudo-random sequence, the same on every host.
struct Lcg {
  uint64_t s = 0x2545F4914F6CDD1DULL;
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
};

const char *pinName(const Comp &c, int pin) {
  static const char *const bce[] = {"B", "C", "E"};
  static char number[12];
  if (c.kind->namedPins) return bce[pin - 1];
  std::snprintf(number, sizeof number, "%d", pin);
  return number;
}

// Whether pin of c is a supply pin: 0 none, 1 ground, 2 the supply.
int supplyOf(const Comp &c, int pin) {
  const int n = c.kind->pins;
  if (c.kind->prefix[0] == 'C') return pin == 2 ? 1 : 0;
  if (n < 14) return 0;
  if (pin == n / 2) return 1;
  if (pin == n) return 2;
  return 0;
}

std::string netName(int i) {
  char text[40];
  switch (i % 5) {
  case 0:
    std::snprintf(text, sizeof text, "N%05d", i);
    break;
  case 1:
    std::snprintf(text, sizeof text, "DATA%d_B%d", i % 32, i / 5);
    break;
  case 2:
    std::snprintf(text, sizeof text, "ADDR_%d_%d", i % 24, i / 5);
    break;
  case 3:
    std::snprintf(text, sizeof text, "CLK_EN%d", i / 5);
    break;
  default:
    std::snprintf(text, sizeof text, "IO%d_RESET_N", i / 5);
  }
  return text;
}

Schematic makeSchematic(int comps) {
  Schematic s;
  s.netNames = {"GND", "VCC"};
  int serial[128] = {};
  std::vector<std::pair<int, int>> signalPins; // component, pin
  while (s.comps.size() < size_t(comps)) {
    for (const Kind &k : kMix) {
      for (int n = 0; n < k.perGroup && s.comps.size() < size_t(comps); ++n) {
        Comp c{&k, k.prefix + std::to_string(++serial[uint8_t(k.prefix[0])]),
               std::vector<int>(size_t(k.pins), -1)};
        for (int p = 1; p <= k.pins; ++p) {
          const int supply = supplyOf(c, p);
          if (supply)
            c.nets[size_t(p - 1)] = supply - 1;
          else
            signalPins.push_back({int(s.comps.size()), p});
        }
        s.pins += k.pins;
        s.comps.push_back(std::move(c));
      }
    }
  }
  // Signal nets of varied size over pins spread across the sheet; one pin in
  // a hundred is left unconnected.
  Lcg rng;
  for (size_t i = signalPins.size(); i > 1; --i)
    std::swap(signalPins[i - 1], signalPins[rng.next() % i]);
  static const int sizes[] = {2, 2, 3, 3, 4, 4, 5, 6, 8, 12, 16, 25};
  size_t at = 0;
  for (int n = 0; at < signalPins.size(); ++n) {
    const int net = int(s.netNames.size());
    s.netNames.push_back(netName(n));
    for (int k = 0; k < sizes[n % 12] && at < signalPins.size(); ++k, ++at) {
      auto [comp, pin] = signalPins[at];
      s.comps[size_t(comp)].nets[size_t(pin - 1)] = rng.next() % 100 == 0 ? -1 : net;
    }
  }
  return s;
}

void writePlimo(const Schematic &s, const std::string &path) {
  std::ofstream out(path);
  out << "( {PLIMO SCHEMATIC NETLIST\n   DESIGN bench\n   {REVISION 3} }\n";
  int unconnected = 0;
  for (size_t i = 0; i < s.comps.size(); ++i) {
    const Comp &c = s.comps[i];
    out << "(" << i + 1 << " " << c.kind->footprint << " " << c.refdes << " " << c.kind->value;
    for (int p = 1; p <= c.kind->pins; ++p) {
      out << ((p - 1) % 6 == 0 ? "\n  " : " ") << "(" << pinName(c, p) << " ";
      const int net = c.nets[size_t(p - 1)];
      if (net < 0)
        out << "?NC" << ++unconnected;
      else
        out << s.netNames[size_t(net)];
      out << ")";
    }
    out << ")\n";
  }
  out << ")\n";
}

// The designator a pin is connected under: a quad gate's pin is on its gate.
std::string pinOwner(const Comp &c, int pin) {
  if (!c.kind->gates) return c.refdes;
  for (int g = 0; g < 4; ++g)
    for (int q : kGatePins[g])
      if (q == pin) return c.refdes + char('A' + g);
  return c.refdes + 'A';
}

void writeSym(std::ofstream &out, int &number, const std::string &refdes, const char *part,
              const std::vector<std::string> &pins, const char *code) {
  out << "(SYM,#" << ++number << "\n(ATTR,(FONT,2),SIZE)\nDATA,2," << refdes << "\nDATA,3," << part
      << "\n";
  for (const std::string &p : pins)
    out << "DATA," << code << "," << p << "\n";
  out << ")\n";
}

void writeFutureNet(const Schematic &s, const std::string &path) {
  std::ofstream out(path);
  out << "(DRAWING,BENCH.DWG,1-1)\n";
  int number = 0;
  for (const Comp &c : s.comps) {
    if (c.kind->gates) {
      for (int g = 0; g < 4; ++g) {
        std::vector<std::string> pins;
        for (int q : kGatePins[g])
          pins.push_back(std::to_string(q));
        pins.push_back("7");
        pins.push_back("14");
        writeSym(out, number, c.refdes + char('A' + g), c.kind->value, pins, "23");
      }
      continue;
    }
    std::vector<std::string> pins;
    for (int p = 1; p <= c.kind->pins; ++p)
      pins.push_back(pinName(c, p));
    writeSym(out, number, c.refdes, c.kind->value, pins, c.kind->namedPins ? "21" : "23");
  }
  // Each net's pins, in the order of the components.
  std::vector<std::vector<std::pair<int, int>>> members(s.netNames.size());
  for (size_t i = 0; i < s.comps.size(); ++i)
    for (int p = 1; p <= s.comps[i].kind->pins; ++p)
      if (s.comps[i].nets[size_t(p - 1)] >= 0)
        members[size_t(s.comps[i].nets[size_t(p - 1)])].push_back({int(i), p});
  for (size_t n = 0; n < members.size(); ++n) {
    out << "(SIG,," << s.netNames[n] << "\n";
    for (auto [comp, pin] : members[n]) {
      const Comp &c = s.comps[size_t(comp)];
      out << "PIN,1," << pin << "," << pinOwner(c, pin) << ",1," << pinName(c, pin) << "\n";
    }
    out << ")\n";
  }
}

// The median time of program on input in dir, after one run that warms the
// caches; -1 when a run fails or leaves no output.
double timeRuns(const std::string &program, std::vector<std::string> args, const std::string &dir,
                const std::string &output) {
  std::vector<double> times;
  for (int r = 0; r <= kRuns; ++r) {
    if (!output.empty()) std::filesystem::remove(dir + "/" + output);
    bench::Clock::time_point t = bench::Clock::now();
    const int status = bench::RunProgram(program, args, dir, bench::Stdin::kNull);
    const double ms = bench::msSince(t);
    if (status != 0) return -1;
    std::error_code missing;
    if (!output.empty() &&
        (std::filesystem::file_size(dir + "/" + output, missing) == 0 || missing))
      return -1;
    if (r > 0) times.push_back(ms);
  }
  return bench::Median(times);
}

// The median time of writing size bytes to a new file in dir in 64 KB
// writes and renaming it into place, as the programs write their netlist:
// the part of a run that no reader of the input can take from.
double timeWriting(const std::string &dir, uintmax_t size) {
  const std::vector<char> block(65536, 'x');
  const std::string temp = dir + "/floor.tmp", done = dir + "/floor.vkn";
  std::vector<double> times;
  for (int r = 0; r <= kRuns; ++r) {
    std::filesystem::remove(done);
    bench::Clock::time_point t = bench::Clock::now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    bool written = true;
    for (uintmax_t at = 0; at < size && written; at += block.size()) {
      const size_t n = size_t(std::min<uintmax_t>(block.size(), size - at));
      written = ::write(fd, block.data(), n) == ssize_t(n);
    }
    if (::close(fd) != 0 || !written || std::rename(temp.c_str(), done.c_str()) != 0) return -1;
    if (r > 0) times.push_back(bench::msSince(t));
  }
  std::filesystem::remove(done);
  return bench::Median(times);
}

struct Sizes {
  const char *name;
  int comps;
};
const Sizes kSizes[] = {{"1x", 7500}, {"4x", 30000}};

bool target(const char *what, double value, double limit, const char *unit) {
  const bool within = value >= 0 && value <= limit;
  std::printf("bench_netlist: %-36s %6.2f%s (target at most %g%s) %s\n", what, value, unit, limit,
              unit, within ? "ok" : "OVER");
  return within;
}

// Times one program at start-up, 1x and 4x against cat, and prints its
// targets.
bool measure(const char *program, const std::string &bin, const std::string &dir, const char *ext,
             const double cat[2]) {
  const std::string path = bin + "/" + program;
  const double start = timeRuns(path, {"-b", std::string("tiny") + ext, "out.vkn"}, dir, "out.vkn");
  double t[2];
  for (int i = 0; i < 2; ++i) {
    t[i] = timeRuns(path, {"-b", std::string(kSizes[i].name) + ext, "out.vkn"}, dir, "out.vkn");
    std::printf("bench_netlist: %-12s %s, %6d components  %8.1f ms (cat %.1f ms)\n", program,
                kSizes[i].name, kSizes[i].comps, t[i], cat[i]);
  }
  if (start < 0 || t[0] < 0 || t[1] < 0) {
    std::printf("bench_netlist: %s failed\n", program);
    return false;
  }
  std::printf("bench_netlist: %-12s start-up %.1f ms\n", program, start);
  // The 4x run's netlist is still there: what writing its bytes alone costs.
  std::error_code missing;
  const uintmax_t outSize = std::filesystem::file_size(dir + "/out.vkn", missing);
  const double writing = missing ? -1 : timeWriting(dir, outSize);
  if (writing >= 0)
    std::printf("bench_netlist: %-12s writing its %.1f MB netlist alone %.1f ms (%.2fx cat)\n",
                program, double(outSize) / 1e6, writing, writing / cat[1]);
  char what[80];
  std::snprintf(what, sizeof what, "%s at 4x beside cat", program);
  target(what, t[1] / cat[1], kRatioTarget, "x");
  const double grown = std::max(t[1] - start, 0.01), base = std::max(t[0] - start, 0.01);
  std::snprintf(what, sizeof what, "%s growth exponent 1x to 4x", program);
  target(what, std::log(grown / base) / std::log(4.0), kGrowthTarget, "");
  return t[1] < kLimitMs;
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-netlist-XXXXXX");
  if (dir.empty()) return 1;
  const std::string cat = std::filesystem::exists("/bin/cat") ? "/bin/cat" : "/usr/bin/cat";
  double catPlimo[2], catFuture[2];
  {
    Schematic tiny = makeSchematic(1);
    writePlimo(tiny, dir + "/tiny-plimo.net");
    writeFutureNet(tiny, dir + "/tiny-futurenet.net");
  }
  for (int i = 0; i < 2; ++i) {
    Schematic s = makeSchematic(kSizes[i].comps);
    const std::string base = dir + "/" + kSizes[i].name;
    writePlimo(s, base + "-plimo.net");
    writeFutureNet(s, base + "-futurenet.net");
    std::printf("bench_netlist: %s: %zu components, %d pins, %zu nets; Plimo %ju bytes, "
                "FutureNet %ju bytes\n",
                kSizes[i].name, s.comps.size(), s.pins, s.netNames.size(),
                std::uintmax_t(std::filesystem::file_size(base + "-plimo.net")),
                std::uintmax_t(std::filesystem::file_size(base + "-futurenet.net")));
    catPlimo[i] = timeRuns(cat, {std::string(kSizes[i].name) + "-plimo.net"}, dir, "");
    catFuture[i] = timeRuns(cat, {std::string(kSizes[i].name) + "-futurenet.net"}, dir, "");
  }
  bool ok = measure("plimoimp", bin, dir, "-plimo.net", catPlimo);
  ok = measure("futurenetimp", bin, dir, "-futurenet.net", catFuture) && ok;
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
