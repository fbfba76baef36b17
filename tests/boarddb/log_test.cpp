// The log line form and the debug output modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "boarddb/services/log.h"
#include "boarddb/services/search.h"
#include "platform/answer.h"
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
      {1703980799, "Sat Dec 30 23:59:59 "},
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

// The file as it stands, read past the process's own buffers.
std::string onDisk(const char *path) {
  std::string bytes;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return bytes;
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, size_t(n));
  ::close(fd);
  return bytes;
}

// A stamp is formatted again when the second changes, back or forth.
TEST(LogStr, EachLineHasTheStampOfItsOwnSecond) {
  InFolder in;
  struct Case {
    const char *epoch, *stamp;
  } cases[] = {
      {"1700000000", "Tue Nov 14 22:13:20 "}, {"1700000001", "Tue Nov 14 22:13:21 "},
      {"1700000001", "Tue Nov 14 22:13:21 "}, {"1700000000", "Tue Nov 14 22:13:20 "},
      {"1199239435", "Wed Jan  2 02:03:55 "},
  };
  std::string expected;
  for (const auto &c : cases) {
    testutil::EnvGuard epoch{"SOURCE_DATE_EPOCH", c.epoch};
    LogStr("x");
    expected += std::string(c.stamp) + "x\r\n";
  }
  EXPECT_EQ(readFile("korvel.log"), expected);
}

// Within one second the stamp follows the zone as localtime_r does: a zone
// that tzset took on shows at once, and TZ changed without tzset is not
// looked at, by the C library as by the log.
TEST(LogStr, TheStampFollowsTheZoneWithinOneSecond) {
  InFolder in;
  LogStr("utc");
  std::string expected = "Tue Nov 14 22:13:20 utc\r\n";
  {
    testutil::EnvGuard tz{"TZ", "KVT-3"};
    tzset();
    LogStr("plus three");
    expected += "Wed Nov 15 01:13:20 plus three\r\n";
    testutil::EnvGuard back{"TZ", "UTC"}; // not taken on yet
    LogStr("still plus three");
    expected += kv::LogTimeText(1700000000) + "still plus three\r\n";
    EXPECT_EQ(kv::LogTimeText(1700000000), "Wed Nov 15 01:13:20 ");
  }
  tzset();
  LogStr("utc again");
  expected += "Tue Nov 14 22:13:20 utc again\r\n";
  {
    // A zone of the same standard offset, in its summer time then.
    testutil::EnvGuard tz{"TZ", "KVS0KVD,M1.1.0,M12.5.0"};
    tzset();
    LogStr("summer");
    expected += "Tue Nov 14 23:13:20 summer\r\n";
  }
  tzset();
  EXPECT_EQ(readFile("korvel.log"), expected);
}

// A text's line feeds take a carriage return before them wherever they
// are, and the cut to 255 characters counts the text as given.
TEST(LogStr, LineFeedsAnywhereAndTheCut) {
  InFolder in;
  const std::string stamp = "Tue Nov 14 22:13:20 ";
  struct Case {
    const char *first, *second;
    std::string logged; // after the stamp, before the line end
  } cases[] = {
      {"\n", "", "\r\n"},
      {"\n\nab", "\n", "\r\n\r\nab\r\n"},
      {"a\n", "\nb", "a\r\n\r\nb"},
      {nullptr, "only the second", "only the second"},
      {"only the first", nullptr, "only the first"},
      {"", "", ""},
  };
  std::string expected;
  for (const auto &c : cases) {
    LogStrStr(c.first, c.second);
    expected += stamp + c.logged + "\r\n";
  }
  // The cut falls just after a line feed, and just before one.
  const std::string a234(234, 'a');
  LogStrStr(a234.c_str(), "\nzz");
  expected += stamp + a234 + "\r\n\r\n";
  LogStrStr((a234 + "b").c_str(), "\n");
  expected += stamp + a234 + "b\r\n";
  EXPECT_EQ(readFile("korvel.log"), expected);
}

// Many lines, more than are gathered for one write, reach the file whole
// and in order, each line feed of a text in the file's form.
TEST(LogStr, ManyLinesReachTheFileInOrder) {
  InFolder in;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "line " + std::to_string(i) + std::string(size_t(i % 200), 'z');
    LogStrStr(text.c_str(), i % 7 == 0 ? " a\nb" : "");
    expected += "Tue Nov 14 22:13:20 " + text + (i % 7 == 0 ? " a\r\nb" : "") + "\r\n";
  }
  EXPECT_EQ(readFile("korvel.log"), expected);
}

// Lines gathered in the process are in the file before it waits for an
// answer, and before the library changes the current folder.
TEST(LogStr, GatheredLinesLandBeforeTheProcessWaits) {
  InFolder in;
  LogStr("asked");
  {
    testutil::StdinGuard answers("yes\n");
    std::string answer;
    EXPECT_TRUE(platform::ReadAnswer("", answer));
  }
  EXPECT_EQ(onDisk("korvel.log"), "Tue Nov 14 22:13:20 asked\r\n");
  LogStr("pushed");
  ComPushDir("NO_SUCH_FOLDER");
  EXPECT_EQ(onDisk("korvel.log"), "Tue Nov 14 22:13:20 asked\r\nTue Nov 14 22:13:20 pushed\r\n");
}

