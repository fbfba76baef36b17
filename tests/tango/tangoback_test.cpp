// tangoback end to end: Tango files extracted by tangoimp and copied back,
// unchanged and after the board changed, and the runs that must leave no
// copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using e2e::has;
using e2e::Result;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kData = std::string(KORVEL_TEST_DATA) + "/tango/";

// The extractor's map of tangoimp_test.cpp, and the back-annotator's map of
// the same layers.
const char *const kIni = "[TANGOXMAPPING]\n"
                         "TOP      = TOP ETCH\n"
                         "BOTTOM   = BOTTOM ETCH\n"
                         "POWER    = POWER\n"
                         "GROUND   = GND\n"
                         "TSILK    = SST\n"
                         "BSILK    = SSB\n"
                         "TSMASK   = SMT\n"
                         "BSMASK   = SMB\n"
                         "TASSY    = AST\n"
                         "BOARD    = TOP,BOTTOM\n"
                         "DRLDWG   = DRD\n"
                         "KEEPOUT  = TOP-BOTTOM\n"
                         "[TANGOBMAPPING]\n"
                         "TOP      = TOP\n"
                         "BOTTOM   = BOTTOM\n"
                         "POWER    = POWER\n"
                         "GROUND   = GND\n"
                         "TSILK    = SST\n"
                         "BSILK    = SSB\n"
                         "TSMASK   = SMT\n"
                         "BSMASK   = SMB\n"
                         "TASSY    = AST\n"
                         "BOARD    = TOP,BOTTOM\n"
                         "DRLDWG   = DRD\n";

void writeViaTemplate(const std::string &path) {
  static bool catalogue = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
  ASSERT_TRUE(catalogue);
  CreateDatabase(path.c_str());
  Db h;
  DbGet(&h);
  h.viaCount = 4;
  DbPut(&h);
  DbInit();
  ASSERT_EQ(DbSave(path.c_str(), 1), 1);
  kv::DbClose();
}

struct Folder : testutil::TempDir {
  Folder() {
    writeViaTemplate(*this / "vias.tpl");
    testutil::writeFile(*this / "korvel.ini", kIni);
  }
  Result extract(const std::string &input, const std::string &board = "a.vek") {
    return e2e::run(kBin + "/tangoimp", {"-b", input, board, "vias.tpl"}, path, e2e::baseEnv());
  }
  Result back(const std::string &source, const std::string &output = "out.rou",
              std::map<std::string, std::string> env = e2e::baseEnv()) {
    return e2e::run(kBin + "/tangoback", {"-b", "a.vek", source, output}, path, env);
  }
};

// The lines of a text without their line ends and trailing blanks.
std::vector<std::string> linesOf(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
      line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::vector<std::string> tokens(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

int countOf(const std::vector<std::string> &lines, const std::string &line) {
  int n = 0;
  for (const auto &l : lines)
    n += l == line ? 1 : 0;
  return n;
}

// The records the copy leaves to the board: vias, and free lines off the
// board outline.
bool fromBoard(const std::string &line) {
  const auto t = tokens(line);
  if (t.empty()) return false;
  if (t[0] == "VIA") return true;
  return (t[0] == "LINE" || t[0] == "TR") && t.size() >= 9 && t[8] == "0" && t[2] != "14";
}

// A NET record as the copy writes it: the plane word of the board, and in
// files that begin with VERSION, "1 0" after the two numbers.
std::string netAsWritten(const std::string &line, bool version) {
  auto t = tokens(line);
  std::string out = t[0] + " " + t[1] + " " + t[2] + " " + t[3] + " " + t[4] + " 1 ";
  out += version ? "0" : t[6];
  return out;
}

// A record as the copy writes it, unchanged: texts and lines under the
// keywords of the file's variant.
std::string asWritten(const std::string &line, bool version) {
  if (line.rfind("NET ", 0) == 0) return netAsWritten(line, version);
  const auto t = tokens(line);
  const char *keyword = nullptr;
  if (t[0] == "STR" || t[0] == "TEXT") keyword = version ? "STR" : "TEXT";
  if (t[0] == "LINE" || t[0] == "TR") keyword = version ? "TR" : "LINE";
  return keyword ? keyword + line.substr(t[0].size()) : line;
}

TEST(Tangoback, UnchangedBoardGivesTheSourceBack) {
  struct Case {
    const char *file;
    bool version;
  } cases[] = {{"comment_head.pcb", false}, {"version_head.pcb", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Folder t;
    ASSERT_EQ(t.extract(kData + c.file).exit, 0);
    Result r = t.back(kData + c.file);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_FALSE(has(r.err, "is not the one the board was made from")) << r.err;
    const auto source = linesOf(testutil::readFile(kData + c.file));
    const auto copy = linesOf(testutil::readFile(t / "out.rou"));
    // Every record of the file in its order, the unknown one left out; what
    // the board gives back follows.
    size_t at = 0;
    for (const std::string &line : source) {
      if (fromBoard(line) || line.rfind("WIDGET", 0) == 0) continue;
      const std::string want = asWritten(line, c.version);
      ASSERT_LT(at, copy.size()) << want;
      EXPECT_EQ(copy[at], want);
      ++at;
    }
    for (; at < copy.size(); ++at)
      EXPECT_TRUE(fromBoard(copy[at])) << copy[at];
  }
}

// What the board gives back of comment_head.pcb: its routes and vias, with
// their nets and type words; its silk line; and nothing more of its arcs.
TEST(Tangoback, RoutesViasAndOutlinesComeFromTheBoard) {
  Folder t;
  ASSERT_EQ(t.extract(kData + "comment_head.pcb").exit, 0);
  Result r = t.back(kData + "comment_head.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto copy = linesOf(testutil::readFile(t / "out.rou"));
  EXPECT_EQ(countOf(copy, "LINE 12 0 700 500 1200 500 3 0 0"), 1);
  // The free copper that touched SIG's via became SIG's; the stretch from
  // U1's pin 1 to that via is unrouted, on CONNS.
  EXPECT_EQ(countOf(copy, "LINE 10 0 1300 600 1200 500 3 0 0"), 1);
  EXPECT_EQ(countOf(copy, "LINE 10 15 500 500 1300 600 3 0 0"), 1);
  // The via keeps its net and says it is a plain one.
  EXPECT_EQ(countOf(copy, "VIA CR 50 20 NP 1300 600 3 0 0"), 1);
  // The free silk line comes back once, from its outline obstacle.
  EXPECT_EQ(countOf(copy, "LINE 10 8 50 50 250 50 0 0 0"), 1);
  // The free circle is its ARC record alone: no lines to or from its
  // centre.
  EXPECT_EQ(countOf(copy, "ARC 50 0 360 10 0 1700 1200 0 0 0"), 1);
  for (const auto &line : copy) {
    if (line.rfind("ARC", 0) != 0) {
      EXPECT_EQ(line.find(" 1700 1200"), std::string::npos) << line;
    }
  }
}

} // namespace
