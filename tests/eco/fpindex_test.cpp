// The library index, the package pin check against a footprint, and the
// [SCHGLOBAL] divisor: libraries and settings files written into a
// temporary folder that is the current folder for the test.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/fpresolve.h"
#include "eco/run.h"
#include "frame/status.h"
#include "platform/answer.h"
#include "tests/testutil.h"

namespace {

using testutil::writeFile;

// Each test runs in a temporary folder that is the current folder, so the korvel.ini, user.prt and
// libraries it writes are the ones the code under test reads. A library is built as a database,
// saved and closed before database "a" is opened in the role of file A. Tests of the index then
// load it and look names up, while tests of packages and components fill the file B store by hand,
// call the resolver or the pin check, and compare the store and the report text. Status, ini, run,
// file B and index state are global, which is why they are reset both before and after a test.
class EcoLibraries : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    kv::ComIniReset();
    eco::ResetRun();
    eco::ResetFileB();
    eco::FpIndexForget();
  }
  void TearDown() override {
    // Tests leave their databases open, so this closes until none is current; otherwise the next
    // test would start with a leftover database.
    while (kv::CurrentDb())
      kv::DbClose();
    eco::FpIndexForget();
    eco::ResetRun();
    eco::ResetFileB();
    kv::ComIniReset();
  }
  // A footprint named name with one pad per pad name, on the via padstack.
  static int16_t footprint(const char *name, std::initializer_list<const char *> pads) {
    // The new symbol is read back, filled in and stored again under the same number, which is what
    // the caller gets.
    int16_t sym = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(sym, rec.get());
    rec->hdr.name = NameCreate(name);
    rec->hdr.pads = int16_t(pads.size());
    int i = 0;
    for (const char *pad : pads) {
      // Pads count from 1, so entry 0 is not written. For {"3", "1", "2"} pad "3" lands in entry 1
      // at x = 100 and pad "2" in entry 3 at x = 300.
      rec->pad[++i] = SymPad{};
      rec->pad[i].name = NameCreate(pad);
      rec->pad[i].x = 100 * i;
      rec->pad[i].thru = 1;
    }
    SymPut(sym, rec.get());
    return sym;
  }
  // Builds a library by saving a database that holds one footprint. A failed ASSERT here leaves
  // this helper but not the test that called it, and the database then stays open until TearDown.
  void library(const std::string &file, const char *name,
               std::initializer_list<const char *> pads) {
    CreateDatabase(file.c_str());
    DbInit();
    footprint(name, pads);
    ASSERT_EQ(DbSave((dir / file).c_str(), 1), 1);
    kv::DbClose();
  }
  testutil::TempDir dir;
  // Must be declared after dir: it is initialised from dir.path, and since members are destroyed
  // in reverse order the guard ends while the folder still exists.
  testutil::ChdirGuard cwd{dir.path};
  testutil::EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
};

// Soic8 and SOIC8 are the same name once case is ignored, and they sit in different libraries, so
// the path found tells which of the two won.
TEST_F(EcoLibraries, TheLibraryListedFirstWinsAndCaseIsIgnored) {
  library("one.llb", "Soic8", {"1", "2"});
  library("two.llb", "SOIC8", {"1"});
  library("three.llb", "DIP14", {"1"});
  writeFile(dir / "korvel.ini",
            "[LIBRARY]\nA = " + (dir / "one.llb") + "\nB = " + (dir / "two.llb") +
                "\nC = " + (dir / "missing.llb") + "\nD = " + (dir / "three.llb") + "\n");
  CreateDatabase("a");
  DbInit();
  eco::FpIndexLoad();
  EXPECT_EQ(eco::FpIndexLibraries(), 3) << "the missing library is skipped";
  // Three names from three libraries: the second SOIC8 is counted although a lookup does not
  // return it.
  EXPECT_EQ(eco::FpIndexNames(), 3);
  struct Case {
    const char *name, *library;
  } cases[] = {{"soic8", "one.llb"}, {"SOIC8", "one.llb"}, {"dip14", "three.llb"}, {"QFP", ""}};
  for (const Case &c : cases) {
    // A fresh string for each case, so the empty path expected for QFP cannot be hidden by the
    // previous result.
    std::string path;
    eco::FpIndexFind(c.name, path);
    EXPECT_EQ(path, *c.library ? dir / c.library : "") << c.name;
  }
  // Loading the index reads other databases, and the code that follows works on the current one,
  // so file A must be current again afterwards.
  EXPECT_STREQ(kv::CurrentDb()->name.c_str(), "a") << "file A stays current";
}

