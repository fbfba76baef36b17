// The warning by message id: the catalogue's text, or the id itself when
// the catalogue has none, handed to the program's own routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "translators/interchange/lexwarn.h"

namespace {

std::vector<std::string> g_seen;

int record(const char *text) {
  g_seen.push_back(text);
  return 7;
}

TEST(LexWarnMsg, TheTextOrTheNumberReachesTheRoutine) {
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  g_seen.clear();
  EXPECT_EQ(xchg::LexWarnMsg(15201, &record), 7) << "the routine's result";
  EXPECT_EQ(xchg::LexWarnMsg(64999, &record), 7);
  EXPECT_EQ(g_seen,
            (std::vector<std::string>{"The file ends inside a component entry.", "Msg 64999"}));
}

} // namespace
