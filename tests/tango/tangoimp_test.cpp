// tangoimp end to end: Tango files of both header variants read into boards
// whose dumps are compared with reviewed golden texts, the details those
// boards must show, and the inputs a run refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "frame/status.h"
#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"
#include "translators/tango/tango_run.h"
#include "translators/tango/tango_state.h"

namespace {

using e2e::has;
using e2e::Result;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kData = std::string(KORVEL_TEST_DATA) + "/tango/";

// The layer map of the runs: two layers for the outline and the keep-outs,
// so that every record drawn on several layers shows it in a small dump.
const char *const kIni = "[TANGOXMAPPING]\n"
                         "TOP      = TOP ETCH\n"
                         "BOTTOM   = BOTTOM ETCH\n"
                         "POWER    = POWER\n"
                         "GROUND   = GND\n"
                         "TSILK    = SST\n"
                         "TSMASK   = SMT\n"
                         "BSMASK   = SMB\n"
                         "TASSY    = AST\n"
                         "BOARD    = TOP,BOTTOM\n"
                         "DRLDWG   = DRD\n"
                         "KEEPOUT  = TOP-BOTTOM\n"
                         "mid_9    = IN9\n";

// A template whose first four padstacks are vias.
void writeViaTemplate(const std::string &path, int16_t vias) {
  static bool catalogue = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
  ASSERT_TRUE(catalogue);
  CreateDatabase(path.c_str());
  Db h;
  DbGet(&h);
  h.viaCount = vias;
  DbPut(&h);
  DbInit();
  ASSERT_EQ(DbSave(path.c_str(), 1), 1);
  kv::DbClose();
}

struct Folder : testutil::TempDir {
  Folder() {
    writeViaTemplate(*this / "vias.tpl", 4);
    writeViaTemplate(*this / "onevia.tpl", 1);
    testutil::writeFile(*this / "korvel.ini", kIni);
  }
  Result extract(const std::string &input, const char *templ = "vias.tpl") {
    return e2e::run(kBin + "/tangoimp", {"-b", input, "out.vek", templ}, path, e2e::baseEnv());
  }
  std::string dump() {
    Result r = e2e::run(kBin + "/vekdump", {*this / "out.vek"}, path, e2e::baseEnv());
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.out;
  }
};

std::vector<std::string> linesOf(const std::string &text, const std::string &prefix) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

std::string lineOf(const std::string &text, const std::string &prefix) {
  const auto lines = linesOf(text, prefix);
  return lines.empty() ? "" : lines[0];
}

int countLines(const std::string &text, const std::string &prefix,
               std::initializer_list<const char *> parts = {}) {
  int n = 0;
  for (const std::string &line : linesOf(text, prefix)) {
    bool all = true;
    for (const char *p : parts)
      all = all && line.find(p) != std::string::npos;
    n += all ? 1 : 0;
  }
  return n;
}

// The line checksum of a whole file, summed as the back-annotator will sum
// it again: each line without the bytes of value 32 or less (as signed
// bytes) at its ends.
int16_t fileChecksum(const std::string &text) {
  uint16_t cs = 1;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    auto low = [](char c) { return int8_t(c) <= 32; };
    size_t b = 0, e = line.size();
    while (e > 0 && low(line[e - 1]))
      --e;
    while (b < e && low(line[b]))
      ++b;
    for (size_t i = b; i < e; ++i)
      cs = uint16_t((cs & 0x13) + int8_t(line[i]));
  }
  return int16_t(cs);
}

TEST(Tangoimp, FilesBecomeTheirGoldenBoards) {
  struct Case {
    const char *file, *golden;
  } cases[] = {
      {"comment_head.pcb", "tango/comment_head.dump"},
      {"version_head.pcb", "tango/version_head.dump"},
  };
  for (const auto &c : cases) {
    Folder t;
    Result r = t.extract(kData + c.file);
    ASSERT_EQ(r.exit, 0) << c.file << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "Tango extraction finished.")) << r.err;
    golden::expectText(t.dump(), c.golden);
  }
}

