// The log line form and the debug output modes.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/services/log.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::TempDir;

struct InFolder {
  TempDir t;
  testutil::ChdirGuard cwd{t.path};
  testutil::EnvGuard tz{"TZ", "UTC"};
  testutil::EnvGuard epoch{"SOURCE_DATE_EPOCH", "1700000000"};
  InFolder() { tzset(); }
  ~InFolder() {
    OutMode(0);
    tzset();
  }
};

TEST(LogTime, TwentyCharactersBeforeTheText) {
  struct Case {
    std::time_t t;
    const char *text;
  } cases[] = {
      {1700000000, "Tue Nov 14 22:13:20 "},
      {1199239435, "Wed Jan  2 02:03:55 "}, // day of month right-aligned
      {0, "Thu Jan  1 00:00:00 "},
  };
  InFolder in;
  for (const auto &c : cases)
    EXPECT_EQ(kv::LogTimeText(c.t), c.text) << c.t;
}

TEST(LogStr, OneLineWithTheStampFromSourceDateEpoch) {
  InFolder in;
  LogStr("x");
  LogStrStr("first ", "second");
  EXPECT_EQ(readFile("korvel.log"),
            "Tue Nov 14 22:13:20 x\r\nTue Nov 14 22:13:20 first second\r\n");
  EXPECT_FALSE(testutil::fileExists("debug.lis")); // mode 0: no debug output
}

TEST(LogStr, CutTo255BeforeTheLineEnd) {
  InFolder in;
  LogStrStr(std::string(200, 'a').c_str(), std::string(200, 'b').c_str());
  std::string log = readFile("korvel.log");
  ASSERT_EQ(log.size(), 257u);
  EXPECT_EQ(log.substr(20, 200), std::string(200, 'a'));
  EXPECT_EQ(log.substr(220, 35), std::string(35, 'b'));
  EXPECT_EQ(log.substr(255), "\r\n");
}

TEST(LogStr, AnUnwritableLogIsSkipped) {
  InFolder in;
  std::filesystem::create_directory("korvel.log"); // cannot be opened as a file
  LogStr("nothing happens");
  EXPECT_TRUE(std::filesystem::is_directory("korvel.log"));
}

TEST(OutMode, ModesAndTheirFiles) {
  InFolder in;
  testutil::writeFile("debug.lis", "old contents\n");
  EXPECT_EQ(OutMode(3), 1); // created empty, kept open
  EXPECT_EQ(readFile("debug.lis"), "");
  OutStr("kept");
  LogStr("logged");
  EXPECT_EQ(readFile("debug.lis"), "kept\r\nTue Nov 14 22:13:20 logged\r\n");
  EXPECT_EQ(kv::OutputMode(), 3);

  testutil::writeFile("debug.lis", "old contents\n");
  EXPECT_EQ(OutMode(4), 1); // emptied, then appended line by line
  EXPECT_EQ(readFile("debug.lis"), "");
  OutStr("one");
  OutFormat("two %d", 2);
  EXPECT_EQ(readFile("debug.lis"), "one\r\ntwo 2\r\n");

  EXPECT_EQ(OutMode(7), 0);
  EXPECT_EQ(kv::OutputMode(), 0);
  OutStr("nowhere");
  EXPECT_EQ(readFile("debug.lis"), "one\r\ntwo 2\r\n");
  EXPECT_EQ(OutMode(-1), 0);
  EXPECT_EQ(OutMode(1), 0);
}

TEST(OutMode, DebuggerLinesEndWithLineFeedThenReturn) {
  InFolder in;
  testing::internal::CaptureStderr();
  OutMode(2);
  OutStr("hello");
  OutStr(std::string(300, 'h').c_str());
  OutMode(0);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Debug ON\n\rhello\n\r" + std::string(255, 'h') + "\n\r");
  EXPECT_FALSE(testutil::fileExists("debug.lis"));
}

TEST(OutMode, DebugListThatCannotBeMadeIsFatal) {
  InFolder in;
  testutil::SinkGuard sink;
  std::filesystem::create_directory("debug.lis");
  EXPECT_EQ(testutil::catchFatal([] { OutMode(3); }).code, 5214017);
  EXPECT_EQ(testutil::catchFatal([] { OutMode(4); }).code, 5214013);
  OutMode(0);
}

} // namespace
