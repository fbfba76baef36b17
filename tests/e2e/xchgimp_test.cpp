// xchgimp end to end: VKX files read into boards whose dumps are compared
// with reviewed golden texts, and the ways a run fails: its message, its
// exit status, and no board left behind.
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
using testutil::TempDir;

// Feeds VKX text to the reader program in a temporary folder and judges the run from outside: by
// exit status, by the messages on standard error, and by what vekdump prints of the saved board.
// Inputs are either sample files or short texts built from a table row. Warnings and failures are
// kept apart: a run that skips a record still exits with 0 and saves, while a failed one must give
// its message and leave no out.vek.
const std::string kBin = KORVEL_BIN_DIR;
// Built from kBin, so it must stay below it: constants of one source file are initialised in the
// order they are written.
const std::string kXchgimp = kBin + "/xchgimp";

// The dumper runs in the test's own current folder, not in the run folder, so callers pass the
// path joined to their folder. The status is checked with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::string vekdump(const std::string &path) {
  Result r = run(kBin + "/vekdump", {path}, ".", baseEnv());
  EXPECT_EQ(r.exit, 0) << r.out << r.err;
  return r.out;
}

// A run folder with the strategy file that a run without a template must
// find.
struct RunFolder : TempDir {
  // The base class has made the folder by the time this body runs. An empty file is enough: the
  // runs below succeed with it.
  RunFolder() { testutil::writeFile(*this / "std.sf", ""); }
};

TEST(Xchgimp, FilesBecomeTheirGoldenBoards) {
  struct Case {
    const char *name;
    std::string input, golden;
  } cases[] = {
      {"every record kind, names and numbers, doubled quotes, comments, unknown words",
       KORVEL_SOURCE_DIR "/data/blinker.vkx", "vkx/blinker.dump"},
      {"no Header and no counts in the prefix: the default counts stay",
       KORVEL_TEST_DATA "/vkx/reader_noheader.vkx", "vkx/reader_noheader.dump"},
      {"connection ends by place: one-ended ones kept, endless ones dropped",
       KORVEL_TEST_DATA "/vkx/reader_ends.vkx", "vkx/reader_ends.dump"},
      {"records the stores would refuse are left out", KORVEL_TEST_DATA "/vkx/reader_refused.vkx",
       "vkx/reader_refused.dump"},
  };
  for (const auto &c : cases) {
    RunFolder t;
    Result r = run(kXchgimp, {"-b", c.input, "out.vek"}, t.path, baseEnv());
    // ASSERT leaves the whole test, so after a failed run the later files are not tried; without a
    // board there would be nothing to dump.
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "The board is saved.")) << c.name << "\n" << r.err;
    golden::expectText(vekdump(t / "out.vek"), c.golden);
  }
}

