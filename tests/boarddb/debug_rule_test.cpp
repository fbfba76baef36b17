// Debug lines follow one rule in every module: they are written while a
// debug output has been chosen (DebugMode 1), whatever debug mode itself
// (DebugEnabled) says. The debug output is open in every case, so a line
// that tested the other byte would show up in it.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/services/args.h"
#include "boarddb/services/host.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "tests/testutil.h"

namespace {

TEST(DebugLines, WrittenOnlyWhileADebugOutputIsChosen) {
  for (const testutil::DebugCase &c : testutil::kDebugCases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir t;
    testutil::ChdirGuard cwd{t.path};
    testutil::ArgsGuard args{"-b"};
    DebugSync(c.mode, c.enabled);
    ASSERT_EQ(OutMode(4), 1);
    EXPECT_EQ(kv::AskYesNo("Replace the board?"), 1); // switch b answers
    EXPECT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
    OutMode(0);
    DebugSync(0, 0);
    std::string lines = testutil::readFile("debug.lis");
    EXPECT_EQ(lines.find("Replace the board?") != std::string::npos, c.lines) << lines;
    EXPECT_EQ(lines.find("LangInit: lang file=") != std::string::npos, c.lines) << lines;
  }
}

} // namespace
