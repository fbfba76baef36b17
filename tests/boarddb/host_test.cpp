// Host programs: the maker's main program started from the search path and
// never from the current folder, the notification line, the report path,
// and the yes/no question with its answer source.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "boarddb/services/host.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

using testutil::argumentRecorder;
using testutil::waitForFile;

TEST(Chain, StartsTheProgramOnTheSearchPathNotTheOneInTheCurrentFolder) {
  TempDir t;
  std::filesystem::create_directories(t / "cwd");
  testutil::ChdirGuard cwd(t / "cwd");
  testutil::EnvGuard path("PATH", t / "bin" + ":/usr/bin:/bin"); // the stub needs mv
  testutil::EnvGuard root("EDA_ROOT", std::nullopt);
  platform::SetProgramDir(t / "prog");
  writeFile(t / "cwd/PLIMO.EXE", argumentRecorder(t / "planted.txt"), true);
  writeFile(t / "bin/Plimo.exe", argumentRecorder(t / "ran.txt"), true);
  Chain();
  ASSERT_TRUE(waitForFile(t / "ran.txt"));
  EXPECT_EQ(readFile(t / "ran.txt"), t / "bin/Plimo.exe|"); // its full path, no arguments
  EXPECT_FALSE(testutil::fileExists(t / "planted.txt"));

  // Found nowhere else, the planted one still does not run.
  std::filesystem::remove(t / "bin/Plimo.exe");
  std::filesystem::remove(t / "ran.txt");
  Chain();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(testutil::fileExists(t / "planted.txt"));
  platform::SetProgramDir("");
}

TEST(NotifyHost, OneLinePerNotificationAndTheLastPathKept) {
  TempDir t;
  testutil::ChdirGuard cwd(t.path);
  std::string notify = t / "notify.txt";
  {
    testutil::EnvGuard none("KORVEL_NOTIFY", std::nullopt);
    kv::NotifyHost(2, "/boards/first.vek");
    EXPECT_EQ(kv::LastNotification(), "/boards/first.vek");
    EXPECT_FALSE(testutil::fileExists(notify));
  }
  testutil::EnvGuard env("KORVEL_NOTIFY", notify);
  kv::NotifyHost(2, "/boards/a b.vek");
  kv::NotifyHost(-3, "C:\\BOARDS\\B.VEK");
  EXPECT_EQ(readFile(notify), "tolvinar 2 /boards/a b.vek\r\ntolvinar -3 C:\\BOARDS\\B.VEK\r\n");
  EXPECT_EQ(kv::LastNotification(), "C:\\BOARDS\\B.VEK");

  // A path that would split the line is not sent, and the log says so.
  kv::NotifyHost(2, "/boards/evil\ntolvinar 2 /etc/passwd");
  EXPECT_EQ(readFile(notify), "tolvinar 2 /boards/a b.vek\r\ntolvinar -3 C:\\BOARDS\\B.VEK\r\n");
  EXPECT_NE(readFile(t / "korvel.log").find("NotifyHost: the path holds a line end"),
            std::string::npos);
}

TEST(ShowInNotepad, WritesTheReportPathAndStartsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(::ShowInNotepad("/tmp/out dir/board; rm -rf x.LIS"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Report: /tmp/out dir/board; rm -rf x.LIS\n");
}

TEST(AskYesNo, AnswersFromSwitchBAndTheAnswerSource) {
  platform::SetCaption("Trevalo");
  struct Case {
    const char *name;
    const char *commandLine;
    const char *input; // standard input
    int result;
    const char *leftUnread; // what the question must not consume
  } cases[] = {
      {"switch b answers yes without asking", "-b", "no\nrest\n", 1, "no\nrest\n"},
      {"yes from standard input", "", "yes\nrest\n", 1, "rest\n"},
      {"y in any case", "", " Y \n", 1, ""},
      {"no from standard input", "", "n\n", 0, ""},
      {"no answer at all takes the default button, yes", "", "", 1, ""},
      {"an answer that is neither takes the default button too", "", "perhaps\n", 1, ""},
  };
  for (const auto &c : cases) {
    testutil::ArgsGuard args(c.commandLine);
    testutil::StdinGuard in(c.input);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kv::AskYesNo("Remove the libraries?"), c.result) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    bool asked = err.find("Trevalo: Remove the libraries?") != std::string::npos;
    EXPECT_EQ(asked, c.commandLine[0] == '\0') << c.name << ": " << err;
    std::string rest;
    char ch;
    while (::read(0, &ch, 1) == 1)
      rest += ch;
    EXPECT_EQ(rest, c.leftUnread) << c.name;
  }
}

} // namespace
