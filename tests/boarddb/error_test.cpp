// The fatal error text and the detail each reporter adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boarddb/services/error.h"
#include "boarddb/services/fatalpath.h"
#include "tests/testutil.h"

namespace {

using testutil::catchFatal;
using testutil::SinkGuard;

// The last three digits of the code follow the point and the rest stands before it, zero-padded to
// four: 37824 gives 0037.824 and 2 gives 0000.002. An empty detail drops the parentheses too.
TEST(FatalText, FormsOfCodeAndDetail) {
  struct Case {
    int32_t code;
    const char *detail;
    const char *text;
  } cases[] = {
      {5214020, "", "Error code 5214.020"},
      {37824, "423", "Error code 0037.824 (423)"},
      {32903, "Incompatible version of Library",
       "Error code 0032.903 (Incompatible version of Library)"},
      {2, "x", "Error code 0000.002 (x)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kv::FatalErrorText(c.code, c.detail), c.text) << c.code;
}

// Uncut, the 21 characters before the detail, its 400 and the closing parenthesis would make 422.
TEST(FatalText, CutTo255Characters) {
  EXPECT_EQ(kv::FatalErrorText(1, std::string(400, 'a')).size(), 255u);
}

TEST(Reporters, DetailOfEachReporter) {
  SinkGuard guard;
  // int16_t(40000) wraps to 40000 - 65536 = -25536, and the detail then shows both readings. -1
  // and -1000 show alone, so small negative values stay unambiguous.
  struct Case {
    const char *name;
    void (*raise)();
    int32_t code;
    const char *detail;
  } cases[] = {
      {"void", [] { ComErrVoid(5214020); }, 5214020, ""},
      {"int", [] { ComErrInt(37824, 423); }, 37824, "423"},
      {"int minus one", [] { ComErrInt(1, -1); }, 1, "-1"},
      {"int at -1000", [] { ComErrInt(1, -1000); }, 1, "-1000"},
      {"int wrapped", [] { ComErrInt(1, int16_t(40000)); }, 1, "-25536, 40000"},
      {"long", [] { ComErrLong(33195, -5); }, 33195, "-5"},
      {"sw", [] { SwError("%s %d", "x", 7); }, 2, "x 7"},
  };
  for (const auto &c : cases) {
    auto e = catchFatal(c.raise);
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.detail, c.detail) << c.name;
  }
}

// The limit applies to the formatted text: the format itself is only two characters long.
TEST(Reporters, SwErrorCutTo79) {
  SinkGuard guard;
  auto e = catchFatal([] { SwError("%s", std::string(200, 'z').c_str()); });
  EXPECT_EQ(e.detail.size(), 79u);
}

// A callback that meets a fatal error of its own.
kv::FatalRoute g_route;
// Enters EndInFatal again with the same route while the first call is still running its callback;
// unless that is noticed, the two would call each other without end.
void raiseAgain(int) { kv::EndInFatal(g_route, 2, "again"); }

TEST(FatalPath, AFatalErrorInsideTheCallbackShowsItsBoxAndEndsAtOnce) {
  struct Case {
    const char *name;
    uint8_t debug;
    const char *boxes; // standard error, whole
  } cases[] = {
      {"outside debug mode: the first error's box before the callback", 0,
       "^Cap: Error code 0033\\.195 \\(-5\\)\nCap: Error code 0000\\.002 \\(again\\)\n$"},
      {"in debug mode alike", 1,
       "^Cap: Error code 0033\\.195 \\(-5\\)\nCap: Error code 0000\\.002 \\(again\\)\n$"},
  };
  for (const auto &c : cases) {
    testutil::TempDir t;
    // The statement runs in a child process, so its directory, debug byte and route don't reach
    // the next case. The directory is made outside it, which lets the log be read afterwards.
    EXPECT_EXIT(
        {
          std::filesystem::current_path(t.path);
          DebugEnabled = c.debug;
          g_route.caption = "Cap";
          g_route.callback = &raiseAgain;
          kv::EndInFatal(g_route, 33195, "-5");
        },
        testing::ExitedWithCode(6), c.boxes)
        << c.name;
    // One log line: the second error ends the program before its own.
    std::string log = testutil::readFile(t / "korvel.log");
    // substr throws when its start lies past the end, so a short log must stop the test here.
    ASSERT_GE(log.size(), 20u) << c.name;
    EXPECT_EQ(log.substr(20), "Error code 0033.195 (-5)\r\n") << c.name;
  }
}

} // namespace
