// The netlist extractors end to end: futurenetimp and plimoimp run as
// processes on sample netlists, their netlist files compared through
// vekdump with golden texts, and every way a run can fail: its message,
// its exit status, and no netlist file left that passes for a good one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/plimo_texts.h"
#include "tests/e2e/process.h"
#include "tests/e2e/vekdump.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::has;
using e2e::Result;
using e2e::run;
using e2e::vekdump;
using testutil::readFile;
using testutil::TempDir;

// The constants below are built from this one. Within one source file such objects are initialized
// from top to bottom, so kBin must stay above the two program paths.
const std::string kBin = KORVEL_BIN_DIR;
const std::string kFutureNet = kBin + "/futurenetimp";
const std::string kPlimo = kBin + "/plimoimp";

// The dump of each netlist file is compared with a golden text rather than the file itself, so a
// difference shows as readable lines. The status message, the effect of switch b and the files
// left in the folder are checked on the same run.
TEST(NetlistExtractors, SamplesBecomeTheirGoldenNetlists) {
  struct Case {
    const char *name;
    std::string program, input, golden;
  } cases[] = {
      {"FutureNet: gates, pins by name and number, fields and lists of every kind", kFutureNet,
       KORVEL_TEST_DATA "/netlist/futurenet.net", "netlist/futurenet.dump"},
      {"Plimo: nets on first sight, unconnected pins, stray and missing fields", kPlimo,
       KORVEL_TEST_DATA "/netlist/plimo.net", "netlist/plimo.dump"},
      {"FutureNet: every written designator is one component's, every pin its own", kFutureNet,
       KORVEL_TEST_DATA "/netlist/futurenet-gates.net", "netlist/futurenet-gates.dump"},
      {"the demo's FutureNet sample", kFutureNet, KORVEL_SOURCE_DIR "/data/blinker.net",
       "netlist/blinker.dump"},
      {"the demo's Plimo sample", kPlimo, KORVEL_SOURCE_DIR "/data/blinker-plimo.net",
       "netlist/blinker-plimo.dump"},
  };
  for (const auto &c : cases) {
    // A fresh folder for each case: the input stays outside it, so whatever is found there after
    // the run was made by that run.
    TempDir t;
    Result r = run(c.program, {"-b", c.input, "out.vkn"}, t.path, baseEnv());
    // Without a netlist file there is nothing to dump, so a failed run ends the whole test here,
    // and the samples after it are not tried.
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "Netlist written to out.vkn\n")) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name << ": switch b";
    golden::expectText(vekdump(t / "out.vkn"), c.golden);
    std::vector<std::string> left = testutil::FilesIn(t.path);
    // The log may or may not have been written. Erasing its name does nothing when it is absent,
    // so both outcomes pass, while a leftover temporary still shows in the comparison.
    std::erase(left, "korvel.log");
    EXPECT_EQ(left, std::vector<std::string>{"out.vkn"}) << c.name << ": no temporary file left";
  }
}

// The golden dump of this sample shows which components stay apart; only the trace tells why.
// VEKDEBUG is set and -f is given together, as in DebugModeTracesTheRun, and the trace is read
// from debug.lis in the run's folder.
TEST(NetlistExtractors, AGateMergeRefusedIsSaidInTheDebugTrace) {
  TempDir t;
  auto env = baseEnv();
  env["VEKDEBUG"] = "1";
  Result r =
      run(kFutureNet, {"-b", "-f", KORVEL_TEST_DATA "/netlist/futurenet-gates.net", "out.vkn"},
          t.path, env);
  // A run that failed early could have left no debug.lis to read, so the exit status is settled
  // first.
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string trace = readFile(t / "debug.lis");
  // Two different reasons for a refusal are looked for. U1 already exists as a component in its
  // own right, so U1B cannot join U1A under that name. U3 has already gone to the file, so it is
  // too late to add U3B to it.
  EXPECT_TRUE(has(trace, "checkCompGate: U1B not merged into U1A: U1 is a component of its own"))
      << trace;
  EXPECT_TRUE(has(trace, "checkCompGate: U3B not merged into U3A: U3 is written already")) << trace;
}

