// padsback end to end: the round trips of the PADS fixtures (a file carried
// back unchanged keeps its parts where they were, to the BASIC unit; a copy
// extracted and carried back again is the same copy), the reviewed copy of
// each fixture, and the runs that say what is wrong: a changed source, a
// part the board no longer has, a BASIC file for a board not read in BASIC
// units, a section that cannot be copied, an output that is an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::has;
using e2e::Result;
using e2e::run;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kTemplate = kBin + "/inch.tpl";
const std::string kData = KORVEL_TEST_DATA "/pads/";

Result extract(const TempDir &t, const std::string &input, const std::string &board) {
  return run(kBin + "/padsimp", {"-b", input, board, kTemplate}, t.path, baseEnv());
}

// Under switch b no message box shows; without it, a box is its text on
// standard error.
Result back(const TempDir &t, const std::string &board, const std::string &input,
            const std::string &output, bool batch = true) {
  std::vector<std::string> args = {board, input, output};
  if (batch) args.insert(args.begin(), "-b");
  return run(kBin + "/padsback", args, t.path, baseEnv());
}

// The lines of a section, from its keyword line to the next section's
// keyword line (its *SIGNAL* and *REMARK* lines included).
std::vector<std::string> section(const std::string &text, const std::string &keyword) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '*' && line.rfind("*REMARK*", 0) != 0 &&
        line.rfind("*SIGNAL*", 0) != 0)
      inside = line.rfind(keyword, 0) == 0;
    else if (inside && !line.empty())
      lines.push_back(line);
  }
  return lines;
}

// The words of a line.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

TEST(Padsback, FixturesCarriedBackAreTheirGoldenCopiesAndCopiesOfCopiesAreTheSame) {
  for (const char *name : {"mils_short", "mils_long", "basic"}) {
    TempDir t;
    const std::string source = kData + name + ".asc";
    ASSERT_EQ(extract(t, source, "one.vek").exit, 0) << name;
    Result r = back(t, "one.vek", source, "one.rou");
    ASSERT_EQ(r.exit, 0) << name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "is not the one the board was made from")) << name << "\n" << r.err;
    const std::string first = readFile(t / "one.rou");
    golden::expectText(first, std::string("pads/") + name + ".rou");
    writeFile(t / "one.asc", first);
    ASSERT_EQ(extract(t, t / "one.asc", "two.vek").exit, 0) << name;
    r = back(t, "two.vek", t / "one.asc", "two.rou");
    ASSERT_EQ(r.exit, 0) << name << "\n" << r.err;
    EXPECT_EQ(readFile(t / "two.rou"), first) << name;
  }
}

TEST(Padsback, AnUnchangedBasicFileKeepsItsPartsToTheBasicUnit) {
  TempDir t;
  const std::string source = kData + "basic.asc";
  ASSERT_EQ(extract(t, source, "b.vek").exit, 0);
  ASSERT_EQ(back(t, "b.vek", source, "b.rou").exit, 0);
  const auto before = section(readFile(source), "*PART*");
  const auto after = section(readFile(t / "b.rou"), "*PART*");
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(before.size(), 3u);
  for (size_t i = 0; i < before.size(); ++i) {
    const auto a = words(before[i]), b = words(after[i]);
    ASSERT_EQ(a.size(), b.size()) << before[i] << "\n" << after[i];
    // Every field: name, type, x, y (with the remainder of 100 on R1), the
    // rotation (45.5 and 90.0), the side, the label and its rotation.
    EXPECT_EQ(a, b) << before[i] << "\n" << after[i];
  }
}

TEST(Padsback, RunsSayWhatIsWrong) {
  const std::string mils = readFile(kData + "mils_short.asc");
  struct Case {
    const char *name;
    std::string boardSource, source;
    int exit;
    std::string message;
    bool written;
  } cases[] = {
      {"a changed source: the copy is written and the change said", mils,
       std::string(mils).insert(mils.find("*END*"), "*REMARK* changed\n"), 0,
       "is not the one the board was made from", true},
      {"a part the board does not hold keeps its line as read", mils,
       std::string(mils).insert(mils.find("*CONNECTION*"), "R9 RES 10 10 0 U N 0 0 0 0\n"), 0,
       "The board has no component R9: its part line is copied as read.", true},
      {"a BASIC file for a board read in thousandths", mils, readFile(kData + "basic.asc"), 1,
       "cannot be written back in them", false},
      {"a *SIGNAL* line where a section should begin", mils,
       std::string(mils).insert(mils.find("*END*"), "*MISC*\n*SIGNAL* X 1 0 0 0 0\n"), 1,
       "cannot be copied", false},
  };
  for (const auto &c : cases) {
    TempDir t;
    writeFile(t / "made.asc", c.boardSource);
    ASSERT_EQ(extract(t, t / "made.asc", "b.vek").exit, 0) << c.name;
    writeFile(t / "in.asc", c.source);
    Result r = back(t, "b.vek", "in.asc", "out.rou", false);
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << c.name << "\n" << r.err;
    EXPECT_EQ(std::filesystem::exists(t / "out.rou"), c.written) << c.name;
  }
}