// A line waits in the process only until a line of a later second comes:
// then the lines before it are in the file, and it is not yet.
TEST(LogStr, GatheredLinesLandWhenALaterSecondLogs) {
  InFolder in;
  LogStr("first");
  LogStr("second");
  EXPECT_EQ(onDisk("korvel.log"), "");
  {
    testutil::EnvGuard epoch{"SOURCE_DATE_EPOCH", "1700000001"};
    LogStr("third");
  }
  EXPECT_EQ(onDisk("korvel.log"), "Tue Nov 14 22:13:20 first\r\nTue Nov 14 22:13:20 second\r\n");
  EXPECT_EQ(readFile("korvel.log"), "Tue Nov 14 22:13:20 first\r\nTue Nov 14 22:13:20 "
                                    "second\r\nTue Nov 14 22:13:21 third\r\n");
}

// However the process ends, its gathered lines are in the file.
TEST(LogStrDeathTest, GatheredLinesLandWhenTheProcessEnds) {
  struct Case {
    const char *name;
    void (*end)();
    std::function<bool(int)> ended;
  } cases[] = {
      {"exit", [] { std::exit(0); }, testing::ExitedWithCode(0)},
      {"exit of a fatal error", [] { std::exit(6); }, testing::ExitedWithCode(6)},
      {"a terminating signal", [] { std::raise(SIGTERM); }, testing::KilledBySignal(SIGTERM)},
      {"an abort", [] { std::abort(); }, testing::KilledBySignal(SIGABRT)},
  };
  for (const auto &c : cases) {
    InFolder in;
    EXPECT_EXIT(
        {
          LogStr(c.name);
          c.end();
        },
        c.ended, "")
        << c.name;
    EXPECT_EQ(readFile("korvel.log"), std::string("Tue Nov 14 22:13:20 ") + c.name + "\r\n")
        << c.name;
  }
}

// The log stays open between lines, yet each line goes where opening
// "korvel.log" in the current folder at that moment would put it.
TEST(LogStr, EachLineGoesToTheLogTheNameNowLeadsTo) {
  InFolder in;
  LogStr("one");
  kv::LogFlush();
  std::filesystem::remove("korvel.log"); // removed between writes
  LogStr("two");
  EXPECT_EQ(readFile("korvel.log"), "Tue Nov 14 22:13:20 two\r\n");

  std::filesystem::rename("korvel.log", "old.log"); // moved away
  LogStr("three");
  EXPECT_EQ(readFile("old.log"), "Tue Nov 14 22:13:20 two\r\n");
  EXPECT_EQ(readFile("korvel.log"), "Tue Nov 14 22:13:20 three\r\n");

  // Another program appends in between: the lines stay in order.
  { std::ofstream(in.t.path + "/korvel.log", std::ios::app) << "other\r\n"; }
  LogStr("four");
  EXPECT_EQ(readFile("korvel.log"),
            "Tue Nov 14 22:13:20 three\r\nother\r\nTue Nov 14 22:13:20 four\r\n");

  // Replaced by a file of the same name.
  std::filesystem::remove("korvel.log");
  testutil::writeFile("korvel.log", "new\r\n");
  LogStr("five");
  EXPECT_EQ(readFile("korvel.log"), "new\r\nTue Nov 14 22:13:20 five\r\n");

  // Another folder, another log.
  {
    TempDir other;
    testutil::ChdirGuard cwd{other.path};
    LogStr("elsewhere");
    EXPECT_EQ(readFile("korvel.log"), "Tue Nov 14 22:13:20 elsewhere\r\n");
  }
  LogStr("back");
  EXPECT_EQ(readFile("korvel.log"),
            "new\r\nTue Nov 14 22:13:20 five\r\nTue Nov 14 22:13:20 back\r\n");

  // A name that no longer leads to a file is skipped, and a file there
  // again is written again.
  std::filesystem::remove("korvel.log");
  std::filesystem::create_directory("korvel.log");
  LogStr("skipped");
  kv::LogFlush();
  std::filesystem::remove("korvel.log");
  LogStr("six");
  EXPECT_EQ(readFile("korvel.log"), "Tue Nov 14 22:13:20 six\r\n");
}

// The log kept open is not handed to the programs a run starts.
TEST(LogStr, TheOpenLogIsNotInherited) {
  InFolder in;
  LogStr("x");
  kv::LogFlush();
  const std::string log = std::filesystem::canonical("korvel.log");
  int found = 0;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) != log) continue;
    const int fd = std::stoi(e.path().filename().string());
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ++found;
  }
  EXPECT_EQ(found, 1);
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