TEST(NetlistExtractors, DemoSamplesRunCleanly) {
  // The demo's samples hold no errors: nothing is reported or counted.
  for (const auto &[program, input] :
       {std::pair{kFutureNet, std::string(KORVEL_SOURCE_DIR "/data/blinker.net")},
        std::pair{kPlimo, std::string(KORVEL_SOURCE_DIR "/data/blinker-plimo.net")}}) {
    TempDir t;
    // Switch b is left out on purpose: with it the completion message checked below would not be
    // printed.
    Result r = run(program, {input, "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << r.err;
    // The search is for the bare word, so an error of any wording that carries it fails the test,
    // the counted totals included.
    EXPECT_FALSE(has(r.err, "Error")) << r.err;
    EXPECT_FALSE(has(r.err, "Warning")) << r.err;
    EXPECT_TRUE(has(r.err, ": Processing completed\n")) << r.err;
  }
}

// One failing run and its traces. The cases name their fields with designated initializers, which
// C++ accepts only in the order of declaration, so a field moved here must be moved in each case
// too. At most one of linkTo, folder and input decides what in.net is; with all three unset no
// in.net is made, which is what the cases with a missing input rely on.
struct Failure {
  const char *name;
  std::string program;
  std::string input; // the input's text; "" with a folder of that name
  bool folder;       // the input is a folder: it opens but cannot be read
  std::vector<std::string> args;
  int exit;
  std::string err;         // shown on standard error
  std::string log;         // a line of korvel.log ("" none expected)
  std::string linkTo = ""; // in.net is a link to this file
};

// In each case "old.vkn" holds an earlier netlist that a failed run must
// leave as it was.
TEST(NetlistExtractors, EveryFailureIsSaidAndLeavesNoNetlistBehind) {
  // One complete component, R1. The cases that cut off a SIG list put it first, so the reader has
  // already taken in good data when it meets the end of the file, and a netlist half made must
  // still not appear.
  const std::string r1 = "(SYM,#1\nDATA,2,R1\nDATA,3,RES\n)\n";
  // The exit status tells two kinds of failure apart. An input that cannot be opened, read or
  // recognized is a fatal error with status 6 and an "Error code" line in the log. An output that
  // cannot be created, an output that is the input, and a cancelled dialog end with status 1.
  const Failure cases[] = {
      {.name = "FutureNet: missing input",
       .program = kFutureNet,
       .input = "",
       .folder = false,
       .args = {"-b", "missing.net", "old.vkn"},
       .exit = 6,
       .err = "Cannot open the netlist missing.net\n",
       .log = "Error code 0000.002 (Cannot open the netlist missing.net)"},
      {.name = "Plimo: missing input, its extension added",
       .program = kPlimo,
       .input = "",
       .folder = false,
       .args = {"-b", "missing", "old"},
       .exit = 6,
       .err = "Cannot open the netlist missing.NET\n",
       .log = "Error code 0000.002 (Cannot open the netlist missing.NET)"},
      {.name = "FutureNet: no list",
       .program = kFutureNet,
       .input = "no lists here\n",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The netlist holds no list: no \"(\" was found.\n",
       .log = "Error code 0000.002 (The netlist holds no list: no \"(\" was found.)"},
      {.name = "FutureNet: the file ends in a SIG list's head",
       .program = kFutureNet,
       .input = r1 + "(SIG",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The file ends in the first field of a SIG list.\n",
       .log = "Error code 0000.002 (The file ends in the first field of a SIG list.)"},
      {.name = "FutureNet: the file ends in a SIG list's second field",
       .program = kFutureNet,
       .input = r1 + "(SIG,N1",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The file ends in the head of a SIG list.\n",
       .log = "Error code 0000.002 (The file ends in the head of a SIG list.)"},
      {.name = "FutureNet: the file ends before a SIG list's first PIN, inside a nested list",
       .program = kFutureNet,
       .input = r1 + "(SIG,,N1\n(NOTE,(X",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The file ends in the head of a SIG list.\n",
       .log = "Error code 0000.002 (The file ends in the head of a SIG list.)"},
      {.name = "Plimo: no list",
       .program = kPlimo,
       .input = "{ }\n",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The netlist holds no \"(\": it is not a Plimo netlist.\n",
       .log = "Error code 0000.002 (The netlist holds no \"(\": it is not a Plimo netlist.)"},
      {.name = "Plimo: no header",
       .program = kPlimo,
       .input = "(1 R R1 1K)\n",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The netlist has no header block in braces after its \"(\".\n",
       .log = "Error code 0000.002 (The netlist has no header block in braces after its \"(\".)"},
      // A plain file whose first read fails: the process's own memory at
      // address 0, which is never mapped.
      {.name = "FutureNet: read error",
       .program = kFutureNet,
       .input = "",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "Error: Read error in the netlist file.\n",
       .log = "Error code 0010.204 (The netlist cannot be read to its end.)",
       .linkTo = "/proc/self/mem"},
      {.name = "Plimo: read error",
       .program = kPlimo,
       .input = "",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "Error: Read error in the netlist file.\n",
       .log = "Error code 0010.204 (The netlist cannot be read to its end.)",
       .linkTo = "/proc/self/mem"},
      {.name = "FutureNet: a folder is no input",
       .program = kFutureNet,
       .input = "",
       .folder = true,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The netlist in.net is not a plain file: it is not read.\n",
       .log = "Error code 0000.002 (The netlist in.net is not a plain file: it is not read.)"},
      {.name = "Plimo: a device that never ends is no input",
       .program = kPlimo,
       .input = "",
       .folder = false,
       .args = {"-b", "in.net", "old.vkn"},
       .exit = 6,
       .err = "The netlist in.net is not a plain file: it is not read.\n",
       .log = "Error code 0000.002 (The netlist in.net is not a plain file: it is not read.)",
       .linkTo = "/dev/zero"},
      {.name = "FutureNet: the output's folder does not exist",
       .program = kFutureNet,
       .input = r1,
       .folder = false,
       .args = {"-b", "in.net", "no/such/folder/out.vkn"},
       .exit = 1,
       .err = "Cannot create the netlist file no/such/folder/out.vkn.\n",
       .log = "Error Opening file:no/such/folder/out.vkn"},
      {.name = "Plimo: the output is the input",
       .program = kPlimo,
       .input = "( {})\n",
       .folder = false,
       .args = {"-b", "in.net", "in.net"},
       .exit = 1,
       .err = "The netlist file in.net is the input itself: nothing was written.\n",
       .log = ""},
      {.name = "FutureNet: no name and no answer: the dialog is cancelled",
       .program = kFutureNet,
       .input = r1,
       .folder = false,
       .args = {},
       .exit = 1,
       .err = "",
       .log = ""},
  };
  for (const auto &c : cases) {
    TempDir t;
    // Written before the snapshot below and in every case, also where the run names another
    // output, so it counts as an old file that must survive.
    testutil::writeFile(t / "old.vkn", "old netlist");
    // The order matters: the link and folder cases also have an empty input, so their own fields
    // must be asked first. A missing-input case falls through the whole chain and leaves in.net
    // absent.
    if (!c.linkTo.empty())
      std::filesystem::create_symlink(c.linkTo, t / "in.net");
    else if (c.folder)
      std::filesystem::create_directory(t / "in.net");
    else if (!c.input.empty())
      testutil::writeFile(t / "in.net", c.input);
    // Taken after the inputs are in place and before the run, so the comparison at the end sees
    // only what the run added or removed.
    std::vector<std::string> before = testutil::FilesIn(t.path);
    Result r = run(c.program, c.args, t.path, baseEnv());
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.err)) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name;
    // A log that does not exist reads as empty, so a case that expects a line fails on the
    // comparison below, with its name, and not on reading the file.
    std::string log = testutil::fileExists(t / "korvel.log") ? readFile(t / "korvel.log") : "";
    if (!c.log.empty()) {
      // Log lines end in CR LF. Including the ending pins the end of the message, while the start
      // stays open for whatever the log puts before it.
      EXPECT_TRUE(has(log, c.log + "\r\n")) << c.name << "\n" << log;
    }
    EXPECT_EQ(readFile(t / "old.vkn"), "old netlist") << c.name;
    // The input must come through unchanged, above all where it is also named as the output.
    // Folders and links are left out: a folder has no text to read, and reading in.net through its
    // link to /dev/zero would never end.
    if (!c.folder && !c.input.empty()) {
      EXPECT_EQ(readFile(t / "in.net"), c.input) << c.name;
    }
    // Nothing new but the log: no netlist, no temporary file.
    std::vector<std::string> after = testutil::FilesIn(t.path);
    std::erase(after, "korvel.log");
    // Compares whole lists, so a file that vanished fails the case just as a new one does.
    EXPECT_EQ(after, before) << c.name;
  }
}