// The footprints file B names: from file A, from a library, through the
// part files, or not at all (then the part name is tried later).
TEST_F(EcoLibraries, FootprintsNamedByFileBAreFoundOrLeftForThePartName) {
  library("one.llb", "SOIC8", {"1", "2"});
  library("two.llb", "DIP8", {"1", "2"});
  writeFile(dir / "korvel.ini",
            "[LIBRARY]\nA = " + (dir / "one.llb") + "\nB = " + (dir / "two.llb") + "\n");
  writeFile(dir / "user.prt", "OLDDIP - DIP8\n");
  kv::PrtForget();
  CreateDatabase("a");
  DbInit();
  // Created directly in file A, so it resolves without a library and leaves no line in the
  // listing.
  int16_t own = footprint("OWN", {"1"});
  eco::FpIndexLoad();
  ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
  eco::Run().listing.open = true;
  eco::EcoSizeTables();
  eco::FileBStore &b = eco::FileB();
  for (const char *fp : {"own", "soic8", "olddip", "nowhere"}) {
    std::string upper = fp; // as the reader leaves file B's names
    for (char &c : upper)
      c = char(std::toupper(c));
    Comp comp{};
    comp.name = NameCreate(("U_" + upper).c_str());
    b.comp.push_back(comp);
    // Pushed in step with the component, so a component and its footprint name share one number.
    b.compFootprintName.push_back(NameCreate(upper.c_str()));
  }
  ASSERT_EQ(eco::EcoResolveFootprints(), 1);
  // File B's tables count from 1, so the first component pushed is number 1. A resolved footprint
  // is stored as the negated symbol number, and 0 means none was found.
  EXPECT_EQ(b.comp[1]->footprint, -own);
  // The number is looked up after the call because the library footprint enters file A only while
  // names are resolved.
  EXPECT_EQ(b.comp[2]->footprint, -SymFind("SOIC8"));
  EXPECT_EQ(b.comp[3]->footprint, -SymFind("DIP8"));
  // Without this the check above could pass on a failed lookup, since 0 equals -0.
  EXPECT_NE(SymFind("DIP8"), 0);
  EXPECT_EQ(b.comp[4]->footprint, 0);
  eco::Run().listing.file.Commit();
  EXPECT_EQ(testutil::readFile(dir / "r.LIS"),
            "Adding footprint SOIC8\r\n"
            "Found footprint DIP8 from PRT file for original FP OLDDIP, comp U_OLDDIP\r\n"
            "Warning: Unable to find footprint NOWHERE for comp U_NOWHERE.  Will try part "
            "name.\r\n");
  kv::PrtForget();
}

// The settings file exists and has a section, so it is the absence of [LIBRARY] that is tested and
// not the absence of the file.
TEST_F(EcoLibraries, WithoutALibrarySectionTheIndexIsEmpty) {
  writeFile(dir / "korvel.ini", "[OTHER]\nA = b\n");
  CreateDatabase("a");
  DbInit();
  eco::FpIndexLoad();
  EXPECT_EQ(eco::FpIndexNames(), 0);
}