TEST(Padsback, ThePartLineOfAMissingPartIsCopiedWhole) {
  const std::string mils = readFile(kData + "mils_short.asc");
  TempDir t;
  ASSERT_EQ(extract(t, kData + "mils_short.asc", "b.vek").exit, 0);
  const std::string extra = "R9       RES 10 10 0 U N 0 0 0 0";
  writeFile(t / "in.asc", std::string(mils).insert(mils.find("*CONNECTION*"), extra + "\n"));
  ASSERT_EQ(back(t, "b.vek", "in.asc", "out.rou").exit, 0);
  const auto parts = section(readFile(t / "out.rou"), "*PART*");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[3], extra);
}

TEST(Padsback, TheCopyIsNotWrittenOverItsSourceOrItsBoard) {
  TempDir t;
  writeFile(t / "in.asc", readFile(kData + "mils_short.asc"));
  ASSERT_EQ(extract(t, "in.asc", "b.vek").exit, 0);
  const std::string board = readFile(t / "b.vek");
  for (const char *output : {"in.asc", "b.vek"}) {
    Result r = back(t, "b.vek", "in.asc", output);
    EXPECT_EQ(r.exit, 1) << output << "\n" << r.err;
  }
  EXPECT_EQ(readFile(t / "in.asc"), readFile(kData + "mils_short.asc"));
  EXPECT_EQ(readFile(t / "b.vek"), board);
}

// A design in thousandths of count two-pin parts in a row, all on one net
// chained from part to part, with one route of corners corners.
std::string chainDesign(int count, int corners) {
  std::string text = "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 12\n"
                     "PADTOTRACK 10\nTRACKTOTRACK 8\n*MISC*\n" +
                     std::string(200, 'm') +
                     "\n*PARTDECAL*\n"
                     "VIA U 0 0 0 0 0 1 1 0\nT0 0\nPAD 0 1\n-2 40 R 20\n"
                     "VIAB U 0 0 0 0 0 1 1 0\nT0 0\nPAD 0 1\n-2 40 R 20\n"
                     "R0805 U 0 0 0 0 0 2 1 0\nT-40 0\nT40 0\nPAD 0 1\n-2 40 R 0\n"
                     "*PARTTYPE*\nRES R0805 I 0 0 0 0\n*PART*\n";
  for (int p = 1; p <= count; ++p)
    text += "R" + std::to_string(p) + " RES " + std::to_string(100 * p) + " 100 0 U N 0 0 0 0\n";
  text += "*ROUTE*\n*SIGNAL* CHAIN 10 0 0 8 0\n";
  for (int p = 1; p < count; ++p) {
    text += "R" + std::to_string(p) + ".2 R" + std::to_string(p + 1) + ".1\n";
    const int n = p == 1 ? corners : 2;
    for (int k = 0; k < n; ++k)
      text += std::to_string(100 * p + 40 + k) + " " + std::to_string(k % 2 ? 120 : 100) +
              (k == n - 1 ? " T 31 10\n" : " T 1 10\n");
  }
  return text + "*END*\n";
}

TEST(Padsback, EveryConnectionAndCornerAndWholeLineIsWritten) {
  // 3,200 parts on one net reach far past 3,000 pins; the first route has
  // 120 corners; *MISC* holds a line of 200 characters.
  TempDir t;
  writeFile(t / "chain.asc", chainDesign(3200, 120));
  ASSERT_EQ(extract(t, t / "chain.asc", "b.vek").exit, 0);
  Result r = back(t, "b.vek", "chain.asc", "out.rou");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string out = readFile(t / "out.rou");
  const auto routes = section(out, "*ROUTE*");
  int pairs = 0, corners = 0;
  for (const std::string &line : routes) {
    if (line.rfind("*SIGNAL*", 0) == 0) continue;
    if (line.find('.') != std::string::npos)
      ++pairs;
    else
      ++corners;
  }
  EXPECT_EQ(pairs, 3199);
  EXPECT_EQ(corners, 120 + 2 * 3198);
  EXPECT_TRUE(has(out, "\n" + std::string(200, 'm') + "\n"));
  EXPECT_FALSE(has(out, "connections lost"));
}

} // namespace
