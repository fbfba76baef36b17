// Host names, the case-blind fallback, outputs through a temporary file and
// text mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;

// Exercises the file layer on real files in temporary folders, from names to contents. Names are
// first turned into host form and looked up, exactly and then without regard to case. Outputs are
// opened, written and committed, and become visible under their target name at the commit. The
// last tests join the two sides, asking whether two names lead to one file and whether an output
// would replace an input. Many tests count folder entries to show that no temporary file remains.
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
    // The inner block matters: leaving it destroys the output without a commit, which must discard
    // the half-written text and keep the old file.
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
  // A commit after a refused open must fail as well, so a caller that checks just the commit still
  // learns that nothing was written.
  EXPECT_FALSE(out.Commit());
}

// Writes text to target through an OutputFile; the result of the commit.
bool writeThrough(const std::string &target, const std::string &text) {
  platform::OutputFile out;
  if (!out.Open(target)) return false;
  std::fputs(text.c_str(), out.Stream());
  return out.Commit();
}

int entriesIn(const std::string &folder) {
  int n = 0;
  for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(folder))
    ++n;
  return n;
}

TEST(OutputFile, TheTemporarysNameFitsWhateverTheTargetsName) {
  // Linux file systems commonly allow 255 bytes in a name, so a temporary cannot simply add to a
  // long target's name. The lengths 228 and 229 lie on either side of the point where 27 bytes are
  // left for an addition.
  for (size_t length : {1u, 228u, 229u, 240u, 255u}) {
    TempDir t;
    std::string target = t / std::string(length, 'x');
    ASSERT_TRUE(writeThrough(target, "new")) << length;
    EXPECT_EQ(testutil::readFile(target), "new") << length;
    EXPECT_EQ(entriesIn(t.path), 1) << length;
  }
  // Two long names alike in their first 228 bytes get temporaries of their
  // own, so one's leftovers are never taken for the other's.
  TempDir t;
  std::string a = t / (std::string(240, 'x') + "a"), b = t / (std::string(240, 'x') + "b");
  // Both are open at the same time, so a temporary shared by the two would mix their texts or be
  // gone at the second commit.
  platform::OutputFile first, second;
  ASSERT_TRUE(first.Open(a));
  ASSERT_TRUE(second.Open(b));
  std::fputs("a", first.Stream());
  std::fputs("b", second.Stream());
  ASSERT_TRUE(first.Commit());
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(testutil::readFile(a), "a");
  EXPECT_EQ(testutil::readFile(b), "b");
}

