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

namespace {

// Moves and turns component name of the board a.vek in folder t by (dx, dy)
// Tango units and rotation (sixtieths of a degree).
void placeComponent(Folder &t, const char *name, int32_t dx, int32_t dy, int16_t rotation,
                    bool mirrored = false) {
  const std::string board = t / "a.vek";
  ASSERT_EQ(DbLoad(board.c_str(), 1), 1);
  const int16_t comp = CompFind(name);
  ASSERT_GT(comp, 0) << name;
  Comp c;
  CompGet(comp, &c);
  c.x += dx * 60;
  c.y += dy * 60;
  c.rotation = rotation;
  if (mirrored) c.flags |= COMP_FLAG_MIRRORED;
  CompPut(comp, &c);
  ASSERT_EQ(DbSave(board.c_str(), 1), 1);
  closeAllBoards();
}

} // namespace

// A component placed anew carries its pads, texts, arcs, polygons and lines
// into the copy; the other component's records stay as they were.
TEST(Tangoback, PlacedComponentCarriesItsRecords) {
  struct Case {
    const char *name;
    int32_t dx, dy;
    int16_t rotation;
    std::vector<std::string> lines;
    bool mirrored = false;
    const char *comp = "U1";
  } cases[] = {
      {"moved by (100, -50)",
       100,
       -50,
       0,
       {"COMP \"U1\" \"7400\" \"x\" \"DIP\" \"y\" 600 450 500 350 900 650 1 0",
        "PAD RR 60 60 32 AL PT \"1\" 600 450 3 1 0", "PAD SQ 60 60 32 AL GT \"2\" 700 450 1 1 0",
        "PAD RR 60 60 32 AL XX \"\" 800 450 3 1 0", "LINE 8 8 550 400 850 400 0 1 0",
        "POLY 8 3 0 1 0\nPNT 550 600\nPNT 850 600\nPNT 700 670",
        "ARC 100 270 180 8 8 600 450 0 1 0",
        "TEXT \".REFDES\" 40 0 6 8 600 670 560 670 640 710 1 0",
        "TEXT \".type\" 40 4 6 8 600 330 560 330 640 370 1 0"}},
      {"turned by 90 degrees",
       0,
       0,
       5400,
       {"COMP \"U1\" \"7400\" \"x\" \"DIP\" \"y\" 500 500 300 400 600 800 1 0",
        "PAD RR 60 60 32 AL PT \"1\" 500 500 3 1 0", "PAD SQ 60 60 32 AL GT \"2\" 500 600 1 1 0",
        "PAD RR 60 60 32 AL XX \"\" 500 700 3 1 0", "LINE 8 8 550 450 550 750 0 1 0",
        "POLY 8 3 0 1 0\nPNT 350 450\nPNT 350 750\nPNT 280 600", "ARC 100 0 180 8 8 500 500 0 1 0",
        "TEXT \".REFDES\" 40 1 6 8 280 500 240 460 280 540 1 0"}},
      // Its silk goes to the bottom; its line is drawn mirrored about the
      // component's origin.
      {"mirrored",
       0,
       0,
       0,
       {"COMP \"U1\" \"7400\" \"x\" \"DIP\" \"y\" 500 500 400 400 800 700 1 0",
        "PAD RR 60 60 32 AL PT \"1\" 500 500 3 1 0", "LINE 8 9 550 450 250 450 0 1 0",
        "POLY 9 3 0 1 0\nPNT 450 650\nPNT 750 650\nPNT 600 720",
        "ARC 100 270 180 8 9 500 500 0 1 0",
        "TEXT \".REFDES\" 40 0 6 9 500 720 460 720 540 760 1 0",
        "TEXT \".type\" 40 0 6 9 500 380 460 380 540 420 1 0"},
       true},
      // The component the extractor made of a free pad: its PAD record has
      // no component number and is found by the pad's place.
      {"free pad moved",
       -100,
       100,
       0,
       {"PAD SQ 50 50 28 AL XX \"TP\" 900 1000 0 0 0", "PAD RR 50 50 28 AL GT \"\" 900 900 1 0 0"},
       false,
       "NONCOMP1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Folder t;
    ASSERT_EQ(t.extract(kData + "comment_head.pcb").exit, 0);
    placeComponent(t, c.comp, c.dx, c.dy, c.rotation, c.mirrored);
    Result r = t.back(kData + "comment_head.pcb");
    ASSERT_EQ(r.exit, 0) << r.err;
    std::string copy;
    for (const auto &line : linesOf(testutil::readFile(t / "out.rou")))
      copy += line + "\n";
    for (const auto &line : c.lines)
      EXPECT_TRUE(has(copy, line + "\n")) << line << "\n" << copy;
    // R1 stays.
    EXPECT_TRUE(
        has(copy, "COMP \"R1\" \"10K\" \"\" \"RES\" \"\" 1200 500 1100 450 1500 550 2 0\n"));
    EXPECT_TRUE(has(copy, "PAD RR 60 80 0 TL XX \"2\" 1400 500 2 2 0\n"));
    EXPECT_TRUE(has(copy, "TEXT \"R value\" 30 1 5 8 1300 560 1300 560 1330 600 2 0\n"));
  }
}

// Each polygon record of a component takes its own polygon, once; the
// polygon of a component the board lacks is copied as read; a long type
// text is kept whole.
TEST(Tangoback, PolygonsAndLongStrings) {
  Folder t;
  ASSERT_EQ(t.extract(kData + "polys.pcb").exit, 0);
  placeComponent(t, "U7", 10, 20, 0);
  Result r = t.back(kData + "polys.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string copy;
  for (const auto &line : linesOf(testutil::readFile(t / "out.rou")))
    copy += line + "\n";
  EXPECT_TRUE(has(copy, "COMP \"U7\" \"A-TYPE-TEXT-OF-MORE-THAN-THIRTY-TWO-CHARACTERS\" \"\" "
                        "\"SOIC\" \"\" 1010 1020 910 920 1110 1120 1 0\n"))
      << copy;
  EXPECT_TRUE(has(copy, "POLY 8 3 0 1 0\nPNT 910 920\nPNT 1010 920\nPNT 960 970\n"
                        "POLY 8 4 0 1 0\nPNT 1110 1120\nPNT 1210 1120\nPNT 1210 1220\n"
                        "PNT 1110 1220\n"
                        "POLY 8 3 0 2 0\nPNT 150 150\nPNT 250 150\nPNT 200 250\n"))
      << copy;
  EXPECT_EQ(linesOf(copy).size(), 18u) << copy;
}

// Runs that leave no copy: an output that is the source (by another
// spelling too), a file that is no Tango file, a run broken off with ESC.
TEST(Tangoback, RunsThatWriteNothing) {
  Folder t;
  ASSERT_EQ(t.extract(kData + "comment_head.pcb").exit, 0);
  const std::string source = testutil::readFile(kData + "comment_head.pcb");
  testutil::writeFile(t / "board.pcb", source);
  std::filesystem::create_symlink("board.pcb", t / "link.pcb");
  for (const char *output : {"board.pcb", "./board.pcb", "link.pcb"}) {
    Result r = t.back("board.pcb", output);
    EXPECT_EQ(r.exit, 1) << output << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "is an input of this run")) << r.err;
    EXPECT_EQ(testutil::readFile(t / "board.pcb"), source);
  }

  testutil::writeFile(t / "bad.pcb", "BOARD 0 0 10 10\nCOMP \"U1\"\n");
  Result bad = t.back("bad.pcb", "bad.rou");
  EXPECT_EQ(bad.exit, 1) << bad.err;
  EXPECT_TRUE(has(bad.err, "This is not a Tango PCB file")) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(t / "bad.rou"));

  auto env = e2e::baseEnv();
  env["KORVEL_INTERRUPT_AFTER"] = "3";
  Result esc = t.back("board.pcb", "esc.rou", env);
  EXPECT_EQ(esc.exit, 1) << esc.err;
  EXPECT_TRUE(has(esc.err, "The copy was broken off")) << esc.err;
  EXPECT_FALSE(std::filesystem::exists(t / "esc.rou"));

  // The same file read whole is copied.
  Result good = t.back("board.pcb", "good.rou");
  EXPECT_EQ(good.exit, 0) << good.err;
  EXPECT_TRUE(std::filesystem::exists(t / "good.rou"));
}

// A file changed after the board was made from it is still copied, with a
// warning. (The running checksum is led by the last characters of the file,
// so the edit is made there.)
TEST(Tangoback, ChangedSourceIsSaid) {
  Folder t;
  ASSERT_EQ(t.extract(kData + "comment_head.pcb").exit, 0);
  testutil::writeFile(t / "edited.pcb",
                      testutil::readFile(kData + "comment_head.pcb") + "; edited by hand\n");
  // Without switch b, so that the message box is shown.
  Result r =
      e2e::run(kBin + "/tangoback", {"a.vek", "edited.pcb", "out.rou"}, t.path, e2e::baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "is not the one the board was made from")) << r.err;
  EXPECT_TRUE(has(testutil::readFile(t / "out.rou"), "; edited by hand\n"));
}
