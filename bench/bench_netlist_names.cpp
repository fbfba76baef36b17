// The netlist programs on names that share their last characters: 32,000
// nets named N00000_SIGNAL... in a Plimo netlist and 32,000 components named
// C00000_SIGNAL... in a FutureNet netlist. A lookup keyed on the names'
// tails alone would make both runs grow with the square of the count; with
// whole-name lookups each is a fraction of a second.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"

extern char **environ;

namespace {

constexpr int kNames = 32000;
constexpr double kLimitMs = 1000;

std::string binDir() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// Runs program with args in folder dir, its output thrown away; the exit
// status, or -1 when it could not be started.
int run(const std::string &program, std::vector<std::string> args, const std::string &dir) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
  int status = run(program, {"-b", input, "out.vkn"}, dir);
  double ms = bench::msSince(t);
  std::printf("%s: %.1f ms (limit %.0f ms), exit %d\n", what, ms, kLimitMs, status);
  return status == 0 && ms < kLimitMs;
}

} // namespace

int main() {
  const std::string bin = binDir();
  char tmpl[] = "/tmp/korvel-bench-names-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  writePlimo(dir + "/nets.net");
  writeFutureNet(dir + "/comps.net");
  bool ok =
      timeProgram("plimoimp, 32,000 nets sharing their tails", bin + "/plimoimp", dir, "nets.net");
  ok = timeProgram("futurenetimp, 32,000 components sharing their tails", bin + "/futurenetimp",
                   dir, "comps.net") &&
       ok;
  if (std::getenv("KORVEL_BENCH_KEEP"))
    std::printf("kept in %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
