// pdifimp end to end: PDIF designs and a pad-definition file read into
// boards whose dumps are compared with reviewed golden texts, the warnings
// of the log, and the ways a run fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
using testutil::TempDir;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kPdifimp = kBin + "/pdifimp";
// KORVEL_TEST_DATA must be a string literal, since it is joined to "/pdif/" by literal
// concatenation before the std::string is built.
const std::string kData = KORVEL_TEST_DATA "/pdif/";
// The template dialog's answer.
const std::string kTemplate = kBin + "/inch.tpl\n";

// The run's working directory is the test's own directory, so the relative out.vek lands there,
// where the tests look for it, and a design must be given by a full path. The input is what the
// program reads as the answer to its template dialog; the default's newline ends that answer.
Result extract(const TempDir &t, const std::string &design, const std::string &input = kTemplate,
               const std::string &defs = kData + "pads.vkd") {
  return run(kPdifimp, {"-b", design, defs, "out.vek"}, t.path, baseEnv(), input);
}

TEST(Pdifimp, DesignsBecomeTheirGoldenBoards) {
  struct Case {
    const char *name, *design, *golden;
  } cases[] = {
      {"version 6 in hundredths: vias, pad types, a polygon flash, footprints, a picture pad",
       "board6.pdf", "pdif/board6.dump"},
      {"version 5 in mils: fractions dropped", "board5.pdf", "pdif/board5.dump"},
      {"placed and mirrored components, routed nets, a board outline, outlines and texts",
       "placed.pdf", "pdif/placed.dump"},
  };
  for (const auto &c : cases) {
    // A new directory for each case, so that a board left by an earlier case cannot pass for this
    // one's.
    TempDir t;
    Result r = extract(t, kData + c.design);
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "The PDIF file has been extracted.")) << c.name << "\n" << r.err;
    golden::expectText(vekdump(t / "out.vek"), c.golden);
  }
}

TEST(Pdifimp, UndefinedAndChangedPadTypesAreLogged) {
  TempDir t;
  Result r = extract(t, kData + "board6.pdf");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string log = testutil::readFile(t / "korvel.log");
  EXPECT_TRUE(has(log, "WARNING!! pad type 99 is undefined")) << log;
  EXPECT_TRUE(has(log, "WARNING!! pad type 0 changed")) << log;
  // These two types must not be reported: without the checks for absence, a run that warned of
  // every pad type would pass as well.
  EXPECT_FALSE(has(log, "pad type 12 is undefined")) << log;
  EXPECT_FALSE(has(log, "pad type 55 is undefined")) << log;
}

// A design of one COMP_DEF whose PIN_DEF holds the given pins.
std::string designWithPins(int pins) {
  std::string s = "{COMPONENT x {ENVIRONMENT {PDIFVREV 5.0} {DBTYPE \"PC-Board\"} {LYRSTR COMP 1} "
                  "{LYRPHID 0 0 0}}\n{DISPLAY}\n{DETAIL {SUBCOMP {COMP_DEF BIG {PIN_DEF\n";
  // Pins are numbered from 1 and stand 10 apart: pin 1 at 10 0, pin 2001 at 20010 0.
  for (int i = 1; i <= pins; ++i)
    s += "{P " + std::to_string(i) + " {PT 12} {PLOC " + std::to_string(i * 10) + " 0}}\n";
  // The five braces close PIN_DEF, COMP_DEF, SUBCOMP, DETAIL and COMPONENT, in that order.
  return s + "}}}}}\n";
}

// Errors within a line or a number leave the exit status at 0, while a design that ends too early
// or is no board gives 6. The message may stand on standard error or in the log, so both are
// searched, and only a failed run is required to leave no board.
TEST(Pdifimp, BadInputEndsWithAMessageAndAStatus) {
  struct Case {
    const char *name;
    std::string design;
    int exit;
    std::string said; // on standard error, or in the log
  } cases[] = {
      {"2001 pins: a line error, the last pin dropped", designWithPins(2001), 0,
       "More than 2000 pins: the pin is dropped"},
      {"no DETAIL: the end of the file",
       "{COMPONENT x {ENVIRONMENT {PDIFVREV 5.0} "
       "{DBTYPE \"PC-Board\"} {LYRSTR} {LYRPHID}} {DISPLAY}}\n",
       6, "Unexpected end of file"},
      {"an unquoted PC-Board is upper-cased and refused",
       "{COMPONENT x {ENVIRONMENT {PDIFVREV 5.0} {DBTYPE PC-Board}}}\n", 6,
       "this is no board design"},
      {"no COMPONENT", "% nothing\n{OTHER}\n", 6, "Unexpected end of file"},
      {"an aperture number of 0 and one past the maximum are refused",
       "{COMPONENT x {ENVIRONMENT {PDIFVREV 5.0} {DBTYPE \"PC-Board\"} {LYRSTR} {LYRPHID}}\n"
       "{DISPLAY} {APERTURE_TABLE {APRNUM 0 {ODIA 10}} {APRNUM 2001 {ODIA 10}}}\n{DETAIL}}\n",
       0, "Aperture number outside 1 to 2000"},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "in.pdf", c.design);
    Result r = extract(t, t / "in.pdf");
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    const std::string log = testutil::readFile(t / "korvel.log");
    EXPECT_TRUE(has(r.err, c.said) || has(log, c.said)) << c.name << "\n" << r.err << log;
    if (c.exit != 0) {
      EXPECT_FALSE(testutil::fileExists(t / "out.vek")) << c.name;
    }
  }
}

