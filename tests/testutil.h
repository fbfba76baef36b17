// Helpers the tests share: a temporary folder that is removed again, files
// written and read whole, a wait for a file that another process writes, and
// guards that put the current folder and environment variables back.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"

namespace testutil {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/korvel-test-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() {
    std::fflush(nullptr); // what the process gathered for files here lands before they go
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string &rel) const { return path + "/" + rel; }
};

inline void writeFile(const std::string &path, const std::string &bytes, bool executable = false) {
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) ::chmod(path.c_str(), 0755);
}

// A file that this process writes, the log among them, is read as it stands
// once the process's gathered output has reached it.
inline std::string readFile(const std::string &path) {
  std::fflush(nullptr);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A log's lines without the time stamp each begins with.
inline std::string Untimed(const std::string &log) {
  static const std::regex kTime("(^|\n)[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} ");
  return std::regex_replace(log, kTime, "$1");
}

// The names in folder, sorted: what a run left behind.
inline std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool fileExists(const std::string &path) { return std::filesystem::exists(path); }

// Waits up to ms milliseconds for a file that another process writes and
// then moves into place: true once it is there with bytes in it.
inline bool waitForFile(const std::string &path, int ms = 5000) {
  for (int waited = 0;; waited += 10) {
    if (fileExists(path) && !readFile(path).empty()) return true;
    if (waited >= ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A stand-in program, as a shell script: it writes its own path and its
// arguments, each followed by "|", to out, whole (through a file beside it).
inline std::string argumentRecorder(const std::string &out) {
  return "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" +
         out + "\"\n";
}

struct ChdirGuard {
  std::string old = std::filesystem::current_path();
  // Output gathered for files named relative to one folder (the log) lands
  // there before the folder changes.
  explicit ChdirGuard(const std::string &to) {
    std::fflush(nullptr);
    std::filesystem::current_path(to);
  }
  ~ChdirGuard() {
    std::fflush(nullptr);
    std::filesystem::current_path(old);
  }
};

// Sets (or, with nullopt, unsets) a variable for the guard's life.
struct EnvGuard {
  std::string name;
  std::optional<std::string> old;
  EnvGuard(const char *n, std::optional<std::string> value) : name(n) {
    if (const char *v = ::getenv(n)) old = v;
    if (value)
      ::setenv(n, value->c_str(), 1);
    else
      ::unsetenv(n);
  }
  ~EnvGuard() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

// Standard input reads the given answers (from a file, so it is not a
// terminal) for the guard's life; then the old standard input comes back.
struct StdinGuard {
  int saved = ::dup(0);
  explicit StdinGuard(const std::string &answers) {
    char name[] = "/tmp/korvel-stdin-XXXXXX";
    int fd = ::mkstemp(name);
    ::unlink(name);
    if (::write(fd, answers.data(), answers.size()) != ssize_t(answers.size())) std::abort();
    ::lseek(fd, 0, SEEK_SET);
    ::dup2(fd, 0);
    ::close(fd);
  }
  ~StdinGuard() {
    ::dup2(saved, 0);
    ::close(saved);
  }
};

// Switches and file names as a command line gives them, for the guard's
// life.
struct ArgsGuard {
  explicit ArgsGuard(const char *commandLine) { ParseArgs(commandLine); }
  ~ArgsGuard() { ParseClose(); }
};

struct SinkGuard {
  kv::FatalSink old = kv::SetFatalSink(&kv::ThrowingFatalSink);
  ~SinkGuard() { kv::SetFatalSink(old); }
};

// Runs f and gives the fatal error it raised; a test failure when none.
template <typename F> kv::FatalException catchFatal(F f) {
  try {
    f();
  } catch (const kv::FatalException &e) {
    return e;
  }
  ADD_FAILURE() << "no fatal error";
  return {};
}

// The debug settings a debug-line test runs under: lines are written while
// a debug output has been chosen (mode 1), whatever debug mode says.
struct DebugCase {
  const char *name;
  uint8_t mode, enabled;
  bool lines; // whether debug lines are written
};
inline constexpr DebugCase kDebugCases[] = {
    {.name = "debug mode without an output", .mode = 0, .enabled = 1, .lines = false},
    {.name = "an output chosen in debug mode", .mode = 1, .enabled = 1, .lines = true},
    {.name = "neither", .mode = 0, .enabled = 0, .lines = false},
};

} // namespace testutil