TEST(Xchgimp, RefusedRecordsAreEachWarnedAbout) {
  RunFolder t;
  Result r = run(kXchgimp, {"-b", KORVEL_TEST_DATA "/vkx/reader_refused.vkx", "out.vek"}, t.path,
                 baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  // The thermal pad, the pin map of a positive id, the D-code 5, the marker
  // without a kind, the text of aspect 0, the obstacle without corners.
  const std::string refused =
      "Warning: This value breaks the board's rules; the record is skipped.";
  int count = 0;
  // Each search starts one character past the last match, which moves on without counting a match
  // twice; the loop ends when find gives npos.
  for (size_t at = r.err.find(refused); at != std::string::npos; at = r.err.find(refused, at + 1))
    ++count;
  // One warning for each of the six records listed above. The warnings checked below have other
  // texts and do not add to this count.
  EXPECT_EQ(count, 6) << r.err;
  EXPECT_TRUE(has(r.err, "Warning: The value must lie in 1 to 32.")) << r.err;
  EXPECT_TRUE(has(r.err, "Warning: No layer of this name is on the board.")) << r.err;
  // The warning takes two lines: the second, indented by two spaces, names the element being read
  // and the word near which it happened.
  EXPECT_TRUE(has(r.err, "Warning: This element is not expected here; it is skipped.\n  In ATTR "
                         "near BOGUS"))
      << r.err;
}

// One record or a few, read into a new board of two layers: what the dump
// then holds, and the warning the reading gave ("" none looked for).
TEST(Xchgimp, RecordsReadAsTheirRulesSay) {
  // Longer than the 100 characters kept. The row using it looks for 100 letters followed by the
  // closing quote and rules out 101, so a cut one place off in either direction fails.
  const std::string text150(150, 'T');
  struct Case {
    const char *name;
    // prefix goes between VKX and Begin, body between Begin and End. The prefix sets what the body
    // may refer to: with (V 1), a route through via 7 is left out while one through via 1 stays,
    // hence connCount=1.
    std::string prefix, body;
    // Plain substrings of the dump, so values are given as stored. A rotation of 90 degrees shows
    // as 5400, which is 90 * 60. Layer 18 switched off clears bit 16: 4294967295 - 65536 =
    // 4294901759. Where a longer number could also match, the part ends in a space, as in
    // "mirror=2 ".
    std::vector<std::string> dumpHas, dumpLacks;
    std::string warning;
  } cases[] = {
      {"an old file's rotation is in degrees",
       "(Version 3299) (L 2) (V 1)",
       "(SYM (N \"F\") (P \"1\" 0 0 1)) (COMP (N \"U1\") (0 0) (Sym 1) (R 90))",
       {"rotation=5400"},
       {},
       ""},
      {"unnumbered layers fill the slots in order; one past the count is skipped",
       "(Version 5004) (L 2) (V 1)",
       "(L (N \"G\")) (L (N \"A\")) (L (N \"B\")) (L (N \"C\"))",
       {"lev 0: name=\"G\"", "lev 1: name=\"A\"", "lev 2: name=\"B\""},
       {"name=\"C\""},
       "More layer records than layers"},
      {"an old file's layer without flags is an etch layer",
       "(Version 4601) (L 2) (V 1)",
       "(L 2 (N \"B\"))",
       {"lev 2: name=\"B\" nickname=\"\" libName=\"\""},
       {},
       ""},
      {"TestPt Off keeps the other flags; L 18 Off clears bit 16",
       "(L 2) (V 1)",
       "(Net (N \"A\") (Temp) (TestPt Off) (L 18 Off))",
       {"layerMask=4294901759", "flags=256"},
       {},
       ""},
      {"an obstacle without a layer has no net",
       "(L 2) (V 1)",
       "(Obs (N \"O\") (KeepOut) (0 0) (10 10))",
       {"layer=0", "net=-32767"},
       {},
       ""},
      {"a text string is cut to 100 characters",
       "(L 2) (V 1)",
       "(Text (N \"" + text150 + "\") (Aspect 100) (L 1) (0 0))",
       {"string=\"" + std::string(100, 'T') + "\""},
       {"string=\"" + std::string(101, 'T')},
       ""},
      {"a strategy leaves the current strategy as it was",
       "(L 2) (V 1)",
       "(Strat 3 (N \"S3\") (Box 100 200 50 25))",
       {"curSf=0", "N=\"S3\"", "BoxWidth=100 BoxHeight=200 widthPart=50 heightPart=50"},
       {},
       ""},
      {"a strategy box stops at its first bad value",
       "(L 2) (V 1)",
       "(Strat 2 (Box 40 200 50 25))",
       {"BoxWidth=180 BoxHeight=120"},
       {},
       "The value must lie in 50 to 500."},
      {"a colour entry without its group is not stored",
       "(L 2) (V 1)",
       "(Color (net (L 1) (Value 3)))",
       {"colorCount=0"},
       {},
       "A colour entry needs its group"},
      // Pin maps are saved for the pads of the components that hold them.
      {"a second pin map of the same key replaces the first",
       "(L 2) (V 1)",
       "(SYM (N \"F\") (P \"1\" 0 0 1)) (COMP (N \"U1\") (Uid -4) (0 0) (Sym 1)) "
       "(PinMap (DbUID -4) (DbPin \"1\") (OriginUID \"a\")) "
       "(PinMap (DbUID -4) (DbPin \"1\") (OriginUID \"b\"))",
       {"pinmap 1: DbUID=-4 DbPin=\"1\" OriginUID=\"b\""},
       {"pinmap 2"},
       ""},
      {"a route through a via the board lacks is left out",
       "(L 2) (V 1)",
       "(SYM (N \"F\") (P \"1\" 0 0 1)) (COMP (N \"U1\") (0 0) (Sym 1)) (Net (N \"A\") (W 5)) "
       "(C (Net 1) (P 1 1) (0 0) (L 1) (V 7) (10 0)) (C (Net 1) (P 1 1) (0 0) (L 1) (V 1) (20 0))",
       {"connCount=1", "conn 1:"},
       {"conn 2:"},
       "This value breaks the board's rules"},
      {"elements read by their keyword alone leave the records after them whole",
       "(L 2) (V 1)",
       "(Header (DrillSize (Diam 10) (Symbol 1)) (Metric)) (Obs (KeepOut) (L 1) (NoNet) (0 0) "
       "(10 10)) (Obs (KeepOut) (L 1) (AnyNet) (0 0) (10 10)) (Note \"after\")",
       {"net=-32767", "obs 2:", "note 1: text=\"after\""},
       {},
       ""},
      // Names may point forward, as the writer's switch n puts them.
      {"a mirror layer named before its record is found",
       "(L 2) (V 1)",
       "(L \"G\") (L \"A\" (Etch) (Mirror \"B\")) (L \"B\" (Etch) (Mirror \"A\"))",
       {"lev 1: name=\"A\"", "mirror=2 ", "mirror=1 "},
       {},
       ""},
      {"a cluster and a package by name, the cluster named before it is read",
       "(L 2) (V 1)",
       "(SYM (N \"F\") (P \"1\" 0 0 1)) (Package \"PK\" (P \"A\" \"1\" 1 1)) "
       "(COMP \"U1\" (0 0) (Sym \"F\") (Cluster \"U2\") (Package \"PK\")) "
       "(COMP \"U2\" (0 0) (Sym \"F\") (Cluster \"\") (Package \"\"))",
       {"Cluster=2 rotation=0 reserved46=0 package=1",
        "Cluster=0 rotation=0 reserved46=0 package=0"},
       {},
       ""},
      {"a name the board lacks leaves the reference unset, with a warning",
       "(L 2) (V 1)",
       "(SYM (N \"F\") (P \"1\" 0 0 1)) (COMP \"U1\" (0 0) (Sym \"F\") (Package \"NONE\"))",
       {"package=0"},
       {},
       "No package named NONE is on the board"},
      {"more than 100 vias: the padstack table holds them",
       "(L 2) (V 150)",
       "",
       {"viaCount=150 thruCount=150"},
       {},
       ""},
  };
  for (const auto &c : cases) {
    RunFolder t;
    // The last three brackets close End, Begin and VKX, so a body has to balance its own brackets
    // or the frame around it breaks.
    testutil::writeFile(t / "in.vkx", "(VKX " + c.prefix + "\n(Begin\n" + c.body + "\n(End)))\n");
    Result r = run(kXchgimp, {"-b", "in.vkx", "out.vek"}, t.path, baseEnv());
    // Rows that expect a warning must pass this too: a skipped record or an unset reference does
    // not make the run fail.
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    const std::string dump = vekdump(t / "out.vek");
    for (const auto &part : c.dumpHas)
      EXPECT_TRUE(has(dump, part)) << c.name << ": " << part << "\n" << dump;
    // Catches what the positive parts cannot, such as a second pin map stored beside the one it
    // should replace, or a fourth layer past the count.
    for (const auto &part : c.dumpLacks)
      EXPECT_FALSE(has(dump, part)) << c.name << ": " << part;
    // An empty warning means that standard error is not looked at, not that it must be free of
    // warnings.
    if (!c.warning.empty()) {
      EXPECT_TRUE(has(r.err, c.warning)) << c.name << "\n" << r.err;
    }
  }
}

TEST(Xchgimp, WhatTheWriterWroteReadsWithoutAWarning) {
  // The same file names serve as golden texts in the xchgback tests, which ties what the writer
  // produces to what is read here.
  for (const char *name : {"inch-tpl.vkx", "standard-llb-n.vkx"}) {
    RunFolder t;
    Result r = run(kXchgimp, {"-b", std::string(KORVEL_TEST_DATA "/vkx/") + name, "out.vek"},
                   t.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << name << "\n" << r.err;
    // Needed beside the exit status, which stays 0 when records are skipped with a warning.
    EXPECT_FALSE(has(r.err, "Warning")) << name << "\n" << r.err;
  }
}

TEST(Xchgimp, ATemplateKeepsItsLayerCount) {
  RunFolder t;
  // The sample's prefix says two layers; the inch template has more.
  Result r = run(kXchgimp,
                 {"-b", KORVEL_TEST_DATA "/vkx/reader_noheader.vkx", "out.vek", kBin + "/inch.tpl"},
                 t.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  // The expected count is taken from the template itself rather than written here, so the test
  // holds when the template's layers change.
  Result tpl = run(kBin + "/vekdump", {kBin + "/inch.tpl"}, ".", baseEnv());
  const std::string dump = vekdump(t / "out.vek");
  // Cuts out the field from its leading space up to the next space; the search starts at at + 1 to
  // step over the first one. Text holding " layerCount=4 x" gives " layerCount=4". The field must
  // be in the dump: substr throws std::out_of_range when given npos.
  auto layers = [](const std::string &d) {
    size_t at = d.find(" layerCount=");
    return d.substr(at, d.find(' ', at + 1) - at);
  };
  EXPECT_EQ(layers(dump), layers(tpl.out));
  // Equal counts would also come from an untouched copy of the template, so a name expected from
  // the input is looked for as well.
  EXPECT_TRUE(has(dump, "name=\"CLK\"")) << dump;
}

TEST(Xchgimp, EndOfFileRightAfterEndIsAccepted) {
  RunFolder t;
  // No line end follows the last bracket, unlike the other texts written in these tests, so the
  // reader meets the end of the file directly after it.
  testutil::writeFile(t / "in.vkx", "(VKX (L 2) (V 1) (Begin (Net (N \"A\")) (End)))");
  Result r = run(kXchgimp, {"-b", "in.vkx", "out.vek"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(t / "out.vek"));
}

TEST(Xchgimp, EveryFailureIsSaidAndLeavesNoBoard) {
  struct Case {
    const char *name;
    std::string input; // in.vkx's text; "" for none
    // Names come without extensions. The messages show what the program makes of them: missing
    // becomes missing.vkx and none becomes none.vek.
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool strategyFile;
    // The rows expect 6 when the input cannot be opened or ends too early, and 1 when std.sf or
    // the template is missing or the rebuild is interrupted.
    int exit;
    std::string err;
  } cases[] = {
      {"the input cannot be opened",
       "",
       {"-b", "missing", "out"},
       {},
       true,
       6,
       "The interchange file missing.vkx cannot be opened."},
      {"no std.sf without a template",
       "(VKX (Begin (End)))\n",
       {"-b", "in", "out"},
       {},
       false,
       1,
       "std.sf cannot be found."},
      {"the template is missing",
       "(VKX (Begin (End)))\n",
       {"-b", "in", "out", "none"},
       {},
       true,
       1,
       "none.vek cannot be found."},
      {"the file has no End",
       "(VKX (L 2) (V 1) (Begin (Net (N \"A\"))\n",
       {"-b", "in", "out"},
       {},
       true,
       6,
       "The interchange file ends"},
      {"the rebuild is interrupted: nothing is saved",
       "(VKX (L 2) (V 1) (Begin (Net (N \"A\")) (SEG (Net 1) (0 0) (10 0)) (End)))\n",
       {"-b", "in", "out"},
       {{"KORVEL_INTERRUPT_AFTER", "1"}},
       true,
       1,
       "The rebuilding of the nets was interrupted; the board is not saved."},
  };
  for (const auto &c : cases) {
    // A plain TempDir, not RunFolder, because one row needs the strategy file to be absent.
    TempDir t;
    if (c.strategyFile) testutil::writeFile(t / "std.sf", "");
    // An empty input leaves in.vkx out altogether; it does not make an empty file.
    if (!c.input.empty()) testutil::writeFile(t / "in.vkx", c.input);
    // A new map for each row, so a variable set for one, such as KORVEL_INTERRUPT_AFTER, does not
    // reach the next. The program sees these variables and no others.
    auto env = baseEnv();
    for (const auto &[k, v] : c.env)
      env[k] = v;
    Result r = run(kXchgimp, c.args, t.path, env);
    // EXPECT lets the remaining rows run after a failure, and lets one row report a wrong status,
    // message and leftover board together.
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.err)) << c.name << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out.vek")) << c.name;
  }
}

} // namespace
