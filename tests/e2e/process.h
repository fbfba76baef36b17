// Running a program of the suite as a process, for the end-to-end tests and
// any other test that needs one: in a chosen folder, with exactly the
// environment given and a text as its standard input; its exit status and
// what it wrote are kept.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace e2e {

struct Result {
  int exit = -1;
  std::string out, err;
};

// No limit on the size of the files a program writes.
inline constexpr long kNoFileSizeLimit = -1;

// A program started and not yet waited for.
struct Running {
  pid_t pid = -1;
  std::unique_ptr<testutil::TempDir> io; // its standard input and outputs
};

// Starts program with args in folder cwd, with exactly the environment env,
// standard input from the text input. With a file-size limit the program
// cannot make a file grow past that many bytes: such a write fails (the
// signal it would raise is ignored), as on a full disk.
inline Running start(const std::string &program, const std::vector<std::string> &args,
                     const std::string &cwd, const std::map<std::string, std::string> &env,
                     const std::string &input = "", long fileSizeLimit = kNoFileSizeLimit) {
  auto owned = std::make_unique<testutil::TempDir>();
  testutil::TempDir &io = *owned;
  testutil::writeFile(io / "in", input);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int in = open((io / "in").c_str(), O_RDONLY);
    int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (fileSizeLimit >= 0) {
      // An ignored signal stays ignored in the program that exec starts.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit = {};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = rlim_t(fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    std::vector<std::string> envText;
    for (const auto &[k, v] : env)
      envText.push_back(k + "=" + v);
    std::vector<char *> argv{const_cast<char *>(program.c_str())}, envp;
    for (const auto &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (auto &e : envText)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return Running{pid, std::move(owned)};
}

// Waits for a started program: its exit status (128 + the signal that ended
// it) and what it wrote.
inline Result finish(Running &p) {
  int status = 0;
  waitpid(p.pid, &status, 0);
  Result r;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = testutil::readFile(*p.io / "out");
  r.err = testutil::readFile(*p.io / "err");
  return r;
}

// start, then finish.
inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const std::string &cwd, const std::map<std::string, std::string> &env,
                  const std::string &input = "", long fileSizeLimit = kNoFileSizeLimit) {
  Running p = start(program, args, cwd, env, input, fileSizeLimit);
  return finish(p);
}

// A small fixed environment: reproducible time stamps in UTC.
inline std::map<std::string, std::string> baseEnv() {
  return {{"PATH", "/usr/bin:/bin"}, {"SOURCE_DATE_EPOCH", "1700000000"}, {"TZ", "UTC"}};
}

inline bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

} // namespace e2e
