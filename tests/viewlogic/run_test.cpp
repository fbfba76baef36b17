// viewlogicimp's run in the test process: designs of one or more sheets and
// blocks in, the netlist file read back as summary lines (see
// tests/netlist/netlist_fixture.h) and the report looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/golden.h"
#include "tests/viewlogic/viewlogic_fixture.h"

namespace {

using vltest::Files;
using vltest::sheet;

// Runs whole designs through the importer and checks what a run leaves behind: the netlist as
// summary lines, phrases in the report, or the code of a fatal error. A test gives runDesign the
// sheets as pairs of name and text, together with the command arguments, and then reads output()
// and report(). Questions that the run asks are answered from a replaced standard input, which
// must be in place before the run starts. Tables cover records and sheets first, then blocks;
// separate tests cover the missing block dialog and the limits on nesting.
class ViewLogic : public vltest::Run {};

std::string fixture(const char *name) {
  return testutil::readFile(std::string(KORVEL_TEST_DATA) + "/viewlogic/" + name);
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ViewLogic, TheDesignWithItsSheetsAndBlockBecomesItsNetlist) {
  const Files files = {
      {"DES.1", fixture("DES.1")}, {"DES.2", fixture("DES.2")}, {"BLK.1", fixture("BLK.1")}};
  // In the summary a pin line gives component, net and pin number: "pin 1 7 6" ties pin 6 of U1 to
  // net 7, OUT. X1I12 and X2I12 are made-up names, in which the first number keeps instances of
  // different sheets apart.
  ASSERT_EQ(runDesign(files), 1);
  // Components in the order made, nets in the order met; the pins of each
  // component last API line first; then the global pins of NAND2, the last
  // defined first, for each of its components.
  EXPECT_EQ(nltest::join(output()), nltest::join({"comp 1 U1,NAND2,DIP14",
                                                  "comp 2 U2,REG4,DIP16",
                                                  "comp 3 X1I12,NAND2,DIP14",
                                                  "comp 4 X2I12,NAND2,DIP14",
                                                  "comp 5 U10,INV,DIP14",
                                                  "net 1 VCC",
                                                  "net 2 GND",
                                                  "net 3 A",
                                                  "net 4 B",
                                                  "net 5 N1",
                                                  "net 6 C",
                                                  "net 7 OUT",
                                                  "net 8 D0",
                                                  "net 9 D1",
                                                  "net 10 D2",
                                                  "net 11 D3",
                                                  "net 12 CLK",
                                                  "net 13 D",
                                                  "net 14 E",
                                                  "pin 1 7 6",
                                                  "pin 1 6 5",
                                                  "pin 1 5 4",
                                                  "pin 1 5 3",
                                                  "pin 1 4 2",
                                                  "pin 1 3 1",
                                                  "pin 2 12 1",
                                                  "pin 2 11 5",
                                                  "pin 2 10 4",
                                                  "pin 2 9 3",
                                                  "pin 2 8 2",
                                                  "pin 3 7 3",
                                                  "pin 3 3 1",
                                                  "pin 4 14 3",
                                                  "pin 4 13 2",
                                                  "pin 4 6 1",
                                                  "pin 5 7 2",
                                                  "pin 5 5 1",
                                                  "pin 1 2 7",
                                                  "pin 3 2 7",
                                                  "pin 4 2 7",
                                                  "pin 1 1 14",
                                                  "pin 3 1 14",
                                                  "pin 4 1 14"}));
  golden::expectText(report(), "viewlogic/DES.lis");
}

struct Case {
  const char *name;
  Files files;
  // The first sheet and the netlist file to write. A case sets this only when the output itself is
  // the point.
  std::string args = "-b DES.1 out.vkn";
  int result;                       // of the run; -code for a fatal error
  std::vector<std::string> records; // the netlist's summary, when written
  std::vector<std::string> said;    // in the report
};

// Declares the symbol and its package. One such record serves the sheets read after it too, so a
// second sheet can instance INV without repeating it.
const std::string kInv = "AS INV PKG_TYPE=DIP14\n";
// Two nets and one API line for each, in the same order; the "#=" gives the pin number. The pins
// of a component come out last API line first, so this text yields "pin 1 2 2" before "pin 1 1 1".
const std::string kInvU1 = "I $1I1 INV A B REFDES=U1\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n";

TEST_F(ViewLogic, SheetsAndRecordsAreReadAsTheyStand) {
  // In the bus cases members and pins are paired in the order written: data[2:0] with "9 [5:4]"
  // gives DATA2 pin 9, DATA1 pin 5 and DATA0 pin 4. D[0:3] with [1:3] pairs D0 to D2 and leaves D3
  // as a net without a pin. Where a sheet stops early, the nets and components made up to that
  // point stay in the netlist and the result is still 1.
  const std::vector<Case> cases = {
      {.name =
           "an unknown record of a second sheet is skipped, though the first was read to its end",
       .files = {{"DES.1", sheet(kInv)}, {"DES.2", sheet("XYZ 1 2\n" + kInvU1)}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1"},
       .said = {"Unknown record XYZ"}},
      {.name = "a pin token right before the line end is a pin of its own line",
       .files = {{"DES.1",
                  sheet(kInv + "I $1I1 INV A B\nREFDES=U1\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n")}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1"},
       .said = {}},
      {.name = "made-up names of instances of one number on two sheets stay apart",
       .files = {{"DES.1",
                  sheet(kInv + "I $1I7 INV A ? REFDES=U?\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n")},
                 {"DES.2", sheet("I $2I7 INV A ? REFDES=U?\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n")}},
       .result = 1,
       .records = {"comp 1 X1I7,INV,DIP14", "comp 2 X2I7,INV,DIP14", "net 1 A", "pin 1 1 1",
                   "pin 2 1 1"},
       .said = {"a name is made up"}},
      {.name = "sheets 1, 2 and 4: reading stops at the missing sheet 3",
       .files = {{"DES.1", sheet(kInv)}, {"DES.2", sheet("")}, {"DES.4", sheet(kInvU1)}},
       .result = 1,
       .records = {},
       .said = {"Sheet DES.2"}},
      {.name = "a sheet that ends with an error stops the reading; what was read is written",
       .files = {{"DES.1", sheet(kInv)},
                 {"DES.2", sheet(kInvU1 + "W 1\nAPI 0 0 1 #=1\n")},
                 {"DES.3", sheet("I $3I1 INV E F REFDES=U3\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n")}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1"},
       .said = {"An API record outside an instance"}},
      {.name = "a later dialect's version without a point stops the sheet",
       .files = {{"DES.1", "V 51\nDW X\n" + kInvU1 + "EW\n"}},
       .result = 1,
       .records = {},
       .said = {"The version record has no point"}},
      {.name = "a bus is matched with a pin range; one member short is said and the pins stay",
       .files = {{"DES.1", sheet("AS REG PKG_TYPE=DIP16\nI $1I1 REG D[0:3] REFDES=U1\n"
                                 "API 0 0 1 #=[1:3]\n")}},
       .result = 1,
       .records = {"comp 1 U1,REG,DIP16", "net 1 D0", "net 2 D1", "net 3 D2", "net 4 D3",
                   "pin 1 3 3", "pin 1 2 2", "pin 1 1 1"},
       .said = {"the bus members and the pins differ"}},
      {.name = "a descending bus takes its pins from its first member down, by name and by range",
       .files = {{"DES.1", sheet("AS REG PKG_TYPE=DIP16\nI $1I1 REG data[2:0] REFDES=U1\n"
                                 "API 0 0 1 #=9 [5:4]\n")}},
       .result = 1,
       .records = {"comp 1 U1,REG,DIP16", "net 1 DATA2", "net 2 DATA1", "net 3 DATA0", "pin 1 3 4",
                   "pin 1 2 5", "pin 1 1 9"},
       .said = {}},
      {.name = "751 pin tokens end the sheet",
       .files = {{"DES.1",
                  [] {
                    std::string pins;
                    // Tokens N0 to N750, one more than an instance may have.
                    for (int i = 0; i < 751; ++i)
                      pins += " N" + std::to_string(i);
                    return sheet(kInv + "I $1I1 INV" + pins + " REFDES=U1\n");
                  }()}},
       .result = 1,
       // Its nets were made as their tokens were read; no component.
       .records =
           [] {
             // The token that goes over the limit makes no net, so the list ends at "net 750
             // N749". Net numbers start at 1 and the names at 0.
             std::vector<std::string> nets;
             for (int i = 0; i < 750; ++i)
               nets.push_back("net " + std::to_string(i + 1) + " N" + std::to_string(i));
             return nets;
           }(),
       .said = {"Instance 1 of symbol INV has more than 750 pins"}},
      {.name = "an instance's API count must be its pin count",
       .files = {{"DES.1", sheet(kInv + "I $1I1 INV A B REFDES=U1\nAPI 0 0 1 #=1\n")}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 1 1"},
       .said = {"Symbol INV, component U1: 1 API lines for 2 pins"}},
      {.name = "records before the drawing are skipped whatever they hold; prefixes and "
               "attribute forms are alike",
       .files = {{"DES.1", "V 5.2\nI $1I1 INV A B REFDES=U9\nAPI , , ,\nDW DES\n"
                           "AS lib:INV PKG_TYPE DIP14\nAS INV SIGNAL=VCC\nAS INV SIGNAL VDD;3\n" +
                               kInvU1 + "EW\n"}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 VDD", "net 2 A", "net 3 B", "pin 1 3 2",
                   "pin 1 2 1", "pin 1 1 3"},
       .said = {"A SIGNAL attribute of symbol INV has no \";\""}},
      {.name = "a sheet that ends before its drawing does",
       .files = {{"DES.1", "V 5.2\nK 1\n"}},
       .result = 1,
       .records = {},
       .said = {"The sheet ends before its drawing ended."}},
      {.name = "a drawing without its EW",
       .files = {{"DES.1", "V 5.2\nDW DES\n" + kInv}},
       .result = 1,
       .records = {},
       .said = {"The record keyword EOF is not a name"}},
      {.name = "an instance of a symbol without AS record ends the sheet",
       .files = {{"DES.1", sheet("I $1I1 NAND9 A REFDES=U1\nAPI 0 0 1 #=1\n")}},
       .result = 1,
       .records = {},
       .said = {"Symbol NAND9 is instanced without an AS record"}},
      {.name = "an unknown record on the sheet's last line is fatal",
       .files = {{"DES.1", "V 5.2\nDW DES\nXYZ"}},
       .result = -2,
       .records = {},
       .said = {}},
      {.name = "the netlist file is not written over a sheet of the design",
       .files = {{"DES.1", sheet(kInv)}, {"DES.2", sheet(kInvU1)}},
       .args = "-b DES.1 DES.2",
       .result = 0,
       .records = {},
       .said = {"The output DES.2 is an input of this run"}},
      {.name = "the first sheet missing is fatal",
       .files = {},
       .result = -2,
       .records = {},
       .said = {}},
      {.name = "a table that is full ends the run with its code",
       .files = {{"DES.1", sheet(kInv + "I $1I1 INV D[1:20000] E[1:20000] REFDES=U1\n")}},
       .result = -20304,
       .records = {},
       .said = {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Sheets are found by counting up from the first, so a DES.2 or DES.3 left by an earlier case
    // would be read as part of this design.
    clearDir();
    // With nothing to read, a question from the run meets the end of input at once and does not
    // wait for a terminal.
    testutil::StdinGuard noAnswers("");
    ASSERT_EQ(runDesign(c.files, c.args), c.result);
    // After a fatal error neither netlist nor report is looked at; the code is the whole result.
    if (c.result < 0) continue;
    // Only a result of 1 comes with a netlist. A case that expects none must still leave its
    // records empty, which stands for an empty netlist when the result is 1.
    if (c.result == 1) {
      EXPECT_EQ(nltest::join(output()), nltest::join(c.records));
    }
    if (c.result == 0) {
      // Result 0 belongs to the one case that names DES.2 as its output; the sheet must still hold
      // what was put there.
      EXPECT_EQ(testutil::readFile(dir / "DES.2"), sheet(kInvU1));
    }
    const std::string said = report();
    // Phrases are searched for and not the whole report, so a case states only the message it is
    // about.
    for (const auto &s : c.said)
      EXPECT_TRUE(has(said, s)) << said;
  }
}

TEST_F(ViewLogic, BlocksAreFoundInTheDesignsFolderOnlyAndNeverInACycle) {
  // LEVEL=1 makes a symbol a block whose own sheets are read, and a W record follows its instance
  // in place of API lines. A refused block ends the sheet: in the first case U1 stands behind it
  // and is missing from the netlist. The check for cycles ignores case, so "des" is caught as DES,
  // while the file is opened with the name as written. Reading a block twice finds U1 and its nets
  // again by name and adds only the pin lines a second time.
  const std::vector<Case> cases = {
      {.name = "a block that instances the design itself",
       .files = {{"DES.1", sheet(kInv + "AS DES LEVEL=1\nI $1I9 DES A\nW 1\n" + kInvU1)}},
       .result = 1,
       .records = {"net 1 A"},
       .said = {"Block DES is already on the path of designs"}},
      {.name = "a block that leads back to the design through another",
       .files = {{"DES.1", sheet(kInv + "AS BLK LEVEL=1\nI $1I9 BLK A\nW 1\n")},
                 {"BLK.1", sheet("AS des LEVEL=1\nI $1I9 des A\nW 1\n")}},
       .result = 1,
       .records = {"net 1 A"},
       .said = {"Block des is already on the path of designs"}},
      {.name = "a block instanced twice is read twice",
       .files = {{"DES.1", sheet(kInv + "AS BLK LEVEL=1\nI $1I8 BLK A\nW 1\nI $1I9 BLK A\nW 1\n")},
                 {"BLK.1", sheet(kInvU1)}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1",
                   "pin 1 2 2", "pin 1 1 1"},
       .said = {"Sheet BLK.1\r\nSheet BLK.1\r\n"}},
      {.name = "a block name with a folder separator is refused",
       .files = {{"DES.1", sheet("AS lib:../BLK LEVEL=1\nI $1I9 ../BLK A\nW 1\n")}},
       .result = 1,
       .records = {"net 1 A"},
       .said = {"Block ../BLK: a design name may not hold a folder separator"}},
      {.name = "the design's name is opened as given, not upper-cased",
       .files = {{"DES.1", sheet(kInv + "AS blk LEVEL=1\nI $1I9 blk A\nW 1\n")},
                 {"blk.1", sheet(kInvU1)},
                 {"BLK.1", sheet("I $1I2 INV A B REFDES=U2\nAPI 0 0 1 #=1\nAPI 0 0 2 #=2\n")}},
       .result = 1,
       .records = {"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1"},
       .said = {"Sheet blk.1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A BLK.1 left by the case before would be found and read, which would hide a wrong lookup.
    clearDir();
    testutil::StdinGuard noAnswers("");
    ASSERT_EQ(runDesign(c.files), c.result);
    // No condition is needed here, as the cases of this table all end with 1 and a netlist.
    EXPECT_EQ(nltest::join(output()), nltest::join(c.records));
    const std::string said = report();
    for (const auto &s : c.said)
      EXPECT_TRUE(has(said, s)) << said;
  }
}

TEST_F(ViewLogic, ABlockOutsideTheDesignsFolderIsNotFoundUnlessTheUserShowsIt) {
  // This BLK.1 lies in the folder above the design's own, so a search that went beyond sub/ would
  // find it and fail the first half of the test.
  testutil::writeFile(dir / "BLK.1", sheet(kInvU1));
  // The same content under another name and in another folder, reachable only when the user gives
  // its path.
  testutil::writeFile(dir / "elsewhere/OTHER.1", sheet(kInvU1));
  const Files design = {{"sub/DES.1", sheet(kInv + "AS BLK LEVEL=1\nI $1I9 BLK A\nW 1\n")}};
  {
    // The empty input stands for a user who gives up the dialog. The guard ends with its block,
    // before the second one takes over standard input.
    testutil::StdinGuard cancel("");
    ASSERT_EQ(runDesign(design, "-b sub/DES.1 out.vkn"), 1);
    // The net comes from the instance line itself, which is read before the block is looked for;
    // the run goes on without the block.
    EXPECT_EQ(nltest::join(output()), nltest::join({"net 1 A"}));
    // The report lies beside the design and takes its name, so it is read by its path in sub/.
    EXPECT_TRUE(
        has(testutil::readFile(dir / "sub/DES.lis"), "The design of block BLK was not found"));
  }
  {
    // One answer line with the path, its newline included. The same design then yields the content
    // of the block, merged over net A, which both of them name.
    testutil::StdinGuard shown(dir / "elsewhere/OTHER.1\n");
    ASSERT_EQ(runDesign(design, "-b sub/DES.1 out.vkn"), 1);
    EXPECT_EQ(nltest::join(output()), nltest::join({"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B",
                                                    "pin 1 2 2", "pin 1 1 1"}));
  }
}

// The dialog for a missing block is no way around the cycle guard: a
// design that the user shows is refused when it is already on the path.
TEST_F(ViewLogic, ADesignShownForAMissingBlockIsRefusedWhenItIsOnThePath) {
  // No file is given for GONE, so the run has to ask. U1 stands before the block here and
  // therefore stays in the netlist when the refusal ends the sheet.
  const Files design = {{"DES.1", sheet(kInv + kInvU1 + "AS GONE LEVEL=1\nI $1I9 GONE A\nW 1\n")}};
  // The same answer three times, so that a dialog that asks again still gets DES.1 and not the end
  // of input.
  testutil::StdinGuard shown("DES.1\nDES.1\nDES.1\n");
  ASSERT_EQ(runDesign(design), 1);
  EXPECT_EQ(nltest::join(output()),
            nltest::join({"comp 1 U1,INV,DIP14", "net 1 A", "net 2 B", "pin 1 2 2", "pin 1 1 1"}));
  const std::string said = report();
  // First and last place are the same, so the sheet was read once and the shown design was not
  // entered. That it was read at all is clear from the netlist above.
  EXPECT_EQ(said.find("Sheet DES.1"), said.rfind("Sheet DES.1")) << said;
  EXPECT_TRUE(has(said, "Block GONE is already on the path of designs")) << said;
}

// Blocks that instance the next level twice double the sheets to read at
// every level: the run takes a bounded number of block designs.
TEST_F(ViewLogic, ARunTakesABoundedNumberOfBlockDesigns) {
  Files files;
  // B0 to B18 each instance the next level twice and B19 is empty. Read in full this would take 2
  // + 4 + ... + 2^19 = 1048574 block designs, far above the limit, from only 20 small files.
  const int levels = 20;
  for (int i = 0; i < levels; ++i) {
    const std::string next = "B" + std::to_string(i + 1);
    files.push_back({"B" + std::to_string(i) + ".1",
                     i + 1 < levels ? sheet("AS " + next + " LEVEL=1\nI $1I1 " + next +
                                            " A\nW 1\nI $1I2 " + next + " A\nW 1\n")
                                    : sheet("")});
  }
  testutil::StdinGuard noAnswers("");
  // Reaching the limit is no fatal error: the run ends with 1 and says so in the report.
  ASSERT_EQ(runDesign(files, "-b B0.1 out.vkn"), 1);
  const std::string said = testutil::readFile(dir / "B0.lis");
  // The report has a line for each sheet read, so a failure shows only its first 200 characters.
  EXPECT_TRUE(has(said, "more than 10000 block designs in one run")) << said.substr(0, 200);
  size_t sheets = 0;
  // The search goes on one character behind the last find; from the same place it would find the
  // same line for ever.
  for (size_t at = said.find("Sheet "); at != std::string::npos; at = said.find("Sheet ", at + 1))
    ++sheets;
  // At most 10000 block designs of one sheet each, and the sheet of B0, which is the design itself
  // and not a block.
  EXPECT_LE(sheets, 10001u);
}

} // namespace