TEST(OutputFile, ReplacingKeepsPermissionsAndWritesThroughLinks) {
  TempDir t;
  std::filesystem::create_directories(t / "real");
  testutil::writeFile(t / "real/board.vek", "old");
  ::chmod((t / "real/board.vek").c_str(), 0604);
  std::filesystem::create_symlink("real/board.vek", t / "one");
  std::filesystem::create_symlink(t / "one", t / "two"); // a chain, the last one absolute
  std::filesystem::create_symlink("real/new.vek", t / "dangling");
  // Following the chain leads from two to one and on to real/board.vek. The link one holds a
  // relative path, which counts from the link's own folder and not from the process's. Replacing
  // the link itself would leave the real file old.
  ASSERT_TRUE(writeThrough(t / "two", "new"));
  EXPECT_EQ(testutil::readFile(t / "real/board.vek"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(t / "one"));
  EXPECT_TRUE(std::filesystem::is_symlink(t / "two"));
  struct stat st;
  ASSERT_EQ(::stat((t / "real/board.vek").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits. A mode of 0604 is one a new file
  // would not get under a umask of 022, so finding it shows that the old file's mode was carried
  // over.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // A link to a file not there yet makes the file where it points.
  ASSERT_TRUE(writeThrough(t / "dangling", "made"));
  EXPECT_EQ(testutil::readFile(t / "real/new.vek"), "made");
  // Just board.vek and new.vek: the temporaries are gone from the folder the links point into as
  // well.
  EXPECT_EQ(entriesIn(t / "real"), 2);
  // A new file gets what the umask leaves.
  mode_t mask = ::umask(022);
  ASSERT_TRUE(writeThrough(t / "fresh", "x"));
  ::umask(mask);
  ASSERT_EQ(::stat((t / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(OutputFile, RefusedWhereNoFileCanBeReplaced) {
  TempDir t;
  std::filesystem::create_directories(t / "folder");
  // The link points to itself, so following it never reaches a file.
  std::filesystem::create_symlink("loop", t / "loop");
  // The last name is built with its length of 4, since a plain C string would end at the NUL and
  // name "a" instead.
  struct Case {
    const char *name;
    std::string target;
  } cases[] = {
      {"a folder", t / "folder"},
      {"a device", "/dev/null"},
      {"a loop of links", t / "loop"},
      {"a name with a NUL", t.path + std::string("/a\0b", 4)},
  };
  for (const auto &c : cases) {
    platform::OutputFile out;
    EXPECT_FALSE(out.Open(c.target)) << c.name;
  }
  // These are folder and loop. A third entry would be a temporary left by a refused open, or a
  // file made under the name cut at its NUL.
  EXPECT_EQ(entriesIn(t.path), 2);
}

TEST(OpenInput, TheRunsInputsAreKnownWhileOpen) {
  TempDir t;
  std::filesystem::create_directories(t / "Sub");
  testutil::writeFile(t / "Sub/small.net", "x");
  testutil::writeFile(t / "other.net", "y");
  {
    testutil::ChdirGuard cwd(t.path);
    // Opened under a spelling that differs in case and separator, so the input has to be known by
    // the file found and not by the name given.
    FILE *in = platform::OpenInput("sub\\SMALL.NET");
    ASSERT_NE(in, nullptr);
    for (const char *name : {"Sub/small.net", "Sub\\small.net", "./Sub/../Sub/small.net"})
      EXPECT_TRUE(platform::IsRunInput(name)) << name;
    EXPECT_FALSE(platform::IsRunInput("other.net"));
    EXPECT_FALSE(platform::IsRunInput("Sub/missing.net"));
    // The stream is closed with the plain library call, so the answer below must follow from the
    // stream being closed and not from a notice given to the platform layer.
    std::fclose(in);
    EXPECT_FALSE(platform::IsRunInput("Sub/small.net")) << "closed: no longer an input";
  }
  EXPECT_TRUE(platform::HoldsNul(std::string("a\0b", 3)));
  EXPECT_FALSE(platform::HoldsNul("ab"));
  std::string found;
  // The length of 12 takes in the ten bytes of "/other.net", the NUL and the x. Cut at the NUL,
  // the name would match a file that exists.
  EXPECT_FALSE(platform::FindExisting(t.path + std::string("/other.net\0x", 12), found))
      << "not taken for other.net";
}

TEST(TextMode, WriteThenReadGivesTheLines) {
  TempDir t;
  std::string path = t / "text.txt";
  ASSERT_TRUE(platform::AppendText(path.c_str(), "one\ntwo\r\n"));
  // The literal is split after \x1a because the a and f of "after" are hex digits and would be
  // read as part of the escape.
  ASSERT_TRUE(platform::AppendText(path.c_str(), "three\n\x1a"
                                                 "after\n"));
  // Each line feed gains a carriage return, even one that has it already, so "two\r\n" is stored
  // with two. Ctrl-Z is written like any other byte; it has its meaning in reading.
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
  // Both files hold the same text, so a comparison of contents would wrongly call them one file.
  testutil::writeFile(t / "a", "x");
  testutil::writeFile(t / "b", "x");
  EXPECT_TRUE(platform::SameFile(t / "a", t.path + "/./a"));
  EXPECT_FALSE(platform::SameFile(t / "a", t / "b"));
  EXPECT_FALSE(platform::SameFile(t / "a", t / "missing"));
}

// An output replaces an input when it names the file that opening the input
// finds, whatever the spellings of the two.
TEST(WouldReplace, TheFileTheInputIsFoundAs) {
  TempDir t;
  // The names in the table are relative, so the test has to run inside the temporary folder.
  testutil::ChdirGuard cwd{t.path};
  std::filesystem::create_directory(t / "sub");
  testutil::writeFile(t / "sub/b.lis", "x");
  testutil::writeFile(t / "other.lis", "x");
  std::filesystem::create_symlink("sub/b.lis", t / "link.lis");
  // The two names are treated differently: the input is searched for without regard to case, while
  // the output keeps its case. So the input SUB/B.LIS finds sub/b.lis and would be replaced, but
  // the output SUB/B.LIS names a file of its own. Where either file is missing, there is nothing
  // to replace.
  struct Case {
    const char *name;
    const char *output, *input;
    bool replaces;
  } cases[] = {
      {.name = "the same name", .output = "sub/b.lis", .input = "sub/b.lis", .replaces = true},
      {.name = "an input found case-blind",
       .output = "sub/b.lis",
       .input = "SUB/B.LIS",
       .replaces = true},
      {.name = "an input with backslashes",
       .output = "sub/b.lis",
       .input = ".\\sub\\b.lis",
       .replaces = true},
      {.name = "an output with backslashes",
       .output = "sub\\b.lis",
       .input = "sub/b.lis",
       .replaces = true},
      {.name = "an output through a link",
       .output = "link.lis",
       .input = "sub/b.lis",
       .replaces = true},
      {.name = "a drive prefix", .output = "C:sub/b.lis", .input = "sub/b.lis", .replaces = true},
      {.name = "another file", .output = "other.lis", .input = "sub/b.lis", .replaces = false},
      {.name = "an output not there yet",
       .output = "SUB/B.LIS",
       .input = "sub/b.lis",
       .replaces = false},
      {.name = "an input not there",
       .output = "sub/b.lis",
       .input = "missing.lis",
       .replaces = false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::WouldReplace(c.output, c.input), c.replaces) << c.name;
}

} // namespace