// A netlist that cannot be written whole, as on a full disk: the writes of
// the run fail past a few bytes. Small netlists fail as the file is closed,
// large ones (more than a write buffer) on the way; either way the run says
// so, ends "not done", and leaves the earlier netlist as it was.
TEST(NetlistExtractors, ANetlistThatCannotBeWrittenWholeIsNotPassedOffAsGood) {
  // Makes comps components R1, R2 and so on, and one net N1 with a single pin on R1. The SYM heads
  // carry no number after the "#".
  auto futureNet = [](int comps) {
    std::string text;
    for (int i = 1; i <= comps; ++i)
      text += "(SYM,#\nDATA,2,R" + std::to_string(i) + "\nDATA,3,RES\n)\n";
    return text + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n";
  };
  // Each component has pin 1 on the shared net N1 and pin 2 on a net of its own number, so nets
  // grow with components: plimo(3) gives N1, N2 and N3, where R1 has both its pins on N1.
  auto plimo = [](int comps) {
    std::string text = "( {}\n";
    for (int i = 1; i <= comps; ++i)
      text += "(1 R R" + std::to_string(i) + " 1K (1 N1) (2 N" + std::to_string(i) + "))\n";
    return text + ")\n";
  };
  constexpr long kLimit = 1024; // less than the file header and board header
  // The same two programs with 3 and with 3000 components: the small netlists still fit in the
  // write buffer, so the error first shows when it is flushed at the close; the large ones meet it
  // while records are still being added.
  struct Case {
    const char *name;
    std::string program, input;
  } cases[] = {
      {"FutureNet: fails at the close", kFutureNet, futureNet(3)},
      {"FutureNet: fails while writing", kFutureNet, futureNet(3000)},
      {"Plimo: fails at the close", kPlimo, plimo(3)},
      {"Plimo: fails while writing", kPlimo, plimo(3000)},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.net", c.input);
    // The output exists beforehand, so the test can tell a run that replaced or emptied it from
    // one that left it alone.
    testutil::writeFile(t / "out.vkn", "old netlist");
    // Without switch b: a run that is done would say "Processing completed".
    Result r = run(c.program, {"in.net", "out.vkn"}, t.path, baseEnv(), "", kLimit);
    // The large inputs can bring a long standard error, so only its first 2000 characters go into
    // a failure message.
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err.substr(0, 2000);
    EXPECT_TRUE(has(r.err, "Cannot write the netlist file out.vkn: nothing was written.\n"))
        << c.name << "\n"
        << r.err.substr(0, 2000);
    // These three messages each belong to a run that succeeded. Any of them beside the write error
    // would tell the user that the netlist is good.
    EXPECT_FALSE(has(r.err, "Netlist written to")) << c.name;
    EXPECT_FALSE(has(r.err, "Netlist extraction finished.")) << c.name;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name;
    // The run's files are all held to the same limit, so the log must stay under kLimit bytes for
    // this line to reach it whole.
    EXPECT_TRUE(has(readFile(t / "korvel.log"), "Error writing to file:out.vkn\r\n")) << c.name;
    EXPECT_EQ(readFile(t / "out.vkn"), "old netlist") << c.name;
    // Here the log stays in the list, because the run must have written it. The expected names are
    // in alphabetical order, the order the list has to come in.
    EXPECT_EQ(testutil::FilesIn(t.path),
              (std::vector<std::string>{"in.net", "korvel.log", "out.vkn"}))
        << c.name << ": no temporary file left";
  }
}

