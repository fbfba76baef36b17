// The About box's text and the help request with and without the help
// file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/services/lang.h"
#include "frame/about.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

// getline drops the line ends, and a final newline adds no empty line, so the size of the result
// is the number of lines printed.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// The version line is compared with what DbVersion returns, so the test follows the library's
// version. The fifth line is only counted.
TEST(About, NameDescriptionVersionAndEdition) {
  char version[256];
  DbVersion(version);
  for (const char *program : {"pdifimp", "ecomerge", "tangoback"}) {
    auto lines = linesOf(frame::AboutText(program));
    ASSERT_EQ(lines.size(), 5u) << program;
    EXPECT_EQ(lines[0], program);
    EXPECT_FALSE(lines[1].empty()) << program << " says what it converts";
    EXPECT_EQ(lines[2], version);
    EXPECT_EQ(lines[3], "4-Sep-96 Edition");
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(frame::ShowAbout(), 1);
  auto shown = linesOf(testing::internal::GetCapturedStdout());
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], "test_frame"); // the running program
}

// The working folder, EDA_ROOT, PATH and the program's folder are all set so that no help file can
// be found; the same requests are repeated once one exists.
TEST(ShowHelp, FindsTheHelpFileOrSaysItIsMissing) {
  testutil::TempDir t;
  testutil::ChdirGuard cwd(t.path);
  testutil::EnvGuard root("EDA_ROOT", std::nullopt);
  testutil::EnvGuard path("PATH", "/nonexistent");
  testutil::SinkGuard sink;
  platform::SetProgramDir(t / "prog");
  platform::SetCaption("Tester");
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  const std::string missing = std::string("Tester: ") + LangStr(38025) + "\n";

  testing::internal::CaptureStderr();
  EXPECT_EQ(frame::ShowHelpContext(12), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + missing); // asked twice
  {
    // With switch b the request still fails but says nothing. The guard ends with this block, so
    // the requests below run without the switch.
    testutil::ArgsGuard quiet("-b");
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame::ShowHelpContents(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }

  // The file goes into data below the program's folder, where the search now finds it.
  testutil::writeFile(t / "prog/data/korvel.hlp", "help");
  const std::string file = t / "prog/data/korvel.hlp";
  struct Case {
    int (*call)();
    std::string line;
  } cases[] = {
      {[] { return frame::ShowHelpContext(2024); }, "Help: " + file + " context 2024\n"},
      {[] { return frame::ShowHelpContents(); }, "Help: " + file + " contents\n"},
      {[] { return frame::ShowHelp(frame::kHelpContext, 0); }, "Help: " + file + " context 0\n"},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
  // No guard restores the program's folder, and the temporary one is deleted when the test ends,
  // so it is cleared by hand.
  platform::SetProgramDir("");
}

} // namespace
