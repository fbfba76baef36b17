// Library padstacks and parts: a padstack the board lacks comes from the
// first library of the LIBRARY section that holds it, in the board's units;
// a component that names only its part gets the footprint the part files
// map it to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boarddb/alternates/alt.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/libthru.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "library_fixture.h"
#include "platform/files.h"

using namespace kv;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// Padstacks built on the board and written into libraries in cwd/.
class LibThru : public testutil::LibraryRun {
protected:
  Db header() {
    Db h;
    DbGet(&h);
    return h;
  }
  // A round padstack of the given extent on layer 1.
  int16_t padstack(const char *name, int32_t extent) {
    // The new padstack is read back before it is changed, so every field not set here keeps the
    // value it had after the create.
    const int16_t p = ThruCreate();
    Thru rec;
    ThruGet(p, &rec);
    rec.name = NameCreate(name);
    rec.pad[1].shape = PAD_ROUND;
    // All extents get the same value, so a test may look at extent[0] alone.
    for (int32_t &e : rec.pad[1].extent)
      e = extent;
    ThruPut(p, &rec);
    return p;
  }
  // Adds a footprint with a single pad, number 1, drilled by the given padstack. Pads are counted
  // from 1, so pad[0] is left alone.
  void footprint(const char *name, int16_t thru) {
    const int16_t s = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(s, rec.get());
    rec->hdr.name = NameCreate(name);
    rec->hdr.pads = 1;
    rec->pad[1].thru = thru;
    SymPut(s, rec.get());
  }
  // A library in mils holding the padstacks given, and a footprint DIP1.
  void library(const std::string &name, std::initializer_list<const char *> thrus, int32_t extent) {
    // The unit matters to the conversion test: 600 counts of 1/60000 and 1000 counts of 1/100000
    // are both 0.01.
    board(name.c_str(), 60, 1.0 / 60000);
    // PAD is made whatever the list holds, so DIP1 has a padstack to refer to even when a test
    // passes an empty list.
    int16_t first = padstack("PAD", 600);
    for (const char *n : thrus)
      padstack(n, extent);
    footprint("DIP1", first);
    // The save must come before the close. A failed ASSERT returns from this helper only, so the
    // calling test would carry on without its library.
    ASSERT_EQ(DbSave(at(name).c_str(), 1), 1);
    DbClose();
  }
};

TEST_F(LibThru, APadstackComesFromTheFirstLibraryThatHoldsIt) {
  // VIA30 is in two libraries with different extents, so the extent read later tells which one
  // supplied it: 600 becomes 1000 on the board, 1200 would become 2000.
  library("a.llb", {"SMD"}, 300);
  library("b.llb", {"VIA30"}, 600);
  library("c.llb", {"VIA30"}, 1200);
  // Ahead of b.llb the search meets a file that does not exist, a library without VIA30 and a file
  // that is no library. None of them may end the search.
  writeFile(at("korvel.ini"), "[LIBRARY]\nA = missing.llb\nB = a.llb\nJ = junk.llb\nC = b.llb\n"
                              "D = c.llb\n");
  writeFile(at("junk.llb"), "not a library");
  const int16_t b = board("board.vek", 100, 1.0 / 100000);
  // Taken before the first load, so the later count shows that two successful calls added one
  // padstack between them.
  const int16_t before = header().thruCount;
  const int16_t p = DbLoadThru("VIA30");
  ASSERT_GT(p, 0);
  // Reading a library must leave the caller's board current, since the store calls that follow act
  // on the current board.
  EXPECT_EQ(DbCurrent(), b);
  EXPECT_EQ(ThruFind("VIA30"), p);
  Thru rec;
  ThruGet(p, &rec);
  EXPECT_EQ(rec.pad[1].extent[0], 1000) << "600 mils in the board's units";
  EXPECT_EQ(DbLoadThru("via30"), p) << "a library name matches in any case; the copy is reused";
  EXPECT_EQ(header().thruCount, before + 1);
  // A name that is not found and an empty name both give 0 and are not fatal.
  EXPECT_EQ(DbLoadThru("NOWHERE"), 0);
  EXPECT_EQ(DbLoadThru(""), 0);
  EXPECT_EQ(DbCurrent(), b);
}