TEST(Pdifimp, ErrorsOfBothFilesAreSummedUp) {
  // A bad number in the PDIF file alone: the run's count still says so.
  TempDir t;
  testutil::writeFile(t / "in.pdf", designWithPins(1) + "");
  std::string design = testutil::readFile(t / "in.pdf");
  // With one pin the only location is PLOC 10 0, which becomes PLOC 1x 0: the braces stay balanced
  // and just the number is bad. The searched text must match what designWithPins writes, as
  // replace throws when find returns npos.
  design.replace(design.find("PLOC 10"), 7, "PLOC 1x");
  testutil::writeFile(t / "in.pdf", design);
  Result r = extract(t, t / "in.pdf");
  // A bad number does not stop the run: the status stays 0, so the summary on standard error is
  // what tells of it.
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Not a number in DETAIL/SUBCOMP/COMP_DEF/PIN_DEF section")) << r.err;
  EXPECT_TRUE(has(r.err, "Errors were found: see KORVEL.LOG")) << r.err;
}

TEST(Pdifimp, AnEmptyDefinitionsFileIsToldByItsOwnSection) {
  TempDir t;
  testutil::writeFile(t / "empty.vkd", "");
  // The template is passed only to reach the fourth parameter. The design is a good one, so the
  // section named in the message has to come from the definitions file.
  Result r = extract(t, kData + "board6.pdf", kTemplate, t / "empty.vkd");
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(has(r.err, "Unexpected end of file in the VEK_DEF section")) << r.err;
  EXPECT_FALSE(testutil::fileExists(t / "out.vek"));
}

TEST(Pdifimp, ACancelledTemplateWritesNothing) {
  TempDir t;
  Result r = extract(t, kData + "board6.pdf", "cancel\n");
  // Cancelling gives status 1, unlike the 6 of unreadable input.
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_FALSE(testutil::fileExists(t / "out.vek"));
}

TEST(Pdifimp, SwitchNWritesANetlistFile) {
  TempDir t;
  // Run directly, because extract always passes a definitions file and the board's name; with -n
  // there are only the design and the output.
  Result r = run(kPdifimp, {"-n", "-b", kData + "sch.pdf", "out.vkn"}, t.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  // No template and no pad definitions are asked for.
  EXPECT_FALSE(has(r.err, "template")) << r.err;
  golden::expectText(vekdump(t / "out.vkn"), "pdif/sch.dump");
  EXPECT_TRUE(has(r.err, "The net is not defined")) << r.err;
  EXPECT_TRUE(has(r.err, "A net for a pin the footprint lacks")) << r.err;
}

TEST(Pdifimp, AnInterruptedRunLeavesNoOutput) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string output, input;
  } cases[] = {
      {"netlist mode", {"-n", "-b", kData + "sch.pdf", "out.vkn"}, "out.vkn", ""},
      {"board mode",
       {"-b", kData + "placed.pdf", kData + "pads.vkd", "out.vek"},
       "out.vek",
       kTemplate},
  };
  for (const auto &c : cases) {
    TempDir t;
    // The environment is built anew for each case, and the interrupt variable is set in that copy
    // alone.
    auto env = baseEnv();
    env["KORVEL_INTERRUPT_AFTER"] = "1";
    Result r = run(kPdifimp, c.args, t.path, env, c.input);
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_FALSE(testutil::fileExists(t / c.output)) << c.name;
    // Leftovers under other names count too, so the whole directory is searched for names holding
    // ".vk". The name out.vek does not hold it, which is why the output is also checked by name
    // above. The definitions file is read from the test data and never copied here, so it cannot
    // trip the search.
    for (const auto &entry : std::filesystem::directory_iterator(t.path))
      EXPECT_EQ(entry.path().filename().string().find(".vk"), std::string::npos)
          << c.name << ": " << entry.path();
  }
}

} // namespace