// In debug mode each step of a run is traced, log lines included.
TEST(NetlistExtractors, DebugModeTracesTheRun) {
  // Lines that also go to the log carry this stamp in the trace; plain trace lines do not. The
  // fixed clock is what lets the whole trace be compared as text.
  const std::string stamp = "Tue Nov 14 22:13:20 "; // SOURCE_DATE_EPOCH of baseEnv, in UTC
  // The trace is the complete debug.lis, in order. For FutureNet, U1A and U1B share part 7400 and
  // merge into U1, while the later U1A with part 7404 is a second definition and is dropped. U1A's
  // pin is given by number; U1B's pin A is looked up by name, found at index 0 and joined to net 1
  // as pin 1. For Plimo, n1 is new and becomes net 1, while pin 2 with "?" gets no net line at
  // all.
  struct Case {
    const char *name;
    std::string program, input, trace;
  } cases[] = {
      {"FutureNet: gates, a second definition, pins by number and by name", kFutureNet,
       "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\nDATA,23,1\n)\n"
       "(SYM,#2\nDATA,2,U1B\nDATA,3,7400\nDATA,21,A\n)\n"
       "(SYM,#3\nDATA,2,U1A\nDATA,3,7404\n)\n"
       "(SIG,,N1\nPIN,1,1,U1A,1,1\nPIN,1,1,U1B,1,A\n)\n",
       "Comp  1 U1A part 7400\r\n" + stamp + "Comp U1B renamed to U1\r\n" + stamp +
           "Comp U1A renamed to U1\r\n"
           "InsertGateTable: name U1 1\r\n"
           "checkCompGate: U1B U1\r\n"
           "Comp  1 U1B part 7400\r\n" +
           stamp +
           "Component U1A is defined twice: its first definition is kept.\r\n"
           "Comp  1 U1A part 7404\r\n"
           "Comp  1 U1 part 7400\r\n"
           "parseSig: Net 1 N1\r\n"
           "comp U1A(1) pin 1 net 1\r\n"
           "FindSymPin: sym 7400\r\n"
           "pin 0 A\r\n"
           "comp U1B(1) pin 1 net 1\r\n"},
      {"Plimo: every token, the entry, a new net and an unconnected pin", kPlimo,
       "( {H}\n(1 R R1 1K (1 n1) (2 ?))\n)\n",
       "LexGetToken: (\r\nLexGetToken: {\r\nLexGetToken: H\r\nLexGetToken: }\r\n"
       "LexGetToken: (\r\nparseEntireFile: (\r\n"
       "LexGetToken: 1\r\nLexGetToken: R\r\nLexGetToken: R1\r\nLexGetToken: 1K\r\n"
       "parseOneComp: comp R1 part 1K fp R\r\n"
       "LexGetToken: (\r\nLexGetToken: 1\r\nLexGetToken: n1\r\n"
       "Netname 1 n1\r\n\r\n"
       "Net 1 comp 1 pin 1\r\n"
       "LexGetToken: )\r\nLexGetToken: (\r\nLexGetToken: 2\r\nLexGetToken: ?\r\n"
       "LexGetToken: )\r\nLexGetToken: )\r\nLexGetToken: )\r\n"
       "Finish parseOneComp : )\r\n"
       "parseEntireFile: )\r\n"
       "LexGetToken: EOF\r\n"},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.net", c.input);
    // A copy for each case, so the debug setting does not leak into other runs.
    auto env = baseEnv();
    env["VEKDEBUG"] = "1";
    Result r = run(c.program, {"-b", "-f", "in.net", "out.vkn"}, t.path, env);
    EXPECT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    // Compared for equality, not searched: a trace line added, dropped or moved in either program
    // must be carried over to the texts above.
    EXPECT_EQ(readFile(t / "debug.lis"), c.trace) << c.name;
  }
}