// Pads in the order 3, 1, 2 turn package pins 1, 2, 3, 4 into 3, 1, 2, and pin 4 is dropped.
TEST_F(EcoLibraries, APackageTakesTheOrderOfTheFootprintsPads) {
  CreateDatabase("a");
  DbInit();
  int16_t sym = footprint("SOT", {"3", "1", "2"});
  ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
  eco::Run().listing.open = true;
  eco::EcoSizeTables();
  eco::FileBStore &b = eco::FileB();
  eco::PackB pack;
  pack.hdr.name = NameCreate("TR");
  eco::SymB pins;
  pins.hdr.reserved10 = 0x1000;
  for (const char *name : {"1", "2", "3", "4"}) {
    PackPin pin{};
    pin.name = NameCreate(name);
    pin.gate = NameCreate(name); // marks the pin in the result
    pack.pins.push_back(pin);
    SymPad pad{};
    pad.name = pin.name;
    pins.pads.push_back(pad);
  }
  b.pack.push_back(pack);
  // Both stores were empty, so the package and its pin record each become number 1, the number
  // given to the check.
  b.sym.push_back(pins);
  EXPECT_EQ(eco::FpPinCheck(1, sym), 0) << "pin 4 has no pad";
  // The result 0 reports the error, yet the package has still been rewritten to match the
  // footprint.
  ASSERT_EQ(b.pack[1]->pins.size(), 3u);
  EXPECT_STREQ(NameStr(b.pack[1]->pins[0].gate), "3");
  EXPECT_STREQ(NameStr(b.pack[1]->pins[1].gate), "1");
  EXPECT_STREQ(NameStr(b.pack[1]->pins[2].gate), "2");
  EXPECT_EQ(eco::Run().errorCount, 1);
  eco::Run().listing.file.Commit();
  EXPECT_EQ(testutil::readFile(dir / "r.LIS"),
            "ERROR: Pin \"4\" in package TR wasn't defined by footprint SOT\r\n"
            "Changing package TR from 4 pins to 3 pins\r\n");
}

// A pad's name given to two package pins takes both (the later gives the
// pin) and is no error; a pad no pin names gets the default pin of its
// position; the record keeps only the package's name, uid and header word.
TEST_F(EcoLibraries, APadNamedByTwoPinsTakesBothAndAnUnnamedPadGetsTheDefaultPin) {
  CreateDatabase("a");
  DbInit();
  int16_t sym = footprint("SOT", {"2", "1", "3"});
  ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
  eco::Run().listing.open = true;
  eco::EcoSizeTables();
  eco::FileBStore &b = eco::FileB();
  eco::PackB pack;
  pack.hdr.name = NameCreate("TR");
  pack.hdr.id = -17;
  pack.hdr.flags = PACK_FLAG_WITHIN;
  // Set to a value other than 0 so that the 0 expected later shows the field was cleared and not
  // just left alone.
  pack.hdr.reserved12 = 99;
  eco::SymB pins;
  pins.hdr.reserved10 = 0x1000;
  // Against pads 2, 1, 3 this gives C for pad 2, A for pad 1 and the default pin for pad 3. Three
  // pins become three, so the listing has no line about a changed pin count.
  for (auto [name, gate] : {std::pair{"1", "A"}, {"2", "B"}, {"2", "C"}}) {
    PackPin pin{};
    pin.name = NameCreate(name);
    pin.gate = NameCreate(gate);
    pack.pins.push_back(pin);
    SymPad pad{};
    pad.name = pin.name;
    pins.pads.push_back(pad);
  }
  pack.hdr.pins = 3;
  b.pack.push_back(pack);
  b.sym.push_back(pins);
  EXPECT_EQ(eco::FpPinCheck(1, sym), 1);
  EXPECT_EQ(eco::Run().errorCount, 0);
  const eco::PackB &got = *b.pack[1];
  ASSERT_EQ(got.pins.size(), 3u);
  EXPECT_STREQ(NameStr(got.pins[0].gate), "C") << "the later pin of the name";
  EXPECT_STREQ(NameStr(got.pins[1].gate), "A");
  EXPECT_EQ(got.pins[2].gate, 0u);
  EXPECT_STREQ(NameStr(got.pins[2].name), "3") << "the default pin of position 3";
  EXPECT_EQ(got.hdr.id, -17);
  EXPECT_EQ(got.hdr.flags, PACK_FLAG_WITHIN);
  EXPECT_EQ(got.hdr.reserved12, 0);
  EXPECT_EQ(got.hdr.pins, 3);
  eco::Run().listing.file.Commit();
  EXPECT_EQ(testutil::readFile(dir / "r.LIS"),
            "Pin \"2\" in footprint SOT is used more than once by package TR\r\n"
            "Pin \"3\" in footprint SOT wasn't defined by package TR\r\n");
}

