// cadstarimp and cadstarback end to end: CadStar files read into boards
// whose dumps are reviewed golden texts, the copy back that gives the file
// again where nothing was rewritten, and the ways a run fails: its message,
// its exit status, and no file left behind.
#include <gtest/gtest.h>

#include <filesystem>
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
const std::string kImp = kBin + "/cadstarimp";
const std::string kBack = kBin + "/cadstarback";
const std::string kTemplate = kBin + "/inch.tpl";
const std::string kData = KORVEL_TEST_DATA "/cadstar/";

std::string vekdump(const std::string &path) {
  Result r = run(kBin + "/vekdump", {path}, ".", baseEnv());
  EXPECT_EQ(r.exit, 0) << r.out << r.err;
  return r.out;
}

Result extract(const TempDir &t, const std::string &source, const std::string &board = "out.vek",
               std::map<std::string, std::string> env = baseEnv()) {
  return run(kImp, {"-b", source, board, kTemplate}, t.path, env);
}

Result back(const TempDir &t, const std::string &source, const std::string &output = "out.rou",
            std::map<std::string, std::string> env = baseEnv()) {
  return run(kBack, {"-b", "out.vek", source, output}, t.path, env);
}

// Without switch b: the message boxes show (the checksum's among them).
Result backShown(const TempDir &t, const std::string &source, const std::string &output) {
  return run(kBack, {"out.vek", source, output}, t.path, baseEnv());
}

std::string lf(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST(Cadstar, FilesBecomeTheirGoldenBoards) {
  struct Case {
    const char *name, *input, *golden;
  } cases[] = {
      {"version 12: part list, layer-pair vias, side and mirrored parts, every section",
       "blinker.cdi", "cadstar/blinker.dump"},
      {"version 11: no part list, no layer-pair padstacks, pad 0 is VIA0", "old11.cdi",
       "cadstar/old11.dump"},
  };
  for (const auto &c : cases) {
    TempDir t;
    Result r = extract(t, kData + c.input);
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "The board out.vek is saved.")) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "errors in the CadStar file")) << c.name << "\n" << r.err;
    golden::expectText(vekdump(t / "out.vek"), c.golden);
  }
}

// Extract, carry back unchanged: the copy is the source, byte for byte,
// and its checksum agrees with the board's.
TEST(Cadstar, UnchangedBoardGivesTheSourceBack) {
  for (const char *input : {"blinker.cdi", "old11.cdi", "older10.cdi"}) {
    TempDir t;
    ASSERT_EQ(extract(t, kData + input).exit, 0) << input;
    Result r = back(t, kData + input);
    ASSERT_EQ(r.exit, 0) << input << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "is not the one the board was made from")) << r.err;
    EXPECT_TRUE(has(r.err, "The CadStar file is written back.")) << r.err;
    EXPECT_EQ(readFile(t / "out.rou"), readFile(kData + input)) << input;
  }
}

// The checksum runs over the bytes a text-mode read gives: a carriage
// return before a line feed is unseen and Ctrl-Z ends the data.
TEST(Cadstar, ChecksumIsTheSameForCrLfAndLfFiles) {
  TempDir t;
  const std::string crlf = readFile(kData + "blinker.cdi");
  writeFile(t / "lf.cdi", lf(crlf) + "\x1a" + "bytes after the end\n");
  ASSERT_EQ(extract(t, kData + "blinker.cdi", "crlf.vek").exit, 0);
  ASSERT_EQ(extract(t, t / "lf.cdi", "out.vek").exit, 0);
  const std::string a = vekdump(t / "crlf.vek"), b = vekdump(t / "out.vek");
  const size_t at = a.find("text=\"CheckSum ");
  ASSERT_NE(at, std::string::npos);
  const std::string note = a.substr(at, a.find('\n', at) - at);
  EXPECT_TRUE(has(b, note)) << note;
  // The LF file carried back against a board of the CR LF one: no warning.
  Result r = backShown(t, t / "lf.cdi", "out.rou");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Processing completed")) << r.err;
  EXPECT_FALSE(has(r.err, "is not the one the board was made from")) << r.err;
  // A changed source is said.
  writeFile(t / "changed.cdi", lf(crlf) + "\n.REM CHANGED");
  r = backShown(t, t / "changed.cdi", "changed.rou");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "is not the one the board was made from")) << r.err;
}