// These errors differ from the fatal ones: the reader reports them, goes on, and the run ends with
// 0 and a netlist that holds the component.
TEST(NetlistExtractors, ReaderErrorsAreSaidAndTheNetlistIsWritten) {
  struct Case {
    const char *name;
    std::string program, input, err;
  } cases[] = {
      {"FutureNet: unknown keyword", kFutureNet, "(FOO,1)\n(SYM,#1\nDATA,2,R1\nDATA,3,R\n)\n",
       "Error: Unknown list keyword: the list is skipped.\nError on line 0 near FOO\n"},
      {"FutureNet: token too long", kFutureNet,
       "(SYM,#1\nDATA,2," + std::string(90, 'R') + "\nDATA,3,R\n)\n",
       "Error: Token too long\nError on line 1 near " + std::string(80, 'R') + "\n"},
      {"Plimo: token too long", kPlimo, "( {}\n(1 R " + std::string(81, 'R') + " 1K (1 N1)))\n",
       "Error: Token too long\nError on line 1 near " + std::string(80, 'R') + "\n"},
      {"Plimo: a NUL byte cuts a name: said", kPlimo,
       std::string("( {}\n(1 R R1\0X 1K (1 N1)))\n", 27),
       "Error: NUL byte in a name: the name ends there\nError on line 1 near R1\n"},
      {"FutureNet: a NUL byte cuts a name: said", kFutureNet,
       std::string("(SYM,#1\nDATA,2,R1\0X\nDATA,3,R\n)\n", 31),
       "Error: NUL byte in a name: the name ends there\nError on line 1 near R1\n"},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.net", c.input);
    Result r = run(c.program, {"-b", "in.net", "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.err)) << c.name << "\n" << r.err;
    // The quote after the name is left open because the names differ: R1 in some cases, a long run
    // of R's in others. In the unknown keyword case this also shows that the list after the
    // skipped one was still read.
    EXPECT_TRUE(has(vekdump(t / "out.vkn"), "comp 1: name=\"R")) << c.name;
  }
}

// Each limit is tried from both sides, with exactly 32767 and with one more, for components and
// nets in both programs. A limit off by one in either direction fails one case of the pair.
TEST(NetlistExtractors, ComponentAndNetNumbersStopAtWhatTheFileHolds) {
  // The file's 16-bit fields hold 32767 components and 32767 nets.
  auto futureNet = [](int comps) {
    // Components only, with no SIG list, so the limit on nets cannot be what stops the run.
    std::string text;
    for (int i = 1; i <= comps; ++i)
      text += "(SYM,#\nDATA,2,R" + std::to_string(i) + "\nDATA,3,R\n)\n";
    return text;
  };
  // SIG lists without a single PIN: a net counts towards the limit even when nothing is connected
  // to it, and no component is needed to reach it.
  auto futureNetNets = [](int nets) {
    std::string text;
    for (int i = 1; i <= nets; ++i)
      text += "(SIG,,N" + std::to_string(i) + "\n)\n";
    return text;
  };
  // Components without pins make no nets, so again only one of the two limits is in play.
  auto plimoComps = [](int comps) {
    std::string text = "( {}\n";
    for (int i = 1; i <= comps; ++i)
      text += "(" + std::to_string(i) + " X R" + std::to_string(i) + " 1K)\n";
    return text + ")\n";
  };
  // The cases that pass leave err empty, since they have no message to look for; their exit status
  // and the output file carry the check.
  struct Case {
    const char *name;
    std::string program, input;
    int exit;
    std::string err;
  } cases[] = {
      {.name = "32767 components",
       .program = kFutureNet,
       .input = futureNet(32767),
       .exit = 0,
       .err = ""},
      {.name = "one component more",
       .program = kFutureNet,
       .input = futureNet(32768),
       .exit = 6,
       .err = "Error: Too many components: a netlist file holds at most 32767.\n"},
      {.name = "32767 nets",
       .program = kPlimo,
       .input = e2e::PlimoNetsOfOnePart(32767),
       .exit = 0,
       .err = ""},
      {.name = "one net more",
       .program = kPlimo,
       .input = e2e::PlimoNetsOfOnePart(32768),
       .exit = 6,
       .err = "Error: Too many nets: a netlist file holds at most 32767.\n"},
      {.name = "32767 nets of FutureNet",
       .program = kFutureNet,
       .input = futureNetNets(32767),
       .exit = 0,
       .err = ""},
      {.name = "one FutureNet net more",
       .program = kFutureNet,
       .input = futureNetNets(32768),
       .exit = 6,
       .err = "Error: Too many nets: a netlist file holds at most 32767.\n"},
      {.name = "32767 Plimo components",
       .program = kPlimo,
       .input = plimoComps(32767),
       .exit = 0,
       .err = ""},
      {.name = "one Plimo component more",
       .program = kPlimo,
       .input = plimoComps(32768),
       .exit = 6,
       .err = "Error: Too many components: a netlist file holds at most 32767.\n"},
      {.name = "one Plimo component more, the pins before it being written",
       .program = kPlimo,
       .input = e2e::PlimoCompsWithPins(32768),
       .exit = 6,
       .err = "Error: Too many components: a netlist file holds at most 32767.\n"},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.net", c.input);
    Result r = run(c.program, {"-b", "in.net", "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, c.exit) << c.name;
    EXPECT_TRUE(has(r.err, c.err)) << c.name << "\n" << r.err.substr(0, 2000);
    // The output must exist exactly when the run succeeds, so one line covers both a netlist lost
    // after a good run and one left by a failed run.
    EXPECT_EQ(testutil::fileExists(t / "out.vkn"), c.exit == 0) << c.name;
    // Going over a limit is fatal: beside the message on standard error the log gets the same
    // error code as a failed read, and neither the output nor a temporary may remain, even in the
    // last case, where records were already being written.
    if (c.exit == 6) {
      EXPECT_TRUE(has(readFile(t / "korvel.log"),
                      "Error code 0010.204 (The netlist cannot be read to its end.)\r\n"))
          << c.name;
      EXPECT_EQ(testutil::FilesIn(t.path), (std::vector<std::string>{"in.net", "korvel.log"}))
          << c.name;
    }
  }
}

// With no arguments both names are asked for, and standard input gives the answers, one line for
// each dialog. With no answer at all the dialog counts as cancelled and the run ends with 1, as
// the last case of EveryFailureIsSaidAndLeavesNoNetlistBehind shows.
TEST(NetlistExtractors, NamesComeFromTheDialogsWhenTheCommandLineHasNone) {
  TempDir t;
  // The file lies in the folder the run starts in, since the answer typed below is a bare file
  // name.
  testutil::writeFile(t / "design.net", "(SYM,#1\nDATA,2,R1\nDATA,3,RES\n)\n");
  // The open dialog takes the answer; the save dialog proposes the input's
  // name with ".vkn", and an empty answer takes it.
  Result r = run(kFutureNet, {}, t.path, baseEnv(), "design.net\n\n");
  EXPECT_EQ(r.exit, 0) << r.err;
  // The proposed name replaces the extension rather than adding to it: design.net gives
  // design.vkn, not design.net.vkn.
  EXPECT_TRUE(has(r.err, "Netlist written to design.vkn\n")) << r.err;
  // The message alone would not show that the chosen input was the one read; the component in the
  // dump does.
  EXPECT_TRUE(has(vekdump(t / "design.vkn"), "comp 1: name=\"R1\""));
}

} // namespace
