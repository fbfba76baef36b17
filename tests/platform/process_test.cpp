// The interrupt key and program start.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/interrupt.h"
#include "platform/process.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;

TEST(InterruptKey, PollCountAndSignal) {
  testutil::EnvGuard after("KORVEL_INTERRUPT_AFTER", "3");
  platform::InstallInterruptKey();
  platform::ResetInterruptKey();
  EXPECT_FALSE(platform::PollInterruptKey());
  EXPECT_FALSE(platform::PollInterruptKey());
  EXPECT_TRUE(platform::PollInterruptKey());  // the third poll
  EXPECT_FALSE(platform::PollInterruptKey()); // seen once
  std::raise(SIGINT);
  platform::ResetInterruptKey(); // a press before the start-up's clearing is discarded
  EXPECT_FALSE(platform::PollInterruptKey());
  // The handler was replaced by the default action after the first press;
  // put a handler back for the rest of this process.
  std::signal(SIGINT, SIG_IGN);
}

TEST(StartProgram, ArgumentsReachTheProgramVerbatimWithoutAShell) {
  TempDir t;
  std::string script = t / "prog";
  std::string out = t / "args.txt";
  testutil::writeFile(script, testutil::argumentRecorder(out), true);
  ASSERT_TRUE(platform::StartProgram(script, {"a b", "; touch " + t.path + "/x", "$HOME"}));
  ASSERT_TRUE(testutil::waitForFile(out));
  EXPECT_EQ(testutil::readFile(out), script + "|a b|; touch " + t.path + "/x|$HOME|");
  EXPECT_FALSE(testutil::fileExists(t / "x"));
}

TEST(StartProgram, OnlyByFullPath) {
  EXPECT_FALSE(platform::StartProgram("sh"));
  EXPECT_FALSE(platform::StartProgram(""));
  EXPECT_FALSE(platform::StartProgram("/no/such/program"));
}

} // namespace