TEST(Cadstar, BadRecordsAreReportedAndNothingIsMadeOfThem) {
  TempDir t;
  Result r = extract(t, kData + "faults.cdi");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "errors in the CadStar file: see Korvel.log")) << r.err;
  const std::string log = readFile(t / "korvel.log");
  for (const char *said :
       {"ASS - PAD", "ASS - TRA", "ASS - TEX", "ASS - LPR", "ASS - OUT",
        "OUT: the outline code must lie in 0 to 7", "CMP: the pad number has no PAD record",
        "COM: the mirror flag must be 0 or 1", "COM: the placement cannot be read",
        "Component U9 is not on the board: no connection made",
        "A pin of U1 names no pad of its footprint: no connection made",
        "CON: the track code must lie in 0 to 9", "ROU: the layer must lie in 1 to 32",
        "ROU: the layer pair must lie in 0 to 15",
        "ROU: the board has no via padstack for this layer pair",
        "ROU: the route matches no connection: it is dropped",
        "TEX: the text code must lie in 0 to 7", "TEX: the layer must lie in 0 to 32",
        "COP: the layer must lie in 0 to 32"})
    EXPECT_TRUE(has(log, said)) << said << "\n" << log;
  const std::string dump = vekdump(t / "out.vek");
  // U1 and U3 only; one connection, U1 pin 2 to U3 pin 2, which the
  // route that follows the dropped corner takes.
  EXPECT_TRUE(has(dump, "compCount=2 ")) << dump;
  EXPECT_TRUE(has(dump, "connCount=1 ")) << dump;
  EXPECT_TRUE(has(dump, "compA=1 compB=2 pinA=2 pinB=2 net=1 flags=0 reserved32=0 corners=2"))
      << dump;
  // The text of code 8 is made with the size of code 1; none for layer 40.
  EXPECT_TRUE(has(dump, "string=\"T1\"")) << dump;
  EXPECT_FALSE(has(dump, "string=\"T2\"")) << dump;
}

// A route of more corners than a connection holds keeps 1000, the last one
// where the route ends.
TEST(Cadstar, LongRouteIsCutToTheRecordAndStillEnds) {
  TempDir t;
  std::string text =
      ".CSP 12 LONG\n.PCB\n.ASS\nPAD 1 - 0.05 1 0.03\nTRA 0 - 0.01\n.CMP\nL1 1\n0 0 0 0\n"
      ".PAD\n0 0 1\n.COM\nA1 L 1 0 0 0.000 0.000 0 0\nB1 L 1 0 0 2.000 0.000 0 0\n"
      ".CON\n.COD 0\nA1 1 B1 1\n.ROU\n.COD 0\n0.000 0.000 L 1\n";
  for (int k = 1; k < 1500; ++k)
    text += "0.001 " + std::to_string(k % 2) + ".000 L 1\n";
  text += "2.000 0.000\n.BOA\n/0 0\n";
  for (int k = 1; k < 1100; ++k)
    text += "0.00" + std::to_string(k % 2) + " 1.000\n";
  writeFile(t / "long.cdi", text);
  Result r = extract(t, t / "long.cdi");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(readFile(t / "korvel.log"), "a route holds at most 1000 corners"));
  const std::string dump = vekdump(t / "out.vek");
  EXPECT_TRUE(has(dump, "corners=1000 ")) << dump.substr(0, 2000);
  // The last corner lies 2 inches right of the first, at B1's pin.
  auto field = [&](const std::string &key) {
    const size_t at = dump.find(key);
    return at == std::string::npos ? -1L : std::atol(dump.c_str() + at + key.size());
  };
  EXPECT_EQ(field("corner[999]={x=") - field("corner[0]={x="), 120000L);
  EXPECT_EQ(field("corner[999]={x=" + std::to_string(field("corner[999]={x=")) + " y="),
            field("corner[0]={x=" + std::to_string(field("corner[0]={x=")) + " y="));
  // An outline of more corners than an obstacle holds is said and left out.
  EXPECT_TRUE(has(readFile(t / "korvel.log"), "More than 1000 corners: the shape is dropped"));
  EXPECT_FALSE(has(dump, "corners=1100 "));
  // Said once for the route, not once per corner past the limit.
  const std::string log = readFile(t / "korvel.log");
  EXPECT_EQ(log.find("at most 1000 corners"), log.rfind("at most 1000 corners"));
}

