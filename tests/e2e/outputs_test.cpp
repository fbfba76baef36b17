// Outputs end to end: a run never writes over its own input, whatever
// spelling names it; a run that ends any other way than by finishing leaves
// no temporary file behind, and what a run killed outright left is cleared by
// the next write; replaced outputs keep their permissions and links; only
// plain files are read as inputs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::has;
using e2e::Result;
using e2e::run;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kHost = kBin + "/korvel_testhost";
const std::string kFutureNet = kBin + "/futurenetimp";
const std::string kPlimo = kBin + "/plimoimp";

const std::string kFutureNetText = "(SYM,#1\nDATA,2,R1\nDATA,3,RES\n)\n";
const std::string kPlimoText = "( {}\n(1 R R1 1K (1 N1))\n)\n";

// The names in folder (and its subfolders, as "sub/name"), sorted, the log
// left out: what a run left behind.
std::vector<std::string> filesIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = e.path().lexically_relative(folder).string();
    if (name != "korvel.log") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A process id that no process has now: a child that has ended and been
// reaped.
pid_t deadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(Outputs, TheInputIsNeverWrittenOverUnderAnySpelling) {
  struct Case {
    const char *name;
    std::string program, text;
    std::string file; // the input on disk
    std::vector<std::string> args;
  } cases[] = {
      {"Plimo: the extension added to the input's name",
       kPlimo,
       kPlimoText,
       "design.net",
       {"-b", "design", "design.net"}},
      {"FutureNet: the extension added to the input's name",
       kFutureNet,
       kFutureNetText,
       "design.net",
       {"-b", "design", "design.net"}},
      {"Plimo: the input found without regard to case",
       kPlimo,
       kPlimoText,
       "small.net",
       {"-b", "SMALL.NET", "small.net"}},
      {"FutureNet: the input found without regard to case",
       kFutureNet,
       kFutureNetText,
       "small.net",
       {"-b", "SMALL.NET", "small.net"}},
      {"Plimo: backslashes in the input's name",
       kPlimo,
       kPlimoText,
       "sub/small.net",
       {"-b", "sub\\small.net", "sub/small.net"}},
      {"FutureNet: backslashes in the output's name",
       kFutureNet,
       kFutureNetText,
       "sub/small.net",
       {"-b", "sub/small.net", "sub\\small.net"}},
      {"Plimo: the output a link to the input",
       kPlimo,
       kPlimoText,
       "in.net",
       {"-b", "in.net", "link.vkn"}},
  };
  for (const auto &c : cases) {
    TempDir t;
    writeFile(t / c.file, c.text);
    std::filesystem::create_symlink("in.net", t / "link.vkn");
    std::vector<std::string> before = filesIn(t.path);
    Result r = run(c.program, c.args, t.path, baseEnv());
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, " is the input itself: nothing was written.\n")) << c.name << r.err;
    EXPECT_EQ(readFile(t / c.file), c.text) << c.name;
    EXPECT_EQ(filesIn(t.path), before) << c.name << ": nothing new, no temporary";
  }
  // An output that only differs in case from the input is another file here.
  TempDir t;
  writeFile(t / "small.net", kPlimoText);
  Result r = run(kPlimo, {"-b", "small.net", "SMALL.NET"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(readFile(t / "small.net"), kPlimoText);
  EXPECT_TRUE(testutil::fileExists(t / "SMALL.NET"));
}

// The test host copies in.txt to out.txt, and after writing the copy, but
// before putting it in place, meets what in.txt asks for.
TEST(Outputs, NoTemporaryOutlivesARunThatEndsEarly) {
  struct Case {
    const char *name;
    std::string ask;
    int exit; // -1: any failure (a crash under a sanitizer ends its own way)
    std::string log;
  } cases[] = {
      {"SIGTERM", "signal 15", 128 + SIGTERM, ""},
      {"SIGHUP", "signal 1", 128 + SIGHUP, ""},
      {"SIGQUIT", "signal 3", 128 + SIGQUIT, ""},
      {"SIGPIPE", "signal 13", 128 + SIGPIPE, ""},
      {"the interrupt key's second press", "interrupt", 128 + SIGINT, ""},
      {"an abort", "signal 6", -1, ""},
      {"a crash", "signal 11", -1, ""},
      {"a fatal error", "fatal", 6, "Error code 0033.195 (-5)"},
      {"memory exhausted", "oom", 6, "Error code 0037.391 (Out of memory)"},
  };
  for (const auto &c : cases) {
    TempDir t;
    writeFile(t / "in.txt", c.ask);
    writeFile(t / "out.txt", "old");
    auto env = baseEnv();
    env["ASAN_OPTIONS"] = "allocator_may_return_null=1:detect_leaks=0";
    Result r = run(kHost, {"-b", "in.txt", "out.txt"}, t.path, env);
    if (c.exit >= 0) {
      EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    } else {
      EXPECT_NE(r.exit, 0) << c.name;
    }
    EXPECT_EQ(readFile(t / "out.txt"), "old") << c.name;
    EXPECT_EQ(filesIn(t.path), (std::vector<std::string>{"in.txt", "out.txt"})) << c.name;
    if (!c.log.empty()) {
      EXPECT_TRUE(has(readFile(t / "korvel.log"), c.log + "\r\n")) << c.name;
      EXPECT_TRUE(has(r.err, "Korvel Test Host: " + c.log + "\n")) << c.name << r.err;
    }
  }
}

// The netlist file is written by the library, whose temporaries its own
// copy of the platform layer keeps; the interrupt key is the program's. A
// signal that ends a netlist run while its file is being written removes
// the temporary all the same.
TEST(Outputs, ANetlistRunEndedBySignalsWhileWritingLeavesNoTemporary) {
  std::string big = "( {}\n";
  for (int i = 1; i <= 3000; ++i) {
    big += "(" + std::to_string(i) + " X U" + std::to_string(i) + " CONN";
    for (int p = 1; p < 400; ++p)
      big += " (" + std::to_string(p) + " N" + std::to_string((i * 7 + p) % 30000 + 1) + ")";
    big += ")\n";
  }
  big += ")\n";
  TempDir data;
  writeFile(data / "big.net", big);
  struct Case {
    const char *name;
    std::vector<int> signals;
    int exit;
  } cases[] = {
      {"SIGTERM", {SIGTERM}, 128 + SIGTERM},
      {"SIGHUP", {SIGHUP}, 128 + SIGHUP},
      {"the interrupt key twice", {SIGINT, SIGINT}, 128 + SIGINT},
  };
  for (const auto &c : cases) {
    TempDir t;
    writeFile(t / "out.vkn", "old");
    e2e::Running p = e2e::start(kPlimo, {"-b", data / "big.net", "out.vkn"}, t.path, baseEnv());
    // Until the temporary is there and growing.
    bool writing = false;
    for (int i = 0; i < 5000 && !writing; ++i) {
      for (const auto &e : std::filesystem::directory_iterator(t.path))
        if (e.path().filename().string().rfind(".out.vkn~", 0) == 0 && e.file_size() > 0)
          writing = true;
      if (!writing) usleep(1000);
    }
    for (int sig : c.signals) {
      kill(p.pid, sig);
      usleep(20000);
    }
    Result r = e2e::finish(p);
    ASSERT_TRUE(writing) << c.name << ": the run was not seen writing\n" << r.err;
    EXPECT_EQ(r.exit, c.exit) << c.name << ": ended before the signal?\n" << r.err;
    EXPECT_EQ(readFile(t / "out.vkn"), "old") << c.name;
    EXPECT_EQ(filesIn(t.path), std::vector<std::string>{"out.vkn"}) << c.name;
  }
}

TEST(Outputs, WhatAKilledRunLeftIsClearedByTheNextWriteOfTheOutput) {
  TempDir t;
  writeFile(t / "in.txt", "signal 9");
  writeFile(t / "out.txt", "old");
  Result r = run(kHost, {"-b", "in.txt", "out.txt"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 128 + SIGKILL);
  std::vector<std::string> left = filesIn(t.path);
  ASSERT_EQ(left.size(), 3u) << "no handler sees SIGKILL: its temporary stays";
  const std::string stale = left[0];
  EXPECT_EQ(stale.rfind(".out.txt~", 0), 0u) << stale;
  EXPECT_EQ(readFile(t / "out.txt"), "old");

  // Another output's temporary, and one of a process that still runs, are
  // not the next run's to remove.
  writeFile(t / (".other.txt~" + std::to_string(deadPid()) + "-0.tmp"), "x");
  writeFile(t / (".out.txt~" + std::to_string(getpid()) + "-0.tmp"), "x");
  writeFile(t / "in.txt", "new");
  r = run(kHost, {"-b", "in.txt", "out.txt"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(readFile(t / "out.txt"), "new");
  EXPECT_FALSE(testutil::fileExists(t / stale));
  EXPECT_EQ(filesIn(t.path).size(), 4u) << "in, out and the two others";

  // The netlist writers clear them too.
  writeFile(t / "in.net", kPlimoText);
  const std::string netStale = ".out.vkn~" + std::to_string(deadPid()) + "-3.tmp";
  writeFile(t / netStale, "half a netlist");
  r = run(kPlimo, {"-b", "in.net", "out.vkn"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(testutil::fileExists(t / netStale));
}

TEST(Outputs, AnOutputNameOfAnyLengthThatFitsAFileNameIsWritten) {
  for (size_t length : {200u, 228u, 229u, 248u, 255u}) {
    TempDir t;
    writeFile(t / "in.net", kPlimoText);
    std::string out = std::string(length - 4, 'n') + ".vkn";
    Result r = run(kPlimo, {"-b", "in.net", out}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << length << "\n" << r.err;
    EXPECT_EQ(filesIn(t.path), (std::vector<std::string>{"in.net", out})) << length;
  }
}

TEST(Outputs, AReplacedOutputKeepsItsPermissionsAndItsLink) {
  TempDir t;
  writeFile(t / "in.net", kPlimoText);
  std::filesystem::create_directory(t / "keep");
  writeFile(t / "keep/real.vkn", "old");
  ::chmod((t / "keep/real.vkn").c_str(), 0640);
  std::filesystem::create_symlink("keep/real.vkn", t / "out.vkn");
  Result r = run(kPlimo, {"-b", "in.net", "out.vkn"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(t / "out.vkn"));
  EXPECT_NE(readFile(t / "keep/real.vkn"), "old");
  struct stat st;
  ASSERT_EQ(::stat((t / "keep/real.vkn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(filesIn(t.path),
            (std::vector<std::string>{"in.net", "keep", "keep/real.vkn", "out.vkn"}));
}

TEST(Outputs, AFifoIsRefusedAtOnce) {
  // Opened as a file, a fifo without a writer would hold the run forever.
  for (const auto &program : {kPlimo, kFutureNet}) {
    TempDir t;
    ASSERT_EQ(::mkfifo((t / "in.net").c_str(), 0600), 0);
    Result r = run(program, {"-b", "in.net", "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 6) << program;
    EXPECT_TRUE(has(r.err, "The netlist in.net is not a plain file: it is not read.\n")) << r.err;
    EXPECT_FALSE(testutil::fileExists(t / "out.vkn"));
  }
}

} // namespace
