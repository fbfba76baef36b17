// xchgimp on a board of 30,000 routed connections: 7,500 components of
// eight pins, each pin joined to the same pin of the next component on one
// of 10,000 nets, every connection with a corner between its ends. Beside
// the run stands the time of reading the same bytes and counting their
// parentheses, the least any reader of the file spends; the import, with
// its lookups by name and its save, stays well under a second.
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

constexpr int kComps = 7500, kPins = 8, kNets = 10000;
constexpr int kConns = 30000;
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

// Components and nets by name, connections naming their net, components
// and pins, as the writer's switch n writes them: every reference is a
// lookup by name.
void writeBoard(const std::string &path) {
  std::ofstream out(path);
  out << "(VKX\n(Version 5004) (MajorRev 7) (MinorRev 0) (L 2) (V 1)\n(Begin\n";
  out << "(THRU 1 (N \"VIA\") (L 1 (Round 20)) (L 2 (Round 20)))\n";
  out << "(THRU 2 (N \"P40\") (L 1 (Round 40)) (L 2 (Round 40)))\n";
  out << "(SYM 1 (N \"DIP8\")";
  for (int p = 1; p <= kPins; ++p)
    out << " (P \"" << p << "\" " << (p - 1) * 1000 << " 0 2)";
  out << ")\n";
  char line[256];
  for (int c = 1; c <= kComps; ++c) {
    std::snprintf(line, sizeof line, "(COMP \"U%05d\" (%d %d) (Sym \"DIP8\"))\n", c,
                  (c % 100) * 10000, (c / 100) * 4000);
    out << line;
  }
  for (int n = 1; n <= kNets; ++n) {
    std::snprintf(line, sizeof line, "(Net \"NET%05d\" (W 10))\n", n);
    out << line;
  }
  for (int i = 0; i < kConns; ++i) {
    const int c = i / (kPins - 4) % (kComps - 1) + 1, pin = i % kPins + 1;
    const int x = (c % 100) * 10000 + (pin - 1) * 1000, y = (c / 100) * 4000;
    std::snprintf(line, sizeof line,
                  "(C (Net \"NET%05d\") (P \"U%05d\" \"%d\") (%d %d) (L 1) (%d %d) (P \"U%05d\" "
                  "\"%d\"))\n",
                  i % kNets + 1, c, pin, x, y, x, y + 2000, c + 1, pin);
    out << line;
  }
  out << "(End))\n";
}

// Reads the file in blocks and counts its opening parentheses.
double readBytes(const std::string &path, long &parens) {
  bench::Clock::time_point t = bench::Clock::now();
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  char buf[65536];
  parens = 0;
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    for (size_t i = 0; i < n; ++i)
      parens += buf[i] == '(';
  std::fclose(f);
  return bench::msSince(t);
}

} // namespace

int main() {
  const std::string bin = binDir();
  char tmpl[] = "/tmp/korvel-bench-vkx-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string input = dir + "/board.vkx";
  writeBoard(input);
  std::ofstream(dir + "/std.sf").close(); // a run without a template needs it found

  long parens = 0;
  const double readMs = readBytes(input, parens);
  bench::Clock::time_point t = bench::Clock::now();
  const int status = run(bin + "/xchgimp", {"-b", "board.vkx", "out.vek"}, dir);
  const double importMs = bench::msSince(t);
  const bool saved = std::filesystem::exists(dir + "/out.vek");
  std::printf("reading the %ld bytes of a %d-connection VKX file: %.1f ms (%ld elements)\n",
              long(std::filesystem::file_size(input)), kConns, readMs, parens);
  std::printf("xchgimp, %d connections named by their nets, components and pins: %.1f ms "
              "(target at most %.0f ms), exit %d%s\n",
              kConns, importMs, kLimitMs, status, saved ? "" : ", no board saved");
  if (std::getenv("KORVEL_BENCH_KEEP"))
    std::printf("kept in %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
  return status == 0 && saved && importMs < kLimitMs ? 0 : 1;
}
