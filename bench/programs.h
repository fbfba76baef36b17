// What the benchmarks that time a built program share: the folder the
// programs were built into, a run of one of them in a folder of its own with
// its output thrown away, and the scratch folder the run works in, kept for
// a look afterwards when KORVEL_BENCH_KEEP is set.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

// The folder this benchmark was built into, beside the programs it times.
inline std::string BinDir() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// Whether a timed program's standard input is cut off (so that a question
// it asks ends at once), left as the benchmark's own, or read from a file
// of answers.
enum class Stdin { kInherit, kNull, kFile };

// Runs program with args in folder dir, its output thrown away (or its
// standard output kept in the file out, for a check of what it printed),
// its standard input the file answers under Stdin::kFile; the exit status,
// or -1 when it could not be started or did not exit.
inline int RunProgram(const std::string &program, std::vector<std::string> args,
                      const std::string &dir, Stdin in = Stdin::kInherit,
                      const std::string &out = "/dev/null", const std::string &answers = "") {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  if (in != Stdin::kInherit)
    posix_spawn_file_actions_addopen(&fa, 0, in == Stdin::kFile ? answers.c_str() : "/dev/null",
                                     O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new scratch folder named from pattern (ending in XXXXXX); empty when it
// could not be made.
inline std::string MakeScratch(const char *pattern) {
  std::string name = pattern;
  return mkdtemp(name.data()) ? name : std::string();
}

// Removes the scratch folder, or names it when KORVEL_BENCH_KEEP asks that
// it be kept.
inline void DropScratch(const std::string &dir) {
  if (std::getenv("KORVEL_BENCH_KEEP"))
    std::printf("kept in %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
}

} // namespace bench