TEST(Cadstar, FailedRunsSayWhyAndLeaveNoFile) {
  struct Case {
    const char *name;
    std::map<std::string, std::string> env;
    bool backAnnotate;
    std::string said;
    std::string source = ""; // else blinker.cdi
  } cases[] = {
      {"an interrupted extraction saves no board",
       {{"KORVEL_INTERRUPT_AFTER", "3"}},
       false,
       "The reading was interrupted: no board was saved."},
      {"an interrupted copy writes no output",
       {{"KORVEL_INTERRUPT_AFTER", "2"}},
       true,
       "The copy was interrupted: no output was written."},
      {"a file without a board section makes no board",
       {},
       false,
       "holds no .PCB section: no board was saved.",
       ".CSP 12\nno design\n"},
      {"nor a copy",
       {},
       true,
       "holds no .PCB section: no output was written.",
       ".CSP 12\nno design\n"},
      {"an empty file neither", {}, true, "holds no .PCB section: no output was written.", "\n"},
  };
  for (auto &c : cases) {
    TempDir t;
    auto env = baseEnv();
    if (c.backAnnotate) {
      ASSERT_EQ(extract(t, kData + "blinker.cdi").exit, 0);
    }
    env.insert(c.env.begin(), c.env.end());
    std::string source = kData + "blinker.cdi";
    if (!c.source.empty()) writeFile(source = t / "in.cdi", c.source);
    Result r =
        c.backAnnotate ? back(t, source, "out.rou", env) : extract(t, source, "out.vek", env);
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.said)) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(t / (c.backAnnotate ? "out.rou" : "out.vek"))) << c.name;
  }
  // A missing source: no board either.
  TempDir t;
  Result r = extract(t, t / "none.cdi");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(has(r.err, "cannot be opened")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(t / "out.vek"));
}

// In debug mode the run still finds its template and saves the board.
TEST(Cadstar, DebugModeRunsToTheEnd) {
  TempDir t;
  auto env = baseEnv();
  env["VEKDEBUG"] = "1";
  Result r = extract(t, kData + "blinker.cdi", "out.vek", env);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(t / "out.vek"));
}

TEST(Cadstar, OutputThatNamesAnInputIsRefused) {
  TempDir t;
  writeFile(t / "src.cdi", readFile(kData + "blinker.cdi"));
  ASSERT_EQ(extract(t, t / "src.cdi").exit, 0);
  const std::string board = readFile(t / "out.vek");
  for (const char *output : {"src.cdi", "./src.cdi", "out.vek"}) {
    Result r = back(t, t / "src.cdi", output);
    EXPECT_EQ(r.exit, 1) << output << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "is an input of this run: nothing was written")) << output;
  }
  EXPECT_EQ(readFile(t / "src.cdi"), readFile(kData + "blinker.cdi"));
  EXPECT_EQ(readFile(t / "out.vek"), board);
}

