// Host names, the case-blind fallback, outputs through a temporary file and
// text mode.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;

TEST(HostName, BackslashesAndDrivePrefix) {
  struct Case {
    const char *name;
    const char *host;
  } cases[] = {
      {"C:\\boards\\main.vek", "/boards/main.vek"},
      {"c:main.vek", "main.vek"},
      {"data\\korvel.ini", "data/korvel.ini"},
      {"/home/u/a.vek", "/home/u/a.vek"},
      {"1:x", "1:x"},   // not a drive letter
      {"ab:c", "ab:c"}, // a colon further on is a name character
      {"\xe9t\xe9\\pi\xe8"
       "ce",
       "\xe9t\xe9/pi\xe8"
       "ce"}, // bytes of 128 and above stay
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::HostName(c.name), c.host) << c.name;
}

TEST(FindExisting, ExactFirstThenCaseBlindPerComponent) {
  TempDir t;
  testutil::writeFile(t / "Data/Korvel.CTL", "x");
  testutil::writeFile(t / "Data/\xc4rger.txt", "y");
  testutil::writeFile(t / "both/a.txt", "lower");
  testutil::writeFile(t / "both/A.txt", "upper");
  struct Case {
    std::string name;
    bool found;
    std::string real;
  } cases[] = {
      {t / "Data/Korvel.CTL", true, t / "Data/Korvel.CTL"},
      {t / "DATA/korvel.ctl", true, t / "Data/Korvel.CTL"},
      {t / "data\\KORVEL.ctl", true, t / "Data/Korvel.CTL"},
      {t / "data/\xc4RGER.TXT", true, t / "Data/\xc4rger.txt"},
      {t / "data/\xe4rger.txt", false, ""}, // only a..z fold; other bytes compare exactly
      {t / "both/A.txt", true, t / "both/A.txt"},
      {t / "BOTH/a.TXT", true, t / "both/A.txt"}, // several match: the first in byte order
      {t / "Data/missing", false, ""},
      {"", false, ""},
      {std::string(5000, 'a'), false, ""},
  };
  for (const auto &c : cases) {
    std::string real;
    EXPECT_EQ(platform::FindExisting(c.name, real), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(real, c.real) << c.name;
    }
  }
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
  TempDir t;
  std::string target = t / "out.txt";
  testutil::writeFile(target, "old");
  {
    platform::OutputFile out;
    ASSERT_TRUE(out.Open(target));
    std::fputs("half", out.Stream());
    EXPECT_EQ(testutil::readFile(target), "old"); // nothing visible while writing
  }                                               // dropped without Commit
  EXPECT_EQ(testutil::readFile(target), "old");
  {
    platform::OutputFile out;
    ASSERT_TRUE(out.Open(target));
    std::fputs("new", out.Stream());
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(testutil::readFile(target), "new");
  // No temporary file is left behind either way.
  int entries = 0;
  for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(t.path))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(OutputFile, RefusedWhereTheFolderIsMissing) {
  TempDir t;
  platform::OutputFile out;
  EXPECT_FALSE(out.Open(t / "no/such/folder/out.txt"));
  EXPECT_FALSE(out.Commit());
}

TEST(TextMode, WriteThenReadGivesTheLines) {
  TempDir t;
  std::string path = t / "text.txt";
  ASSERT_TRUE(platform::AppendText(path.c_str(), "one\ntwo\r\n"));
  ASSERT_TRUE(platform::AppendText(path.c_str(), "three\n\x1a"
                                                 "after\n"));
  EXPECT_EQ(testutil::readFile(path), "one\r\ntwo\r\r\nthree\r\n\x1a"
                                      "after\r\n");
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string line;
  std::vector<std::string> lines;
  while (platform::ReadTextLine(f, line))
    lines.push_back(line);
  std::fclose(f);
  // A carriage return before the line feed goes; one before it stays; the
  // text ends at Ctrl-Z.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two\r", "three"}));
}

TEST(SameFile, ThroughAnotherName) {
  TempDir t;
  testutil::writeFile(t / "a", "x");
  testutil::writeFile(t / "b", "x");
  EXPECT_TRUE(platform::SameFile(t / "a", t.path + "/./a"));
  EXPECT_FALSE(platform::SameFile(t / "a", t / "b"));
  EXPECT_FALSE(platform::SameFile(t / "a", t / "missing"));
}

} // namespace
