// What every program pays before it reads a byte: the netlist extractors on
// a one-component netlist, run many times over, beside /bin/true, the
// least a process costs on this machine. Prints the median run and the
// median count of pages first touched (minor faults) of each, so that a
// start-up that grows shows at once.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/programs.h"

namespace {

constexpr int kRuns = 200;

struct Run {
  const char *what;
  std::string program;
  std::vector<std::string> args;
};

long childFaults() {
  struct rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  return ru.ru_minflt;
}

// Times kRuns runs of r in dir; false when one of them failed.
bool timeRuns(const Run &r, const std::string &dir) {
  std::vector<double> ms, faults;
  for (int i = 0; i < kRuns; ++i) {
    const long before = childFaults();
    const bench::Clock::time_point t = bench::Clock::now();
    const int status = bench::RunProgram(r.program, r.args, dir, bench::Stdin::kNull);
    ms.push_back(bench::msSince(t));
    faults.push_back(double(childFaults() - before));
    if (status != 0) {
      std::printf("bench_start: %s exited %d FAILED\n", r.what, status);
      return false;
    }
  }
  std::printf("bench_start: %-36s %6.2f ms, %4.0f pages touched (medians of %d runs)\n", r.what,
              bench::Median(ms), bench::Median(faults), kRuns);
  return true;
}

} // namespace

int main() {
  const std::string bin = bench::BinDir();
  const std::string dir = bench::MakeScratch("/tmp/korvel-bench-start-XXXXXX");
  if (dir.empty()) return 1;
  std::ofstream(dir + "/tiny-plimo.net") << "( {PLIMO SCHEMATIC NETLIST\n   DESIGN bench\n"
                                            "   {REVISION 3} }\n(1 R0805 R1 10K\n"
                                            "  (1 N00000) (2 N00000))\n)\n";
  std::ofstream(dir + "/tiny-futurenet.net") << "(DRAWING,BENCH.DWG,1-1)\n(SYM,#1\n"
                                                "(ATTR,(FONT,2),SIZE)\nDATA,2,R1\nDATA,3,10K\n"
                                                "DATA,23,1\nDATA,23,2\n)\n(SIG,,N00000\n"
                                                "PIN,1,1,R1,1,1\nPIN,1,2,R1,1,2\n)\n";
  const Run runs[] = {
      {.what = "/bin/true", .program = "/bin/true", .args = {}},
      {.what = "plimoimp, one component",
       .program = bin + "/plimoimp",
       .args = {"-b", "tiny-plimo.net", "out.vkn"}},
      {.what = "futurenetimp, one component",
       .program = bin + "/futurenetimp",
       .args = {"-b", "tiny-futurenet.net", "out.vkn"}},
  };
  bool ok = true;
  for (const Run &r : runs)
    ok = timeRuns(r, dir) && ok;
  bench::DropScratch(dir);
  return ok ? 0 : 1;
}
