// padsimp end to end: PADS files in thousandths and in BASIC units, in the
// long and the short item forms, read into boards whose dumps are compared
// with reviewed golden texts; the files it refuses, each with its message,
// exit status 1 and no board; and the warnings that leave the board made.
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
const std::string kPadsimp = kBin + "/padsimp";
const std::string kTemplate = kBin + "/inch.tpl";
const std::string kData = KORVEL_TEST_DATA "/pads/";

Result extract(const TempDir &t, const std::string &input) {
  return run(kPadsimp, {"-b", input, "out.vek", kTemplate}, t.path, baseEnv());
}

// The dump's line of a record ("thru 6: ..."), empty when there is none.
std::string dumpLine(const std::string &dump, const std::string &head) {
  const size_t at = dump.find("\n" + head);
  if (at == std::string::npos) return "";
  return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

TEST(Padsimp, FilesBecomeTheirGoldenBoards) {
  struct Case {
    const char *name, *input, *golden;
  } cases[] = {
      {"thousandths, short forms: vias from the first decals, pin names, a mirrored part, a "
       "route with a via, *CONNECTION* followed by *ROUTE*",
       "mils_short.asc", "pads/mils_short.dump"},
      {"thousandths, long forms: the version 1.0 note, a circle, a bottom-side decal whose "
       "outlines move to the bottom",
       "mils_long.asc", "pads/mils_long.dump"},
      {"BASIC units: *VIA*, remainders kept in attributes, a fractional rotation, via names and "
       "an arc in the route, a pour, the units note",
       "basic.asc", "pads/basic.dump"},
  };
  for (const auto &c : cases) {
    TempDir t;
    Result r = extract(t, kData + c.input);
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "KORVEL.LOG")) << c.name << "\n" << r.err;
    golden::expectText(vekdump(t / "out.vek"), c.golden);
  }
}

TEST(Padsimp, LongPinNamesAndMirroredPadsAreKeptWhole) {
  TempDir t;
  ASSERT_EQ(extract(t, kData + "mils_short.asc").exit, 0);
  const std::string dump = vekdump(t / "out.vek");
  // Pin names of five characters name one pin each; the pair R1.1 U1.VCCIO
  // joins pad 4.
  EXPECT_TRUE(has(dumpLine(dump, "sym 2:"), "pad[4]={name=\"VCCIO\"")) << dump;
  EXPECT_TRUE(has(dumpLine(dump, "conn 1:"), "compA=1 compB=3 pinA=1 pinB=4")) << dump;
  // The finger pad reaches 600 more toward +x than toward -x on the top; its
  // bottom-side copy reaches as far toward -x on the bottom.
  EXPECT_TRUE(has(dumpLine(dump, "thru 3:"), "pad[1]={extent=[1200,1200,2400,1200]")) << dump;
  EXPECT_TRUE(has(dumpLine(dump, "thru 6:"), "pad[2]={extent=[2400,1200,1200,1200]")) << dump;
}

TEST(Padsimp, RefusedFilesSayWhyAndLeaveNoBoard) {
  struct Case {
    const char *name;
    std::string text, message;
  } cases[] = {
      {"a later dialect: no grid, no layers, no spacings in *PCB*", "", "MAXIMUMLAYER must lie"},
      {"a header in mils", "*PADS-PCB-MILS*\n*PCB*\n", "PADS file in mils"},
      {"a file that begins with *PCB*", "*PCB*\nUSERGRID 25\n*END*\n", "must begin with a header"},
      {"MAXIMUMLAYER 17",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 17\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*END*\n",
       "MAXIMUMLAYER must lie in 1 to 16"},
      {"a decal line without its counts",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*PARTDECAL*\nBAD U\n*END*\n",
       "A decal line needs its name and four counts"},
      {"a decal of more terminals than a footprint holds",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*PARTDECAL*\nV1 U 0 0 0 0 0 0 0 0\nV2 U 0 0 0 0 0 0 0 0\n"
       "BIG U 0 0 0 0 0 5000 1 0\n*END*\n",
       "at most 2000 terminals"},
      {"a part of a part type the file does not define",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*PART*\nR1 NOSUCH 0 0 0 U N 0 0 0 0\n*END*\n",
       "does not define"},
      {"a pin pair of a component that is not on the board",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*CONNECTION*\n*SIGNAL* N1 10 0 0 0 0\nQ1.1 Q2.1\n*END*\n",
       "The component Q1 of the pin pair is not on the board"},
      {"an empty file", "", "must begin with a header"},
      {"a part reference longer than a name of the board",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*PART*\n" +
           std::string(300, 'R') + " RES 0 0 0 U N 0 0 0 0\n*END*\n",
       "longer than 255 characters"},
      {"a signal name of 100,000 characters",
       "*PADS-PCB*\n*PCB*\nUSERGRID 25\nMAXIMUMLAYER 2\nPADTOPAD 1\nPADTOTRACK 1\n"
       "TRACKTOTRACK 1\n*CONNECTION*\n*SIGNAL* " +
           std::string(100000, 'N') + " 10 0 0 0 0\n*END*\n",
       "longer than 255 characters"},
  };
  bool first = true;
  for (const auto &c : cases) {
    TempDir t;
    std::string input = kData + "powerpcb_keepout.asc";
    if (!first) {
      testutil::writeFile(t / "in.asc", c.text);
      input = t / "in.asc";
    }
    first = false;
    Result r = extract(t, input);
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << c.name << "\n" << r.err;
    EXPECT_FALSE(has(r.err, "Processing completed")) << c.name << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "out.vek")) << c.name;
  }
}