// The sections the copy keeps reach it whole: a long line is not cut, and
// a section after a dropped one is not lost with it.
TEST(Cadstar, CopiedSectionsKeepTheirLinesAndFollowDroppedOnes) {
  TempDir t;
  const std::string longLine = "NOTE " + std::string(150, 'X');
  const std::string text = ".CSP 12 COPY\r\n.PCB\r\n\r\n.ASS\r\nTRA 0 - 0.01\r\n" + longLine +
                           "\r\n\r\n.COM\r\n\r\n.OFF\r\nKEPT 1\r\n\r\n.ROU\r\n.COD 0\r\n"
                           "\r\n.IDX\r\nKEPT 2\r\n\r\n.EOD\r\n";
  writeFile(t / "copy.cdi", text);
  ASSERT_EQ(extract(t, t / "copy.cdi").exit, 0);
  Result r = back(t, t / "copy.cdi");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string out = readFile(t / "out.rou");
  EXPECT_TRUE(has(out, longLine + "\r\n")) << out;
  EXPECT_TRUE(has(out, "\r\n.OFF\r\nKEPT 1\r\n")) << out;
  EXPECT_TRUE(has(out, "\r\n.IDX\r\nKEPT 2\r\n")) << out;
  EXPECT_FALSE(has(out, ".ROU\r\n.COD 0")) << out;
}

// The template's components go; its nets and footprints stay.
TEST(Cadstar, TemplateComponentsAreDeleted) {
  TempDir t;
  ASSERT_EQ(extract(t, kData + "blinker.cdi", "blinker.vek").exit, 0);
  Result r = run(kImp, {"-b", kData + "old11.cdi", "out.vek", "blinker.vek"}, t.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string dump = vekdump(t / "out.vek");
  EXPECT_TRUE(has(dump, "compCount=2 ")) << dump.substr(0, 1500);
  EXPECT_TRUE(has(dump, "\ncomp 1: name=\"C1\"")) << dump;
  EXPECT_TRUE(has(dump, "\ncomp 2: name=\"C2\"")) << dump;
  EXPECT_TRUE(has(dump, "name=\"GND\"")) << dump;
  EXPECT_TRUE(has(dump, "name=\"L 2-M\"")) << dump;
}

TEST(Cadstar, UnknownSectionsAreWarnedAboutAndSkipped) {
  TempDir t;
  writeFile(t / "s.cdi", ".CSP 12 S\n.PCB\n.REM DEBUGCOM\nignored\n.XYZ\nskipped\n.PCB\n"
                         "skipped too\n.TEX\n.COD 0\nKEPT\n1 0 0 0 0.1 0.1\n");
  Result r = extract(t, t / "s.cdi");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string log = readFile(t / "korvel.log");
  EXPECT_TRUE(has(log, "This section is not known; it is skipped (line 5).")) << log;
  EXPECT_EQ(log.find("not known"), log.rfind("not known")) << log;
  const std::string dump = vekdump(t / "out.vek");
  EXPECT_TRUE(has(dump, "string=\"KEPT\"")) << dump;
}

// The back-annotator's layer map names one board layer per CadStar layer,
// numbered 1 to 32; anything else ends the run before an output is made.
TEST(Cadstar, BadBackLayerMapIsFatal) {
  struct Case {
    const char *name, *line, *said;
  } cases[] = {
      {"two board layers", "LAYER 1 = TOP BOTTOM", "more than one board layer"},
      {"a layer past 32", "LAYER 40 = TOP", "the layers end at 32"},
  };
  for (const auto &c : cases) {
    TempDir t;
    ASSERT_EQ(extract(t, kData + "blinker.cdi").exit, 0);
    writeFile(t / "korvel.ini", std::string("[CADSTARBMAPPING]\n") + c.line + "\n");
    Result r = back(t, kData + "blinker.cdi");
    EXPECT_EQ(r.exit, 6) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.said)) << c.name << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out.rou")) << c.name;
  }
}

// Lines before the board section other than the version and the part list
// are not copied.
TEST(Cadstar, OnlyVersionAndPartListPrecedeTheBoardSection) {
  TempDir t;
  writeFile(t / "p.cdi", "HEADER TEXT\n.CSP 12 P\n.XYZ\n.PCB\n");
  ASSERT_EQ(extract(t, t / "p.cdi").exit, 0);
  Result r = back(t, t / "p.cdi");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(readFile(t / "out.rou"), ".CSP 12 P\r\n.PCB\r\n");
}

} // namespace