TEST_F(LibThru, ALibraryIsReadForItsPadstackNamesOnce) {
  library("lib.llb", {"VIA30"}, 600);
  writeFile(at("korvel.ini"), "[LIBRARY]\nL = lib.llb\n");
  board("board.vek", 60, 1.0 / 60000);
  // Three different names are asked for, so remembering a single failed name would not be enough:
  // the library's list of names has to be kept between calls for one load to be logged.
  for (const char *name : {"NO1", "NO2", "NO3"})
    EXPECT_EQ(DbLoadThru(name), 0);
  EXPECT_EQ(loadsLogged(), 1u);
}

TEST_F(LibThru, APartGetsTheFootprintItsPartFileNames) {
  // No extra padstacks are needed: the library still holds PAD and DIP1.
  library("lib.llb", {}, 600);
  writeFile(at("korvel.ini"), "[LIBRARY]\nL = lib.llb\n");
  // R1 is mapped to a footprint that the library lacks, which separates a failed footprint load
  // from a part with no mapping.
  writeFile(at("user.prt"), "74LS00 - DIP1\nR1 - RES400\n");
  board("board.vek", 60, 1.0 / 60000);
  struct Case {
    const char *what, *part;
    int16_t result;
  } cases[] = {
      {"loaded from the library", "74LS00", 1},
      {"already on the board", "74LS00", 1},
      {"a footprint no library holds", "R1", 0},
      {"a part no file maps", "7400", 0},
      {"no part name", "", 0},
  };
  // The order of the rows counts: the first brings DIP1 onto the board and the second must find it
  // there.
  for (const Case &c : cases) {
    Comp rec;
    DbDefault(KIND_COMP, &rec, 1);
    rec.partName = *c.part ? NameCreate(c.part) : 0;
    // Cleared for each row, so a footprint seen afterwards was set by DbLoadPart and a failed call
    // must leave it 0.
    rec.footprint = 0;
    EXPECT_EQ(DbLoadPart(1, &rec), c.result) << c.what;
    EXPECT_EQ(rec.footprint, c.result ? SymFind("DIP1") : 0) << c.what;
  }
  EXPECT_EQ(header().symCount, 1) << "the footprint was loaded once";
}

TEST_F(LibThru, APartResolvedInsideAChangeSetKeepsItsFootprintWhenCommitted) {
  // A reader asks for the footprint inside a change set that it commits
  // only when the part was resolved.
  library("lib.llb", {}, 600);
  writeFile(at("korvel.ini"), "[LIBRARY]\nL = lib.llb\n");
  writeFile(at("user.prt"), "74LS00 - DIP1\n");
  board("board.vek", 60, 1.0 / 60000);
  struct Case {
    const char *part;
    int16_t result;
  } cases[] = {{"74LS00", 1}, {"7400", 0}};
  for (const Case &c : cases) {
    Comp rec;
    DbDefault(KIND_COMP, &rec, 1);
    rec.partName = NameCreate(c.part);
    rec.footprint = 0;
    // The footprint is created while the change set is open, so its record belongs to the set
    // until AltPop commits it or drops it.
    AltPush();
    const int16_t got = DbLoadPart(1, &rec);
    // A resolved part commits and an unresolved one rolls back; either way the set must be closed
    // before the next row pushes another.
    AltPop(got == 1);
    EXPECT_EQ(got, c.result) << c.part;
    EXPECT_EQ(AltIsOpen(), false) << c.part;
    if (got == 1) {
      EXPECT_EQ(rec.footprint, SymFind("DIP1")) << c.part;
      // SymFind gives 0 for a missing footprint, so equality alone would also hold if both were 0.
      EXPECT_GT(rec.footprint, 0) << c.part;
    }
  }
  EXPECT_EQ(header().symCount, 1);
}

// Each entry point checks for a board itself and has its own fatal code, so the code tells which
// call was made too early.
TEST_F(LibThru, NoBoardIsFatal) {
  Comp rec{};
  EXPECT_EQ(fatalCode([] { DbLoadThru("X"); }), 5242404);
  EXPECT_EQ(fatalCode([&] { DbLoadPart(1, &rec); }), 5242405);
}

} // namespace