// The divisor is 60 after a reset, and each good line replaces it. In the case with 2x, 100 is
// taken, B ends the reading and C = 300 is not reached. The call returns 1 even then.
TEST_F(EcoLibraries, SchGlobalGivesTheDefaultDivisorUntilALineIsWrong) {
  struct Case {
    const char *name, *ini;
    int32_t divisor;
  } cases[] = {
      {"a later line overrides", "[SCHGLOBAL]\nA = 100\nB = 254\n", 254},
      {"an empty value gives 0", "[SCHGLOBAL]\nA =\n", 0},
      {"a letter stops the reading", "[SCHGLOBAL]\nA = 100\nB = 2x\nC = 300\n", 100},
      {"past 32 bits is out of range", "[SCHGLOBAL]\nA = 99999999999\n", 60},
      {"another section is not read", "[SCHGLOBALS]\nA = 100\n", 60},
  };
  for (const Case &c : cases) {
    // Both resets are needed in each round: a divisor kept from the round before would show 100
    // where 60 is expected, and settings already read could hide the new file.
    eco::ResetRun();
    kv::ComIniReset();
    writeFile(dir / "korvel.ini", c.ini);
    EXPECT_EQ(eco::EcoReadSchGlobal(), 1) << c.name;
    EXPECT_EQ(eco::Run().defaultUserDiv, c.divisor) << c.name;
  }
}

// A footprint with fewer pads than its component's package has pins fails
// the check: the error report says so, and the dialog that follows opens
// with the discrepancy; without an answer it is cancelled.
TEST_F(EcoLibraries, APinDisagreementGoesToTheErrorReportAndTheDialogSaysSo) {
  CreateDatabase("a");
  DbInit();
  footprint("SOT", {"1", "2"});
  ASSERT_TRUE(eco::Run().errors.file.Open(dir / "r.ERR"));
  eco::Run().errors.open = true;
  eco::EcoSizeTables();
  eco::FileBStore &b = eco::FileB();
  eco::PackB pack;
  pack.hdr.name = NameCreate("TR");
  eco::SymB pins;
  pins.hdr.reserved10 = 0x1000;
  // Only the pin record is filled and the package's own pin list stays empty, so the 3 pins in the
  // report are counted from this record.
  for (const char *name : {"1", "2", "3"}) {
    SymPad pad{};
    pad.name = NameCreate(name);
    pins.pads.push_back(pad);
  }
  b.pack.push_back(pack);
  b.sym.push_back(pins);
  // Empty input means the dialog gets no answer.
  testutil::StdinGuard in("");
  bool defer = false, asked = false;
  std::string name;
  EXPECT_EQ(eco::FpResolve("U1", "sot", defer, eco::ResolveMode::ByFootprint, asked, 1, name), 0);
  EXPECT_TRUE(asked) << "cancelled";
  // The name was passed as "sot" and comes back in upper case.
  EXPECT_EQ(name, "SOT");
  eco::Run().errors.file.Commit();
  // The runs of spaces, the tabs and the line breaks inside the sentence are part of the message
  // and are compared byte for byte.
  EXPECT_EQ(testutil::readFile(dir / "r.ERR"),
            "ERROR: Electrical package TR for comp U1 has 3 pins,                \r\n but "
            "footprint SOT has only 2 pins. \t\t\t\t\r\nPlease assign a footprint with at "
            "least 3 pins.\r\n");
}

