// Part files: how a line splits into part, separator and footprint, which
// line wins, and when "system.prt" is asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "boarddb/library/partfile.h"
#include "platform/files.h"
#include "tests/testutil.h"

using namespace kv;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// The tokens of every line PrtReadLine yields from the bytes of a file,
// each line's tokens joined by "|".
std::vector<std::string> tokenize(const std::string &bytes) {
  TempDir t;
  writeFile(t / "f.prt", bytes);
  // Binary mode lets carriage returns and Ctrl-Z reach the reader unchanged on every platform.
  FILE *f = std::fopen((t / "f.prt").c_str(), "rb");
  std::vector<std::string> lines;
  PrtLine line;
  std::string token;
  while (PrtReadLine(f, line)) {
    std::string joined;
    // PrtNextToken moves on through the line at each call until it returns false. An empty token
    // still counts, so "A,,B" joins to "A||B".
    for (int n = 0; PrtNextToken(line, token); ++n)
      joined += (n ? "|" : "") + token;
    lines.push_back(joined);
  }
  std::fclose(f);
  return lines;
}

TEST(PartFileLines, SplitIntoTokens) {
  struct Case {
    const char *what;
    std::string bytes;
    // The case with a NUL passes a length of 12, since a string built from the bare literal would
    // stop at the NUL. The Ctrl-Z literal is split because the C after it would be read as part of
    // the hex escape.
    std::vector<std::string> lines;
  } cases[] = {
      {"blanks around the separator", "74LS00 - DIP14\n", {"74LS00|-|DIP14"}},
      {"a comma ends a token", "74LS00,DIP14\n", {"74LS00|DIP14"}},
      {"a tab ends a token", "74LS00\tDIP14\n", {"74LS00|DIP14"}},
      {"comma, blank and tab after a token", "A, \tB\n", {"A|B"}},
      {"blanks and tabs before a token", "  \t A   -   B\n", {"A|-|B"}},
      {"an empty token between two commas", "A,,B\n", {"A||B"}},
      {"trailing blanks, tabs and CR LF go", "A - B \t \r\n", {"A|-|B"}},
      {"a comment line", "! A - B\nC - D\n", {"C|-|D"}},
      {"empty and blank-only lines", "\n   \n\t\r\nC - D", {"C|-|D"}},
      {"a \"!\" after a blank is a token", " ! x\n", {"!|x"}},
      {"the text ends at Ctrl-Z",
       "A - B\n\x1a"
       "C - D\n",
       {"A|-|B"}},
      {"a NUL ends the line", std::string("A - B\0C - D\n", 12) + "E - F\n", {"A|-|B", "E|-|F"}},
      {"a long line stays one line",
       std::string(300, 'P') + " - F\n",
       {std::string(300, 'P') + "|-|F"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tokenize(c.bytes), c.lines) << c.what;
}

// A program run in cwd/ with no other place to find files in.
struct PrtRun {
  // The directory must be the first member: the guards below are built from its path, and it must
  // outlive them when members are destroyed in reverse order.
  TempDir t;
  testutil::ChdirGuard cwd;
  testutil::EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
  testutil::EnvGuard root{"EDA_ROOT", std::nullopt};
  testutil::EnvGuard path;
  // The comma expression creates cwd/ before the guard changes into it. PATH is pointed at a name
  // inside the temporary directory where nothing is created.
  PrtRun()
      : cwd((std::filesystem::create_directories(t / "cwd"), t / "cwd")), path("PATH", t / "path") {
    platform::SetProgramDir(t / "prog");
    // What was read from part files is remembered for the whole process, so it is cleared here and
    // again at the end, or one case would see another's files.
    PrtForget();
  }
  ~PrtRun() {
    PrtForget();
    platform::SetProgramDir("");
  }
  void file(const char *name, const std::string &bytes) {
    writeFile(t / (std::string("cwd/") + name), bytes);
  }
  std::string log() const { return readFile(t / "cwd/korvel.log"); }
};

TEST(PartFiles, LookupsFollowTheFilesAndTheirOrder) {
  struct Case {
    const char *what;
    // user.prt is asked first and system.prt only if it has no match. Within a file the last
    // matching line that has a footprint wins, and the footprint is the third token:
    // "74LS00,DIP14" has two, so the part is found but nothing is copied.
    const char *user, *system; // null: no such file
    const char *part;
    int found;
    std::string footprint; // "?" when the result is left as it was
  } cases[] = {
      {"a mapping", "74LS00 - DIP14\n", nullptr, "74LS00", 1, "DIP14"},
      {"case counts in the part name", "74ls00 - DIP14\n", nullptr, "74LS00", 0, "?"},
      {"the last matching line wins", "74LS00 - DIP14\nX - Y\n74LS00 - DIP14W\n", nullptr, "74LS00",
       1, "DIP14W"},
      {"a line without a footprint keeps the earlier one", "74LS00 - DIP14\n74LS00,DIP16\n",
       nullptr, "74LS00", 1, "DIP14"},
      {"two tokens: found, nothing copied", "74LS00\tDIP14\n", nullptr, "74LS00", 1, "?"},
      {"user.prt hides system.prt", "74LS00 - DIP14\n", "74LS00 - SO14\n", "74LS00", 1, "DIP14"},
      {"system.prt when user.prt has no match", "7400 - DIP14\n", "74LS00 - SO14\n", "74LS00", 1,
       "SO14"},
      {"system.prt when there is no user.prt", nullptr, "74LS00 - SO14\n", "74LS00", 1, "SO14"},
      {"no file at all", nullptr, nullptr, "74LS00", 0, "?"},
  };
  for (const Case &c : cases) {
    PrtRun run;
    if (c.user) run.file("user.prt", c.user);
    if (c.system) run.file("SYSTEM.PRT", c.system);
    // The marker shows whether the lookup wrote to the result at all, which the return value does
    // not tell.
    std::string result = "?";
    EXPECT_EQ(PrtFindFootprint(c.part, result), c.found) << c.what;
    EXPECT_EQ(result, c.footprint) << c.what;
  }
}

// Every lookup that asks a missing file says so, as a scan of it would,
// though the run looked for the file only once.
size_t timesIn(const std::string &log, const std::string &said) {
  size_t n = 0;
  for (size_t p = log.find(said); p != std::string::npos; p = log.find(said, p + 1))
    ++n;
  return n;
}

TEST(PartFiles, ANulByteThatEndsALineIsLogged) {
  PrtRun run;
  // The length of 25 carries the embedded NUL into the file. The literal is split after it because
  // "\0" followed by 40 would be read as one octal escape. The "400" behind the NUL is lost, which
  // is why R1 maps to "RES".
  run.file("user.prt", std::string("R1 - RES\0"
                                   "400\nC1 - CAP200\n",
                                   25));
  std::string result;
  EXPECT_EQ(PrtFindFootprint("R1", result), 1);
  EXPECT_EQ(result, "RES");
  EXPECT_EQ(PrtFindFootprint("C1", result), 1);
  EXPECT_EQ(result, "CAP200");
  const std::string log = run.log();
  // Two lookups give one message because the file is read only once.
  EXPECT_EQ(timesIn(log, "A NUL byte ends a line of the library file:"), 1u) << log;
  EXPECT_NE(log.find("cwd/user.prt"), std::string::npos) << "the file as found: " << log;
}

TEST(PartFiles, EachFileIsReadOnceAndTheLogNamesAMissingOne) {
  PrtRun run;
  run.file("user.prt", "R1 - RES400\n");
  std::string result;
  // R1 is found in user.prt, so system.prt is not asked. C1 and C2 both fall through to it, which
  // accounts for the two log lines.
  EXPECT_EQ(PrtFindFootprint("R1", result), 1);
  EXPECT_EQ(PrtFindFootprint("C1", result), 0);
  EXPECT_EQ(PrtFindFootprint("C2", result), 0);
  const std::string log = run.log();
  EXPECT_EQ(timesIn(log, "Library file not found:SYSTEM.PRT"), 2u)
      << "once for each lookup that asked system.prt: " << log;
  EXPECT_EQ(timesIn(log, "USER.PRT"), 0u) << log;
  // That the file was missing is remembered too, so creating it now changes nothing until
  // PrtForget is called.
  run.file("SYSTEM.PRT", "C1 - CAP200\n");
  EXPECT_EQ(PrtFindFootprint("C1", result), 0) << "the run does not look for it again";

  // A changed file is read again once the run forgets what it read.
  run.file("user.prt", "R1 - RES300\n");
  // The lookup still answers from what was read first, although the file on disk now says RES300.
  EXPECT_EQ(PrtFindFootprint("R1", result), 1);
  EXPECT_EQ(result, "RES400");
  PrtForget();
  EXPECT_EQ(PrtFindFootprint("R1", result), 1);
  EXPECT_EQ(result, "RES300");
}

} // namespace