// The board of a file that begins with a comment: its plane nets by their
// words, the pads of components, free pads, and what belongs to each
// component.
TEST(Tangoimp, CommentVariantBoard) {
  Folder t;
  Result r = t.extract(kData + "comment_head.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  // Nets: a plane word disables the net and is kept in a note; NP does
  // neither; a NET of number 0 makes no net.
  EXPECT_EQ(countLines(d, "net "), 3) << d;
  EXPECT_NE(lineOf(d, "net 1: name=\"GND\"").find(" flags=15 "), std::string::npos) << d;
  EXPECT_NE(lineOf(d, "net 3: name=\"SIG\"").find(" flags=0 "), std::string::npos) << d;
  EXPECT_TRUE(has(d, "note 1: text=\"1 GD\"")) << d;
  EXPECT_TRUE(has(d, "note 2: text=\"2 PD\"")) << d;
  EXPECT_EQ(countLines(d, "note "), 3) << d;
  const std::string file = testutil::readFile(kData + "comment_head.pcb");
  EXPECT_TRUE(has(d, "text=\"CheckSum " + std::to_string(fileChecksum(file)) + "\"")) << d;

  // An unnamed pad is named by its number; pads of equal shape share a
  // padstack; the thermal pad of a PT pad lies on POWER (board layer 4),
  // GND (3) keeps the clearance of hole + 15.
  const std::string dip = lineOf(d, "sym 1: name=\"DIP-1\"");
  EXPECT_NE(dip.find("pad[3]={name=\"P 3\" x=12000 y=0 "), std::string::npos) << dip;
  const std::string res = lineOf(d, "sym 2: name=\"RES-2\"");
  EXPECT_NE(res.find("thru=8 rules=0 options=0} pad[2]={name=\"2\" x=12000 y=0 thru=8 "),
            std::string::npos)
      << res;
  const std::string pt = lineOf(d, "thru 5: ");
  EXPECT_NE(pt.find("pad[3]={extent=[1860,1860,1860,1860] reserved16=0 shape=1 "),
            std::string::npos)
      << pt;
  EXPECT_NE(pt.find("pad[4]={extent=[1860,1860,1860,1860] reserved16=0 shape=6 "),
            std::string::npos)
      << pt;
  // A surface pad: its mask opening 5 larger on SMT (17), the paste pad on
  // SPT (19), nothing on the drill or plane layers.
  const std::string smd = lineOf(d, "thru 8: ");
  EXPECT_NE(smd.find("pad[17]={extent=[2100,2700,2100,2700] reserved16=0 shape=3 "),
            std::string::npos)
      << smd;
  EXPECT_NE(smd.find("pad[19]={extent=[1800,2400,1800,2400] reserved16=0 shape=3 "),
            std::string::npos)
      << smd;
  EXPECT_EQ(smd.find("pad[3]="), std::string::npos) << smd;
  EXPECT_EQ(smd.find("pad[25]="), std::string::npos) << smd;

  // The GT free pad is a via, the other free pad the component NONCOMP1;
  // the component without pads is left out.
  EXPECT_EQ(countLines(d, "comp "), 3);
  EXPECT_EQ(countLines(d, "comp ", {"name=\"NONCOMP1\""}), 1);
  EXPECT_EQ(countLines(d, "comp ", {"name=\"J1\""}), 0);
  EXPECT_TRUE(has(r.err, "WARNING comp 3 ignored - NO PADS")) << r.err;
  // Vias take the template's via padstacks: padstack 1 for the first plain
  // via, the next ones named by their kind.
  EXPECT_EQ(countLines(d, "thru 1: ", {"name=\"VIA-1\""}), 1) << d;
  EXPECT_EQ(countLines(d, "thru 2: ", {"name=\"GT-2\""}), 1) << d;

  // The outline on both layers BOARD maps to; the arc of the component
  // from 270 to 90 degrees, relative to it; the mirrored free text turned
  // by 180 degrees; the polygon of component 1 relative to it.
  EXPECT_EQ(countLines(d, "obs ", {" type=0 ", " owner=0 ", " corners=5 "}), 2) << d;
  EXPECT_EQ(countLines(d, "obs ",
                       {" type=7 ", " flags=2 ", " owner=1 ", "corner[0]={x=0 y=-6000 ",
                        "corner[2]={x=0 y=6000 "}),
            1)
      << d;
  EXPECT_EQ(countLines(d, "obs ", {" type=7 ", " owner=-2 ", " corners=3 ", "{x=-3000 y=9000 "}), 1)
      << d;
  EXPECT_EQ(countLines(d, "text ", {"rotation=10800 ", " type=0 flags=1 ", "\"FREE TEXT\""}), 1)
      << d;
  EXPECT_EQ(countLines(d, "text ", {" owner=-2 ", " type=1 "}), 1) << d;
  EXPECT_EQ(countLines(d, "text ", {" owner=-3 ", " type=5 ", "rotation=5400 "}), 1) << d;
  // The net line and the via on net 3 are joined into its connections.
  EXPECT_EQ(countLines(d, "conn ", {" net=3 "}), 2) << d;
}

// The board of a file that begins with VERSION: PAD records before their
// COMP record, plane nets by the NETFILE numbers, a polygon whose corners end
// early and the lines the run reports.
TEST(Tangoimp, VersionVariantBoard) {
  Folder t;
  Result r = t.extract(kData + "version_head.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  const std::string cap = lineOf(d, "comp 1: ");
  EXPECT_NE(cap.find("name=\"C4\""), std::string::npos) << d;
  EXPECT_EQ(countLines(d, "sym ", {"name=\"CAP-4\"", " pads=3 "}), 1) << d;
  EXPECT_EQ(countLines(d, "comp "), 1) << "the COMP of a negative number is ignored";
  // The pads read before their COMP record still reach their nets: pad B
  // and the BOTTOM line of net 7 make its connection.
  EXPECT_EQ(countLines(d, "conn ", {" net=3 ", " compA=1 "}), 1) << d;
  // The via of an unknown net takes no via padstack.
  EXPECT_EQ(countLines(d, "thru ", {"name=\"VIA-"}), 0) << d;
  EXPECT_EQ(countLines(d, "net ", {"name=\"PWR\"", " flags=15 "}), 1) << d;
  EXPECT_EQ(countLines(d, "net ", {"name=\"GROUND\"", " flags=15 "}), 1) << d;
  EXPECT_EQ(countLines(d, "net ", {"name=\"DATA\"", " flags=0 "}), 1) << d;
  // No plane notes in this variant: the checksum's alone.
  EXPECT_EQ(countLines(d, "note "), 1) << d;
  // BOARD (0, 0) to (10, 5) on two layers.
  EXPECT_EQ(countLines(d, "obs ", {" type=0 ", " corners=5 ", "{x=2622600 y=2622300 "}), 2) << d;
  // Three PNT lines of four: the corners read, none at the origin; the
  // LINE after them is read as a record of its own.
  // (The board closes a keep-out with a corner back at its first.)
  EXPECT_EQ(countLines(d, "obs ",
                       {" type=1 ", " corners=4 ", "corner[0]={x=2658000 y=2658000 ",
                        "corner[2]={x=2664000 y=2664000 ", "corner[3]={x=2658000 y=2658000 "}),
            2)
      << d;
  EXPECT_TRUE(has(r.err, "The polygon declares 4 corners but gives 3")) << r.err;
  EXPECT_TRUE(has(r.err, "Line #21 --> LINE 10 9 600 600 700 700 0 0 0")) << r.err;
  // The layer map's key is upper-cased and is no Tango layer: reported
  // with the file's first line.
  EXPECT_TRUE(has(r.err, "The Tango layer MID_9 of the layer map is not known.\nLine #1 --> "
                         "VERSION 1.0"))
      << r.err;
  const std::string file = testutil::readFile(kData + "version_head.pcb");
  EXPECT_TRUE(has(d, "note 1: text=\"CheckSum " + std::to_string(fileChecksum(file)) + "\"")) << d;
  for (const char *said : {"Unknown record keyword.", "Line #23 --> WIDGET 1 2 3",
                           "This line names a net number that no NET record gave",
                           "This via names a net number that no NET record gave",
                           "Some lines were reported: see KORVEL.LOG."})
    EXPECT_TRUE(has(r.err, said)) << said << "\n" << r.err;
}

TEST(Tangoimp, RunsThatSaveNothing) {
  struct Case {
    const char *name;
    std::string content; // empty: the file does not exist
    const char *said;
  } cases[] = {
      {"a file that cannot be opened", "", "cannot be opened"},
      {"another first token", "PCB FILE 4\nCOMP\n", "This is not a Tango PCB file"},
      {"an empty first line", "\n\nVERSION\n", "This is not a Tango PCB file"},
      {"a keyword in lower case", "version 1\n", "This is not a Tango PCB file"},
  };
  for (const auto &c : cases) {
    Folder t;
    const std::string in = t / "in.pcb";
    if (!c.content.empty()) testutil::writeFile(in, c.content);
    Result r = t.extract(in);
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.said)) << c.name << "\n" << r.err;
    EXPECT_FALSE(testutil::fileExists(t / "out.vek")) << c.name;
  }
}

