// Library footprints: a footprint taken from a library file into a board,
// from the library named or from the first of the LIBRARY section that
// holds it, with what the library's components add to it; the index of
// library names; and how the reader meets a malformed library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/files/boardfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/args.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "file_bytes.h"
#include "library_fixture.h"
#include "platform/files.h"

using namespace kv;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace {

// Footprints built on the board and written into libraries in cwd/.
class LibSym : public testutil::LibraryRun {
protected:
  // Adds a footprint with pads at -padX and padX to the current board. Tests pick a different padX
  // for each library, so the position of pad 2 tells where a loaded footprint came from.
  int16_t footprint(const char *name, int32_t padX) {
    // Made once on each board and shared by all its footprints.
    if (!ThruFind("P")) {
      const int16_t p = ThruCreate();
      Thru rec;
      ThruGet(p, &rec);
      rec.name = NameCreate("P");
      rec.pad[1].shape = PAD_ROUND;
      for (int32_t &e : rec.pad[1].extent)
        e = 600;
      ThruPut(p, &rec);
    }
    const int16_t s = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(s, rec.get());
    rec->hdr.name = NameCreate(name);
    rec->hdr.pads = 2;
    rec->pad[1].x = -padX;
    rec->pad[2].x = padX;
    rec->pad[1].thru = rec->pad[2].thru = ThruFind("P");
    SymPut(s, rec.get());
    return s;
  }
  // Components are numbered from 1 in the order made, and library() relies on that when it names
  // them as owners.
  int16_t component(int16_t sym) {
    const int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.footprint = sym;
    CompPut(c, &comp);
    return c;
  }
  // A positive owner is a footprint and a negative one a component, so -2 stands for component 2.
  // Each line gets an x of its own, by which obsX() identifies it later.
  void line(int16_t owner, int32_t x) {
    auto o = std::make_unique<Obs>();
    const int16_t i = ObsCreate();
    DbDefault(KIND_OBS, o.get(), i);
    o->owner = owner;
    o->layer = 1;
    o->type = 7;
    o->corners = 2;
    o->corner[0] = ObsCorner{x, 0, 0, 0};
    o->corner[1] = ObsCorner{x + 600, 0, 0, 0};
    ObsPut(i, o.get());
  }
  void text(int16_t owner, int32_t x) {
    // Uninitialised until DbDefault fills it.
    Text rec;
    const int16_t i = TextCreate();
    DbDefault(KIND_TEXT, &rec, i);
    rec.owner = owner;
    rec.layer = 1;
    rec.x = x;
    TextPut(i, &rec);
  }
  // Saves the current board as a library and closes it.
  void saveLibrary(const std::string &name) {
    ASSERT_EQ(DbSave(at(name).c_str(), 1), 1);
    // Closed so that a test has to get the contents from the file and not from a board still open.
    DbClose();
  }
  // A library in mils holding DIP2 (pads at -padX and padX) and OTHER.
  void library(const std::string &name, int32_t padX, bool withDip = true) {
    // OTHER becomes footprint 1 and DIP2 footprint 2. Components 1 and 2 use DIP2 and component 3
    // uses OTHER, so the lines at 60, 120, 180 and 240 each have a different owner.
    board(name.c_str(), 60, 1.0 / 60000);
    const int16_t other = footprint("OTHER", 600);
    if (withDip) {
      const int16_t dip = footprint("DIP2", padX);
      line(dip, 60);
      component(dip);
      line(-1, 120); // an earlier component's outline stays behind
      component(dip);
      line(-2, 180); // the last component's comes along
      text(-2, 180);
      component(other);
      line(-3, 240);
      text(dip, 60);
    }
    saveLibrary(name);
  }
  // Walks the footprint's obstacles on the current board until the number is 0 and returns their
  // first x. The values are sorted because the chain's order is not under test.
  std::vector<int32_t> obsX(int16_t sym) {
    std::vector<int32_t> xs;
    for (int16_t i = ObsSymFirst(sym); i; i = ObsNext(i))
      xs.push_back(ObsCornersOf(ObsGetRef(i))[0].x);
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  std::vector<int32_t> textX(int16_t sym) {
    std::vector<int32_t> xs;
    for (int16_t i = TextSymFirst(sym); i; i = TextNext(i))
      xs.push_back(TextRef(i)->x);
    std::sort(xs.begin(), xs.end());
    return xs;
  }
};

// A library in mils into a board of divisor 100 whose user unit is also
// the mil.
TEST_F(LibSym, AFootprintComesFromTheLibraryNamed) {
  library("lib.llb", 600);
  const int16_t b = board("board.vek", 100, 1.0 / 100000);
  // Written in lower case on purpose: footprint names are compared without case.
  const int16_t sym = DbLoadSym("dip2", at("lib.llb").c_str());
  ASSERT_NE(sym, 0);
  EXPECT_EQ(DbCurrent(), b);
  EXPECT_EQ(DbFindByName(kLibScratchName), 0) << "the scratch database is closed";
  EXPECT_STREQ(NameStr(SymPadRef(sym, 2).name), "2");
  // Pad 2 lies at 600 in the library, and 600 times 100 / 60 is 1000.
  EXPECT_EQ(SymPadRef(sym, 2).x, 1000);
  // 60 becomes 100 and 180 becomes 300. The line of the earlier component would show as 200 and
  // that of OTHER's component as 400.
  EXPECT_EQ(obsX(sym), (std::vector<int32_t>{100, 300}))
      << "its own outline and the last component's, converted";
  EXPECT_EQ(textX(sym), (std::vector<int32_t>{100, 300}));

  struct Case {
    const char *what, *name, *lib;
  } misses[] = {
      {"a footprint the library lacks", "DIP3", "lib.llb"},
      {"a library that is not there", "DIP2", "none.llb"},
  };
  for (const Case &c : misses) {
    EXPECT_EQ(DbLoadSym(c.name, at(c.lib).c_str()), 0) << c.what;
    EXPECT_EQ(DbCurrent(), b) << c.what;
  }
  // A file that is no library is refused like a missing one: the result is 0 and the caller's
  // board stays current.
  writeFile(at("junk.llb"), "not a library");
  EXPECT_EQ(DbLoadSym("DIP2", at("junk.llb").c_str()), 0);
  EXPECT_EQ(DbCurrent(), b);
}

TEST_F(LibSym, TheFirstLibraryOfTheSectionThatHoldsItIsUsed) {
  library("a.llb", 600, false);
  library("b.llb", 1200);
  library("c.llb", 1800);
  // The search has to pass a missing file, a library without DIP2 and a file that is no library
  // before it reaches b.llb.
  writeFile(at("korvel.ini"),
            "[LIBRARY]\nA = missing.llb\nB = a.llb\nJ = junk.llb\nC = b.llb\nD = c.llb\n");
  writeFile(at("junk.llb"), "not a library");
  board("board.vek", 60, 1.0 / 60000);
  const int16_t sym = DbLoadSym("DIP2", "");
  ASSERT_NE(sym, 0);
  // The pad at 1200 identifies b.llb; c.llb would have given 1800.
  EXPECT_EQ(SymPadRef(sym, 2).x, 1200);
  EXPECT_EQ(DbLoadSym("NOWHERE", ""), 0);
}

// A library that holds the footprint but breaks off before its end record
// ends the search: the footprint is not taken from a later library.
TEST_F(LibSym, ALibraryThatBreaksOffWhileReadEndsTheSearch) {
  library("b.llb", 1200);
  library("c.llb", 1800);
  const std::string whole = readFile(at("b.llb"));
  // Cuts off the end record, so the footprint itself is still in the file but the reading cannot
  // finish.
  writeFile(at("b.llb"), whole.substr(0, whole.size() - 4 - HEADER_SIZE));
  writeFile(at("korvel.ini"), "[LIBRARY]\nB = b.llb\nC = c.llb\n");
  const int16_t b = board("board.vek", 60, 1.0 / 60000);
  EXPECT_EQ(DbLoadSym("DIP2", ""), 0);
  EXPECT_EQ(DbCurrent(), b);
  EXPECT_EQ(DbFindByName(kLibScratchName), 0);
  // The failed read must leave nothing behind in the board, not even part of the footprint.
  EXPECT_EQ(CurrentDb()->hdr.symCount, 0);
  EXPECT_NE(DbLoadSym("DIP2", at("c.llb").c_str()), 0) << "c.llb itself reads";
}

TEST_F(LibSym, ALibraryIsReadForItsNamesOnceWhileItStaysTheSame) {
  library("lib.llb", 600);
  board("board.vek", 60, 1.0 / 60000);
  // Three misses and the hit after them must together log a single load, which shows that the
  // names are remembered between calls.
  for (const char *name : {"NO1", "NO2", "NO3"})
    EXPECT_EQ(DbLoadSym(name, at("lib.llb").c_str()), 0);
  EXPECT_NE(DbLoadSym("DIP2", at("lib.llb").c_str()), 0);
  EXPECT_EQ(loadsLogged(), 1u);

  const int16_t b = DbCurrent();
  // The new contents go over lib.llb under the same path and now include NO1, which was a miss
  // before. Names remembered from the old file would still give 0.
  board("lib2", 60, 1.0 / 60000);
  footprint("NO1", 600);
  footprint("DIP2", 600);
  saveLibrary("lib.llb");
  // saveLibrary() closed the board that was current, so the destination has to be selected again.
  DbSelect(b);
  EXPECT_NE(DbLoadSym("NO1", at("lib.llb").c_str()), 0) << "a changed library is read again";
  EXPECT_EQ(loadsLogged(), 2u);
}

// Library files made byte by byte.
filebytes::Rec boardHeader(int16_t layers) {
  // A header just complete enough to be read, with the layer count at offset 128. Cases chain
  // further writes onto it to spoil one field, such as i32(80, -1) for the grid.
  return filebytes::Rec(DB_SIZE).i16(128, layers).i16(130, 1).i16(132, 1);
}

// Each case spoils one thing in an otherwise short library and runs the load on it. Damage is met
// in one of two ways: a fatal error with its own code, or a plain refusal that returns 0, restores
// the caller's board and closes the scratch database.
TEST_F(LibSym, AMalformedLibraryIsFatalOrRefused) {
  using filebytes::File;
  using filebytes::Rec;
  // A footprint of one pad needs two names before it, its own and the pad's. With DIP2 alone it is
  // fatal; with SO8 and 1 it reads, and only the search fails.
  const std::string dip = Rec(SYM_HEAD_SIZE + SYM_PAD_SIZE).i16(8, 1).b;
  File many = File().header();
  // Names wait until a record takes them, and here none does.
  for (int i = 0; i < 4003; ++i)
    many.name("N");
  struct Case {
    const char *what;
    std::string bytes;
    int32_t fatal; // 0: refused with 0
    bool debug = false;
  } cases[] = {
      {"an owner-only kind, refused by the record reader",
       File().header().frame(21, Rec(4).b).eof().b, 0},
      {"a file header inside", File().header().header().eof().b, 5243530},
      {"a short board header", File().header().frame(2, Rec(100).b).eof().b, 5243502},
      {"no layers", File().header().frame(2, boardHeader(0).b).eof().b, 5243504},
      {"31 layers", File().header().frame(2, boardHeader(31).b).eof().b, 5243505},
      {"a negative grid", File().header().frame(2, boardHeader(2).i32(80, -1).b).eof().b, 5243507},
      {"two board headers",
       File().header().frame(2, boardHeader(2).b).frame(2, boardHeader(2).b).eof().b, 5243503},
      {"a footprint short of its pad names",
       File().header().frame(2, boardHeader(2).b).name("DIP2").frame(8, dip).eof().b, 5243524},
      {"no file header first", File().frame(2, boardHeader(2).b).eof().b, 0},
      {"the file ends early", File().header().frame(2, boardHeader(2).b).b, 0},
      {"no footprint of the name",
       File().header().frame(2, boardHeader(2).b).name("SO8").name("1").frame(8, dip).eof().b, 0},
      {"a negative display grid", File().header().frame(2, boardHeader(2).i32(76, -1).b).eof().b,
       5243506},
      {"a negative via grid", File().header().frame(2, boardHeader(2).i32(84, -1).b).eof().b,
       5243508},
      {"a short layer", File().header().frame(2, boardHeader(2).b).frame(6, Rec(40).b).eof().b,
       5243501},
      {"a name of 300 characters", File().header().name(std::string(300, 'N')).eof().b, 5243511},
      {"4003 names pending", many.eof().b, 5243512},
      {"a short padstack",
       File().header().frame(2, boardHeader(2).b).name("P").frame(7, Rec(100).b).eof().b, 5243521},
      {"a component without a name",
       File().header().frame(2, boardHeader(2).b).frame(10, Rec(COMP_SIZE).b).eof().b, 5243525},
      {"a component of four names",
       File()
           .header()
           .frame(2, boardHeader(2).b)
           .name("U1")
           .name("A")
           .name("B")
           .name("C")
           .frame(10, Rec(COMP_SIZE).b)
           .eof()
           .b,
       5243525},
      {"a padstack without a name, in debug mode",
       File().header().frame(2, boardHeader(2).b).frame(7, Rec(THRU_SIZE).b).eof().b, 5243522,
       true},
      {"an obstacle of two names, in debug mode",
       File()
           .header()
           .frame(2, boardHeader(2).b)
           .name("O")
           .name("P")
           .frame(13, Rec(OBS_HEAD_SIZE).b)
           .eof()
           .b,
       5243526, true},
      {"a text without a name, in debug mode",
       File().header().frame(2, boardHeader(2).b).frame(14, Rec(TEXT_SIZE).b).eof().b, 5243528,
       true},
  };
  for (const Case &c : cases) {
    // A fatal error leaves the load halfway, so each case starts with no board open.
    closeAllBoards();
    DebugEnabled = c.debug ? 1 : 0;
    writeFile(at("bad.llb"), c.bytes);
    const int16_t b = board("board.vek", 60, 1.0 / 60000);
    // A value the load does not return here, so a 0 found later was really returned.
    int16_t got = -1;
    // For the refused cases the expected code is 0, which stands for no fatal error.
    EXPECT_EQ(fatalCode([&] { got = DbLoadSymToNewDatabase("DIP2", at("bad.llb").c_str()); }),
              c.fatal)
        << c.what;
    // Reset before the continue below, so that debug mode cannot carry over into the next case or
    // test.
    DebugEnabled = 0;
    if (c.fatal) continue;
    EXPECT_EQ(got, 0) << c.what;
    EXPECT_EQ(DbCurrent(), b) << c.what;
    EXPECT_EQ(DbFindByName(kLibScratchName), 0) << c.what;
  }
  // The file was closed on every way out: the next library opens.
  closeAllBoards();
  library("lib.llb", 600);
  board("board.vek", 60, 1.0 / 60000);
  EXPECT_NE(DbLoadSym("DIP2", at("lib.llb").c_str()), 0);
}

TEST_F(LibSym, AScratchDatabaseStaysForItsCallerAndGivesWayToTheNext) {
  library("lib.llb", 600);
  const int16_t b = board("board.vek", 60, 1.0 / 60000);
  // Returns the number of the scratch database, not of a footprint, and leaves the caller's board
  // current.
  const int16_t first = DbLoadSymToNewDatabase("DIP2", at("lib.llb").c_str());
  ASSERT_NE(first, 0);
  EXPECT_EQ(DbCurrent(), b);
  const int16_t second = DbLoadSymToNewDatabase("OTHER", at("lib.llb").c_str());
  ASSERT_NE(second, 0);
  EXPECT_EQ(DbCurrent(), b);
  DbSelect(second);
  // The library holds two footprints, but only the one asked for is in the scratch database.
  EXPECT_EQ(CurrentDb()->hdr.symCount, 1);
  EXPECT_EQ(SymFind("OTHER"), 1);
  // OTHER has no line of its own. The 240 belongs to component 3 and is unconverted, as the
  // scratch database keeps the library's units.
  EXPECT_EQ(obsX(1), (std::vector<int32_t>{240})) << "its last component's outline only";
  DbClose();
  // Both loads used the same scratch name, so the first database would be found here if the second
  // load had not closed it.
  EXPECT_EQ(DbFindByName(kLibScratchName), 0) << "the earlier one was closed";
}

} // namespace