// "Defer all edits" closes the dialog as OK; from then on no dialog is
// shown in the run, so no further answer is read.
TEST_F(EcoLibraries, DeferringAllEditsShowsNoFurtherDialog) {
  CreateDatabase("a");
  DbInit();
  eco::EcoSizeTables();
  // The first line answers the dialog. The second is a marker that must still be unread at the
  // end.
  testutil::StdinGuard in("Defer all edits\nleft for later\n");
  bool defer = false, asked = false;
  std::string name;
  EXPECT_EQ(eco::FpResolve("U1", "NOWHERE", defer, eco::ResolveMode::ByFootprint, asked, 0, name),
            1);
  EXPECT_TRUE(defer);
  EXPECT_FALSE(asked) << "closed with OK: the name is looked up again";
  // The flag set by the first call is passed in again, so this unknown name fails at once with 0
  // and without a dialog.
  EXPECT_EQ(eco::FpResolve("U2", "ELSEWHERE", defer, eco::ResolveMode::ByPartName, asked, 0, name),
            0);
  EXPECT_TRUE(eco::FpDeferred());
  std::string next;
  ASSERT_TRUE(platform::ReadAnswer("", next));
  EXPECT_EQ(next, "left for later");
}

// A footprint that agrees with the package passes without a dialog.
TEST_F(EcoLibraries, AFootprintThatAgreesWithItsPackageNeedsNoDialog) {
  CreateDatabase("a");
  DbInit();
  // The pads are in the opposite order to the package's pins, which shows that agreement does not
  // depend on order.
  footprint("SOT", {"2", "1"});
  eco::EcoSizeTables();
  eco::FileBStore &b = eco::FileB();
  eco::PackB pack;
  pack.hdr.name = NameCreate("TR");
  eco::SymB pins;
  pins.hdr.reserved10 = 0x1000;
  for (const char *name : {"1", "2"}) {
    SymPad pad{};
    pad.name = NameCreate(name);
    pins.pads.push_back(pad);
  }
  b.pack.push_back(pack);
  b.sym.push_back(pins);
  testutil::StdinGuard in("unread\n");
  bool defer = false, asked = false;
  std::string name;
  // A result of 1 with asked true means the footprint is accepted. The deferring test gets 1 with
  // asked false, which asks for another lookup.
  EXPECT_EQ(eco::FpResolve("U1", "SOT", defer, eco::ResolveMode::ByFootprint, asked, 1, name), 1);
  EXPECT_TRUE(asked);
  std::string next;
  // The line is still there to be read, so no dialog consumed it.
  ASSERT_TRUE(platform::ReadAnswer("", next));
  EXPECT_EQ(next, "unread");
}

// FP103 is in the library listed last, so finding it shows that neither the list of libraries nor
// the names are cut short at 101.
TEST_F(EcoLibraries, EveryListedLibraryIsIndexedBeyondAHundredAndOne) {
  std::string ini = "[LIBRARY]\n";
  for (int i = 1; i <= 103; ++i) {
    std::string file = "lib" + std::to_string(i) + ".llb";
    library(file, ("FP" + std::to_string(i)).c_str(), {"1"});
    ini += "L" + std::to_string(i) + " = " + (dir / file) + "\n";
  }
  writeFile(dir / "korvel.ini", ini);
  CreateDatabase("a");
  DbInit();
  eco::FpIndexLoad();
  EXPECT_EQ(eco::FpIndexLibraries(), 103);
  std::string path;
  eco::FpIndexFind("fp103", path);
  EXPECT_EQ(path, dir / "lib103.llb");
}

} // namespace