// Counts a fixed table would not hold: 300 components over several runs of
// COMP lines, 12000 nets, a polygon longer than an obstacle holds, and
// component numbers far above the count.
TEST(Tangoimp, LargeCountsFitTheTables) {
  Folder t;
  std::string f = "VERSION 1\n";
  for (int i = 1; i <= 300; ++i) {
    const int n = i * 1000;
    const std::string x = std::to_string(i * 100);
    f += "PAD RR 50 50 20 AL XX \"1\" " + x + " 0 " + std::to_string(i) + " " + std::to_string(n) +
         " 0\n";
    f += "COMP \"U" + std::to_string(i) + "\" \"T\" \"\" \"B\" \"\" " + x + " 0 0 0 0 0 " +
         std::to_string(n) + " 0\n";
  }
  for (int i = 1; i <= 12000; ++i)
    f += "NET \"N" + std::to_string(i) + "\" " + std::to_string(i) + " 0 0\n";
  f += "POLY 17 1200 0 0 0\n";
  for (int i = 0; i < 1200; ++i)
    f += "PNT " + std::to_string(i) + " " + std::to_string(i % 2) + "\n";
  testutil::writeFile(t / "big.pcb", f);
  Result r = t.extract(t / "big.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  EXPECT_EQ(countLines(d, "comp "), 300);
  EXPECT_EQ(countLines(d, "net "), 12000);
  EXPECT_EQ(countLines(d, "comp ", {"name=\"U300\""}), 1);
  EXPECT_TRUE(has(r.err, "A polygon of more than 999 corners")) << r.err;
  EXPECT_EQ(countLines(d, "obs ", {" type=1 ", " corners=1000 "}), 2)
      << "999 and the closing one, per layer";
}

// Values far beyond any board: a component on one side and its pad's size
// on the other used to leave the board too wide to be brought into range,
// a fatal error with no board. They are cut to what the board holds, said
// per line.
TEST(Tangoimp, ValuesBeyondTheBoardAreCut) {
  Folder t;
  testutil::writeFile(t / "far.pcb",
                      "VERSION 1.0\n"
                      "PAD RR 99999999999 99999999999 30 AL XX \"A\" 300 300 5 4 0\n"
                      "COMP \"C4\" \"100N\" \"\" \"CAP\" \"\" 99999999999 -99999999999 250 250 "
                      "550 350 4 0\n"
                      "BOARD 0 0 10 5\n");
  Result r = t.extract(t / "far.pcb");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "A value too large for the board: it is cut to the largest the board "
                         "holds.\nLine #3 --> COMP"))
      << r.err;
  EXPECT_EQ(countLines(t.dump(), "comp ", {"name=\"C4\""}), 1);
}

std::string g_vanishing;

// A file read once is gone when the second pass opens it again: the run
// stops, says why, and writes no board.
TEST(Tangoimp, ASecondPassThatCannotOpenTheFileSavesNothing) {
  Folder t;
  const std::string in = t / "in.pcb";
  testutil::writeFile(in, testutil::readFile(kData + "comment_head.pcb"));
  g_vanishing = in;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(t.path);
  tango::SetBetweenPasses([] { std::filesystem::remove(g_vanishing); });
  ParseArgs(("-b " + in + " out.vek vias.tpl").c_str());
  frame::ResetStatus();
  const int saved = tango::RunTangoImport();
  tango::SetBetweenPasses(nullptr);
  tango::ResetState();
  ParseClose();
  while (kv::CurrentDb())
    kv::DbClose();
  kv::LogFlush(); // the run's lines belong to the log of its folder
  std::filesystem::current_path(cwd);
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(testutil::fileExists(t / "out.vek"));
  EXPECT_TRUE(has(testutil::readFile(t / "korvel.log"), "cannot be opened again"));
}

} // namespace