TEST(Padsimp, TheBoardIsNotWrittenOverItsSource) {
  TempDir t;
  testutil::writeFile(t / "in.asc", testutil::readFile(kData + "mils_short.asc"));
  Result r = run(kPadsimp, {"-b", "in.asc", "in.asc", kTemplate}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(testutil::readFile(t / "in.asc"), testutil::readFile(kData + "mils_short.asc"));
}

TEST(Padsimp, WarningsLeaveTheBoardMade) {
  // No board outline, and a pour whose signal names no net: both said, the
  // board saved all the same.
  const std::string text = "!PADS-POWERPCB-V3.0-BASIC!\n*PCB*\nUSERGRID 952500\n"
                           "MAXIMUMLAYER 2\nPADTOPAD 457200\nPADTOTRACK 381000\n"
                           "TRACKTOTRACK 304800\n*LINES*\nLOGO LINES 0 0 1 0\nOPEN 2 381000 22\n"
                           "0 0\n3810000 0\n*POUR*\nP1 POUROUT 0 0 1 0 P1 NOSUCH\n"
                           "POLY 3 0 381000 1\n0 0 0 0\n3810000 0 0 0\n0 3810000 0 0\n*END*\n";
  TempDir t;
  testutil::writeFile(t / "in.asc", text);
  Result r = extract(t, t / "in.asc");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "holds no board outline")) << r.err;
  EXPECT_TRUE(has(r.err, "names no net")) << r.err;
  EXPECT_TRUE(has(r.err, "see KORVEL.LOG")) << r.err;
  const std::string dump = vekdump(t / "out.vek");
  EXPECT_TRUE(has(dump, "name=\"P1\"")) << dump;
}

TEST(Padsimp, TheLayerMapNamesInnerLayersInTurnAndNoLayerAbove30) {
  // With four layers, DEFAULT on PADS layers 1 to 4 stands for TOP, IN1,
  // IN2 and BOT; the route's middle corner on PADS layer 3 lands on IN2.
  std::string design = testutil::readFile(kData + "mils_short.asc");
  design.replace(design.find("MAXIMUMLAYER 2"), 14, "MAXIMUMLAYER 4");
  design.replace(design.find("700 750 T 2 10"), 14, "700 750 T 3 10");
  TempDir t;
  testutil::writeFile(t / "in.asc", design);
  testutil::writeFile(t / "korvel.ini", "[PADSXMAPPING]\nLAYER 1 = DEFAULT ETCH\n"
                                        "LAYER 2 = DEFAULT ETCH\nLAYER 3 = DEFAULT ETCH\n"
                                        "LAYER 4 = DEFAULT ETCH\nLAYER 22 = SST\n");
  Result r = extract(t, t / "in.asc");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string dump = vekdump(t / "out.vek");
  // INNER2 (board layer 6) is a routing layer now, and carries the corner.
  EXPECT_TRUE(has(dumpLine(dump, "lev 6:"), "flags=1 ")) << dump;
  const uint32_t onInner2 = (6u << 27) | (1u << 16) | 10u; // layer 6, via 1, width 10
  EXPECT_TRUE(has(dumpLine(dump, "conn 2:"), "info=" + std::to_string(onInner2))) << dump;

  testutil::writeFile(t / "korvel.ini", "[PADSXMAPPING]\nLAYER 31 = TOP\n");
  r = extract(t, t / "in.asc");
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(has(r.err, "names a PADS layer above 30")) << r.err;
}

} // namespace
