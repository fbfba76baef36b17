// The frame end to end: the test host run as a process, its exit codes,
// boxes, log lines and the switches that steer start-up and shut-down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::TempDir;
using testutil::waitForFile;

const std::string kHost = KORVEL_BIN_DIR "/korvel_testhost";

using e2e::baseEnv;
using e2e::has;
using e2e::Result;
using e2e::run;

// Counts the log lines whose text after the stamp begins with prefix. A stamp such as "Tue Nov 14
// 22:13:20 " is 20 characters with its blank, so the compare starts at pos + 20. Each line must
// carry its stamp: std::string::compare throws out_of_range when the start lies past the end of
// the log.
int countLinesStarting(const std::string &log, const std::string &prefix) {
  int n = 0;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find('\n', pos);
    // A last line without a line feed runs to the end of the text; pos then becomes size + 1 and
    // the loop ends.
    if (end == std::string::npos) end = log.size();
    // The stamp takes the first 20 characters of every line.
    if (log.compare(pos + 20, prefix.size(), prefix) == 0) ++n;
    pos = end + 1;
  }
  return n;
}

TEST(Frame, JobDoneAndTheSwitchesThatEndIt) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    // The exit codes these tests tell apart are 0 for a job done, 1 for a job that was not done
    // and 6 for a fatal error.
    int exit;
    bool completed; // "Processing completed" shown
    bool copied;
  } cases[] = {
      {"plain run", {"in.txt", "out.txt"}, 0, true, true},
      {"switch b: quiet", {"-b", "in.txt", "out.txt"}, 0, false, true},
      {"switch k: closed at once", {"/k", "in.txt", "out.txt"}, 0, false, true},
      {"job not done", {"missing.txt", "out.txt"}, 1, false, false},
      {"job not done under b", {"-B", "missing.txt"}, 1, false, false},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.txt", "board");
    Result r = run(kHost, c.args, t.path, baseEnv());
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    // Both sides are compared as truth values, so a box that shows when it should stay away fails
    // the case just as a missing one does.
    EXPECT_EQ(has(r.err, "Korvel Test Host: Processing completed\n"), c.completed) << c.name;
    EXPECT_EQ(testutil::fileExists(t / "out.txt"), c.copied) << c.name;
    if (c.copied) {
      EXPECT_EQ(readFile(t / "out.txt"), "board") << c.name;
    }
    EXPECT_FALSE(testutil::fileExists(t / "korvel.log")) << c.name; // nothing went wrong
  }
}

// The first name comes to 419 bytes: 14 for the folder with its slash, 201 for the next one and
// 204 for the file. No single part passes 255 bytes, the usual limit of a file system, so only the
// carrying of the whole name is put to the test.
TEST(Frame, NamesReachTheJobWhole) {
  TempDir t;
  // Longer than 255 bytes in all, with blanks and bytes of 128 and above.
  std::string name =
      "My Boards \xe9t\xe9/" + std::string(200, 'n') + "/" + std::string(200, 'm') + ".vek";
  testutil::writeFile(t / name, "x");
  Result r = run(kHost, {"-b", name, "copy"}, t.path, baseEnv());
  EXPECT_EQ(r.out, "load=" + name + "\n");
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(readFile(t / "copy"), "x");
  // Switches may begin with a slash too, as /k does above, so an absolute path must not be read as
  // one. The file does not exist, hence exit 1, but the job still gets the name unchanged.
  r = run(kHost, {"-b", "/definitely/not/a/switch.vek"}, t.path, baseEnv());
  EXPECT_EQ(r.out, "load=/definitely/not/a/switch.vek\n");
  EXPECT_EQ(r.exit, 1);
}

TEST(Frame, NoControlFileIsFatalAtStartUp) {
  // The host alone in a folder: no korvel.ctl beside it, in the current
  // folder, on the path or under an installation root.
  TempDir t;
  std::filesystem::create_directories(t / "bin");
  // The host is copied out of its build folder so that nothing lies beside it; run from there it
  // could find the control file of the build.
  std::filesystem::copy_file(kHost, t / "bin/host");
  Result r = run(t / "bin/host", {"in.txt"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 6);
  const std::string text = "Error code 0032.908 (Cannot find KORVEL.CTL)";
  // The whole log is compared, stamp included, so the clock must be fixed and the error must be
  // logged exactly once.
  EXPECT_EQ(readFile(t / "korvel.log"), "Tue Nov 14 22:13:20 " + text + "\r\n");
  EXPECT_TRUE(has(r.err, "Korvel Test Host: " + text + "\n")) << r.err; // the box: no callback yet
  EXPECT_EQ(r.out, "");                                                 // the job never ran

  // Found by its case-blind name in the current folder, but corrupt.
  testutil::writeFile(t / "KORVEL.CTL", std::string(512, '\0'));
  // The first run's line has to go, because the compare below expects the second run's line alone.
  std::filesystem::remove(t / "korvel.log");
  r = run(t / "bin/host", {"in.txt"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 6);
  EXPECT_TRUE(has(r.err, "Error code 0038.711 (247)\n")) << r.err;
  // The library's own fatal errors before its start are logged too.
  EXPECT_EQ(readFile(t / "korvel.log"), "Tue Nov 14 22:13:20 Error code 0038.711 (247)\r\n");
  EXPECT_EQ(r.out, "");
}

TEST(Frame, AFifoForAControlFileIsNotWaitedOn) {
  // Found first in the current folder; opened as a file it would hold the
  // start-up until something wrote to it.
  TempDir t;
  ASSERT_EQ(::mkfifo((t / "korvel.ctl").c_str(), 0600), 0);
  Result r = run(kHost, {"-b", "in.txt"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 6);
  // This code differs from the 0032.908 of a file that is not found: the fifo was found, and
  // reading it was refused.
  EXPECT_TRUE(has(r.err, "Error code 0032.909 (Cannot read KORVEL.CTL)\n")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Frame, ExhaustedMemoryIsTheFatalErrorOfItsCode) {
  TempDir t;
  // The content of in.txt steers the test host: "oom" here, and "fatal", "pause" and "poll" in
  // later tests, while "board" is simply copied.
  testutil::writeFile(t / "in.txt", "oom");
  auto env = baseEnv();
  // Under AddressSanitizer an allocation that is too large ends the process by default; this
  // setting hands the failure back to the program, which can then report it. Builds without the
  // sanitizer ignore the variable.
  env["ASAN_OPTIONS"] = "allocator_may_return_null=1:detect_leaks=0";
  Result r = run(kHost, {"in.txt"}, t.path, env);
  EXPECT_EQ(r.exit, 6) << r.err; // not the abort of an exception no one caught
  const std::string text = "Error code 0037.391 (Out of memory)";
  EXPECT_EQ(readFile(t / "korvel.log"), "Tue Nov 14 22:13:20 " + text + "\r\n");
  EXPECT_TRUE(has(r.err, "Korvel Test Host: " + text + "\n")) << r.err;
  EXPECT_FALSE(has(r.err, "Processing completed"));
}

TEST(Frame, ANameTooLongToCarryIsFatalAndLogged) {
  TempDir t;
  // 4096 bytes is one more than the limit in the message, so this is the shortest name that is
  // refused.
  Result r = run(kHost, {"-b", std::string(4096, 'n')}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 6);
  const std::string text = "Error code 0037.851 (File name longer than 4095 bytes)";
  EXPECT_TRUE(has(r.err, text + "\n")) << r.err;
  EXPECT_EQ(readFile(t / "korvel.log"), "Tue Nov 14 22:13:20 " + text + "\r\n");
  EXPECT_EQ(r.out, ""); // the job never ran
}

TEST(Frame, ANameTheCommandLineCannotCarryIsFatalAndLogged) {
  const std::string text = "Error code 0037.852 (File name holds a quote or control character)";
  for (const char *name : {"in\tout.txt", "a\"b.txt", "say \"x\".txt"}) {
    // A new folder for each name keeps the log to the one line that is compared below.
    TempDir t;
    Result r = run(kHost, {"-b", name, "out.txt"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 6) << name;
    EXPECT_TRUE(has(r.err, text + "\n")) << name << r.err;
    EXPECT_EQ(readFile(t / "korvel.log"), "Tue Nov 14 22:13:20 " + text + "\r\n") << name;
    EXPECT_EQ(r.out, "") << name; // the job never ran
  }
}

TEST(Frame, FatalErrorDuringTheJob) {
  struct Case {
    const char *name;
    bool debug;
    bool logWritable;
  } cases[] = {
      {"outside debug mode: the log line and the box text on standard error", false, true},
      {"in debug mode alike", true, true},
      {"a log that cannot be written: standard error still tells", false, false},
  };
  const std::string text = "Error code 0033.195 (-5)";
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.txt", "fatal");
    // A folder in the log's place makes opening it for writing fail for every user, root included,
    // which permission bits would not do.
    if (!c.logWritable) std::filesystem::create_directory(t / "korvel.log");
    auto env = baseEnv();
    if (c.debug) env["VEKDEBUG"] = "";
    Result r = run(kHost, {"in.txt", "out.txt"}, t.path, env);
    EXPECT_EQ(r.exit, 6) << c.name;
    if (c.logWritable) {
      std::string log = readFile(t / "korvel.log");
      // Exactly one line: the error must be neither lost nor logged a second time on the way out.
      EXPECT_EQ(countLinesStarting(log, "Error code "), 1) << c.name << log;
      EXPECT_TRUE(has(log, text + "\r\n")) << c.name;
    }
    EXPECT_TRUE(has(r.err, "Korvel Test Host: " + text + "\n")) << c.name << r.err;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name;
    EXPECT_FALSE(testutil::fileExists(t / "out.txt")) << c.name;
  }
}

TEST(Frame, SwitchSStartsTheMainProgramButNeverFromTheCurrentFolder) {
  TempDir t;
  std::filesystem::create_directories(t / "work");
  std::filesystem::create_directories(t / "root");
  testutil::writeFile(t / "work/in.txt", "board");
  // Builds a shell script that records the path it was started by. It writes to a .tmp file and
  // renames it to .ran, so a waiting test never reads a half-written file.
  auto marker = [&](const std::string &where) {
    return "#!/bin/sh\nprintf '%s' \"$0\" > '" + t.path + "/" + where + ".tmp'\nmv '" + t.path +
           "/" + where + ".tmp' '" + t.path + "/" + where + ".ran'\n";
  };
  testutil::writeFile(t / "work/PLIMO.EXE", marker("cwd"), true);
  auto env = baseEnv();
  Result r = run(kHost, {"-s", "-b", "in.txt"}, t / "work", env);
  EXPECT_EQ(r.exit, 0) << r.err;
  // A program in the current folder is never started, nor one under a
  // relative installation root, which stands for a place in the current
  // folder too.
  EXPECT_FALSE(waitForFile(t / "cwd.ran", 300));
  std::filesystem::create_directories(t / "work/DATA");
  testutil::writeFile(t / "work/DATA/PLIMO.EXE", marker("cwd"), true);
  // "." and "./" lead to work/PLIMO.EXE and "DATA" to work/DATA/PLIMO.EXE. Both scripts leave the
  // same cwd.ran, so a start of either one is caught.
  for (const char *root : {".", "DATA", "./"}) {
    env["EDA_ROOT"] = root;
    r = run(kHost, {"-s", "-b", "in.txt"}, t / "work", env);
    EXPECT_EQ(r.exit, 0) << root << r.err;
    EXPECT_FALSE(waitForFile(t / "cwd.ran", 300)) << root;
  }

  // The name is in lower case here and in upper case above; the path recorded at the end must be
  // the one on the disk.
  testutil::writeFile(t / "root/plimo.exe", marker("root"), true);
  env["EDA_ROOT"] = t / "root";
  r = run(kHost, {"-b", "in.txt"}, t / "work", env);
  // This check has to come before the run with switch s, which leaves root.ran behind.
  EXPECT_FALSE(waitForFile(t / "root.ran", 300)); // not without switch s
  r = run(kHost, {"-s", "-b", "in.txt"}, t / "work", env);
  EXPECT_EQ(r.exit, 0);
  // The wait is longer than the 300 above because the file is expected here, and a slow machine
  // must not fail the test.
  ASSERT_TRUE(waitForFile(t / "root.ran", 5000));
  EXPECT_EQ(readFile(t / "root.ran"), t / "root/plimo.exe");
}

TEST(Frame, DebugOutputChosenBySwitches) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    bool debug;
    bool list;     // "debug.lis" holds the job's line
    bool debugger; // standard error holds it
  } cases[] = {
      {"a: debug.lis per line", {"-a", "-b", "in.txt"}, true, true, false},
      {"f: debug.lis kept open", {"-f", "-b", "in.txt"}, true, true, false},
      {"d wins over a", {"-a", "-d", "-b", "in.txt"}, true, false, true},
      {"no switch: no output", {"-b", "in.txt"}, true, false, false},
      {"not in debug mode: no output", {"-a", "-b", "in.txt"}, false, false, false},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.txt", "board");
    auto env = baseEnv();
    if (c.debug) env["VEKDEBUG"] = "1";
    Result r = run(kHost, c.args, t.path, env);
    EXPECT_EQ(r.exit, 0) << c.name;
    std::string list = readFile(t / "debug.lis");
    EXPECT_EQ(has(list, "RunHostJob: done\r\n"), c.list) << c.name << list;
    // The line ends differ on purpose: debug.lis takes CR LF, while the debugger output ends in LF
    // CR.
    EXPECT_EQ(has(r.err, "RunHostJob: done\n\r"), c.debugger) << c.name << r.err;
    if (c.debugger) {
      EXPECT_TRUE(has(r.err, "Debug ON\n\r")) << c.name;
    }
  }
}

TEST(Frame, DebugPauseAnswers) {
  struct Case {
    const char *name;
    // Fed to the run as its standard input. With "x" and "F3" both keys are unknown and asked
    // again; then the input ends, which counts as going on, so the exit is 0.
    std::string answers;
    int exit;
  } cases[] = {
      {"F2 goes on", "F2\n", 0},
      {"no answer goes on", "", 0},
      {"unknown keys are asked again", "x\nF3\n", 0},
      {"F1 stops", "F1\n", 6},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.txt", "pause");
    auto env = baseEnv();
    env["VEKDEBUG"] = "";
    Result r = run(kHost, {"-b", "in.txt"}, t.path, env, c.answers);
    EXPECT_EQ(r.exit, c.exit) << c.name << r.err;
    EXPECT_TRUE(has(r.err, "Korvel Test Host: paused\n")) << c.name;
    if (c.exit == 6) {
      EXPECT_TRUE(has(readFile(t / "korvel.log"), "Error code 0032.814 (Terminated by user)"));
    }
  }
}

// The variable stands in for a key press, so the interrupt falls on a known poll: with 4, the job
// must report the fourth.
TEST(Frame, InterruptKeyFromTheEnvironment) {
  TempDir t;
  testutil::writeFile(t / "in.txt", "poll");
  auto env = baseEnv();
  env["KORVEL_INTERRUPT_AFTER"] = "4";
  Result r = run(kHost, {"-b", "in.txt"}, t.path, env);
  EXPECT_EQ(r.out, "load=in.txt\ninterrupted at poll 4\n");
}

} // namespace
