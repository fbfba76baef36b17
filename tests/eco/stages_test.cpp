// The stages of ecomerge in process: the unit conversion's arithmetic, the
// progress bar, the count line, the multi-part join and the component
// passes of the matching, each on a file-B store filled by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/match.h"
#include "eco/merge.h"
#include "eco/run.h"
#include "frame/status.h"
#include "tests/eco/merge_fixture.h"
#include "tests/testutil.h"

namespace {

using eco::FileB;

// Each length is divided by from and then multiplied by to: 125 / 60 gives 2, times 100 gives 200,
// where multiplying first would give 208. The product is formed in 64 bits, so 100000000 * 1000 is
// seen to pass INT32_MAX and is held there with clamped raised. COORD_UNSET and a zero from leave
// the value as it came.
TEST(EcoRescale, LengthsAreDividedFirstTruncatingTowardZeroIn64Bits) {
  struct Case {
    const char *name;
    int64_t from, to;
    int32_t in, out;
    int clamped;
  } cases[] = {
      {"60 to 100 truncates before multiplying", 60, 100, 125, 200, 0},
      {"negative lengths truncate toward zero", 60, 100, -125, -200, 0},
      {"the unset value stays unset", 60, 100, COORD_UNSET, COORD_UNSET, 0},
      {"100 to 60 shrinks", 100, 60, 1000, 600, 0},
      {"a result past 32 bits is held", 1, 1000, 100000000, INT32_MAX, 1},
      {"a negative result past 32 bits is held", 1, 1000, -100000000, INT32_MIN, 1},
      {"no divisor leaves the length", 0, 100, 77, 77, 0},
  };
  for (const Case &c : cases) {
    // A new object for each case, so that a clamp counted in one case cannot show up in the next.
    eco::Rescale r{.from = c.from, .to = c.to};
    EXPECT_EQ(r.length(c.in), c.out) << c.name;
    EXPECT_EQ(r.clamped, c.clamped) << c.name;
  }
}

// The same divide-then-multiply rule, with the limit set by the field's type. 30000 / 60 * 100 is
// 50000, too much for a signed obstacle width, so 32767 is kept; 30000 / 10 * 20 is 60000, which
// an unsigned corner width can still hold.
TEST(EcoRescale, WidthsOf16BitsNeverWrap) {
  struct Case {
    const char *name;
    int64_t from, to;
    int32_t in, out;
    bool corner; // connection corner width (unsigned) or obstacle width
    int clamped;
  } cases[] = {
      {"an obstacle width scales", 60, 100, 600, 1000, false, 0},
      {"an obstacle width past 32767 is held", 60, 100, 30000, 32767, false, 1},
      {"a corner width past 65535 is held, not wrapped", 10, 20, 40000, 65535, true, 1},
      {"a corner width within 16 bits scales", 10, 20, 30000, 60000, true, 0},
      {"a corner width shrinks by the grid", 25, 10, 100, 40, true, 0},
  };
  for (const Case &c : cases) {
    eco::Rescale r{.from = c.from, .to = c.to};
    // The table keeps its inputs in 32 bits because 40000 fits uint16_t but not int16_t; the
    // corner flag picks the call whose parameter can carry the value. The result is compared in 32
    // bits too, so 60000 is not read as a negative number.
    int32_t got = c.corner ? r.cornerWidth(uint16_t(c.in)) : r.width16(int16_t(c.in));
    EXPECT_EQ(got, c.out) << c.name;
    EXPECT_EQ(r.clamped, c.clamped) << c.name;
  }
}

TEST(EcoReports, TheCountLineCountsIn32Bits) {
  EXPECT_EQ(eco::CountLine(0), "No errors found\n");
  EXPECT_EQ(eco::CountLine(1), "1 error found\n");
  EXPECT_EQ(eco::CountLine(2), "2 errors found\n");
  EXPECT_EQ(eco::CountLine(65536), "65536 errors found\n") << "a 16-bit count would say none";
  // The error count belongs to the whole process, so whatever earlier tests counted has to be
  // cleared before the exact total can be checked.
  eco::ResetRun();
  for (int i = 0; i < 65536; ++i)
    eco::CountError();
  EXPECT_EQ(eco::Run().errorCount, 65536);
  eco::ResetRun();
}

// A frame is one space and 74 columns, 75 characters in all. The position runs from 0 to 74: at 0
// only the backslash is visible, at 74 only the slash, and the 76th call draws position 0 again.
TEST(EcoReports, TheSpinnerMovesOneColumnAFrameAndWrapsAfter75) {
  // The spinner keeps its position between calls, so the expected frames hold only when counting
  // starts from a reset.
  eco::ResetRun();
  char text[80];
  eco::EcoSpinner(text);
  EXPECT_EQ(std::string(text), " \\" + std::string(73, '.')) << "position 0: the slash is off";
  eco::EcoSpinner(text);
  EXPECT_EQ(std::string(text), " /\\" + std::string(72, '.'));
  // Two frames are drawn already; these 72 calls draw positions 2 to 73, and the last of them has
  // the pair in the final two columns.
  for (int i = 2; i < 74; ++i)
    eco::EcoSpinner(text);
  EXPECT_EQ(std::string(text), " " + std::string(72, '.') + "/\\");
  eco::EcoSpinner(text);
  EXPECT_EQ(std::string(text), " " + std::string(73, '.') + "/") << "the last column";
  eco::EcoSpinner(text);
  EXPECT_EQ(std::string(text), " \\" + std::string(73, '.')) << "back to the start";
  EXPECT_EQ(std::strlen(text), 75u);
  eco::ResetRun();
}

// A current board for the name table and file A's stores, and an empty
// file-B store; the reports go to files of the fixture's folder.
class EcoStore : public ecotest::MergeFixture {
protected:
  // Adds a package and its footprint with pins and pads named "1", "2" and so on. Each call
  // appends one entry to both lists, so the returned index is good for pack and sym alike; the
  // tests rely on that.
  int16_t addPackage(const char *name, int pins) {
    eco::PackB pack;
    pack.hdr.name = NameCreate(name);
    for (int i = 1; i <= pins; ++i) {
      PackPin pin{};
      pin.name = NameCreate(std::to_string(i).c_str());
      pack.pins.push_back(pin);
    }
    // The header has a pin count of its own beside the vector, and the two must agree; the same
    // goes for the pads below.
    pack.hdr.pins = int16_t(pins);
    eco::SymB sym;
    sym.hdr.name = pack.hdr.name;
    sym.hdr.reserved10 = 0x1000; // byte 11: a package footprint
    sym.pads.resize(size_t(pins));
    for (int i = 0; i < pins; ++i)
      sym.pads[i].name = pack.pins[i].name;
    sym.hdr.pads = int16_t(pins);
    FileB().pack.push_back(pack);
    FileB().sym.push_back(sym);
    return int16_t(FileB().pack.size() - 1);
  }
  int16_t addComp(const char *name, int16_t package, int32_t x = 0, int32_t y = 0,
                  int16_t footprint = 0) {
    Comp comp{};
    comp.name = NameCreate(name);
    comp.package = package;
    comp.x = x, comp.y = y;
    comp.footprint = footprint;
    FileB().comp.push_back(comp);
    // Pushed along with the component so that the two lists keep the same length and one index
    // fits both.
    FileB().compFootprintName.push_back(0);
    return int16_t(FileB().comp.size() - 1);
  }
  void addPin(int16_t comp, const char *pin) {
    eco::PinNode node;
    // The node refers to its pin by name, not by number: PIN_BY_NAME goes in the number field and
    // pinName says which pin is meant.
    node.comp = comp, node.pin = PIN_BY_NAME, node.pinName = NameCreate(pin);
    FileB().pins.push_back(node);
  }
};

// Three components are named U1. The second brings another package, so its one pin is appended to
// P1 as gate B, making 2 + 1 = 3 pins. The third already has P1, so it adds no pins. R1 is no part
// of U1, but it uses P2 and has to be moved to P1 when P2 is emptied.
TEST_F(EcoStore, PartsOfOneComponentAreJoinedUnderTheFirstWithGateTags) {
  int16_t p1 = addPackage("P1", 2), p2 = addPackage("P2", 1);
  int16_t u1 = addComp("U1", p1), r1 = addComp("R1", p2), u1b = addComp("U1", p2);
  int16_t u1c = addComp("U1", p1);
  // Both connections start on parts that the join removes, so they have to be moved to the first
  // U1 or they would refer to empty entries.
  addPin(u1b, "1");
  addPin(u1c, "2");
  eco::EcoMergeMultiPart();
  const eco::FileBStore &b = FileB();
  // A removed entry stays in its list as an empty optional, so the indexes taken before the join
  // can still be used after it.
  ASSERT_TRUE(b.pack[p1]);
  ASSERT_EQ(b.pack[p1]->pins.size(), 3u);
  EXPECT_EQ(b.pack[p1]->hdr.pins, 3);
  // Pins 0 and 1 are P1's own; index 2 is the first one appended.
  EXPECT_STREQ(NameStr(b.pack[p1]->pins[2].gate), "B");
  EXPECT_EQ(b.pack[p1]->pins[2].gateNum, 2);
  EXPECT_EQ(b.sym[p1]->pads.size(), 3u) << "the package footprint grows with it";
  EXPECT_FALSE(b.pack[p2]) << "the second part's package went into the first";
  EXPECT_FALSE(b.comp[u1b]);
  EXPECT_FALSE(b.comp[u1c]) << "a later part of the same package is dropped";
  ASSERT_TRUE(b.comp[r1]);
  EXPECT_EQ(b.comp[r1]->package, p1) << "every component of the emptied package follows it";
  EXPECT_EQ(b.pins[0].comp, u1);
  EXPECT_EQ(b.pins[1].comp, u1);
}

// 1500 + 600 is 2100 pins, over the limit of 2000. The refusal must leave nothing half done: the
// first package keeps its 1500 pins, and the second part keeps its component and package.
TEST_F(EcoStore, AJoinPast2000PinsIsReportedAndSkipped) {
  int16_t p1 = addPackage("BIG1", 1500), p2 = addPackage("BIG2", 600);
  addComp("U9", p1);
  int16_t second = addComp("U9", p2);
  eco::EcoMergeMultiPart();
  const eco::FileBStore &b = FileB();
  EXPECT_EQ(b.pack[p1]->pins.size(), 1500u);
  EXPECT_TRUE(b.pack[p2]);
  EXPECT_TRUE(b.comp[second]);
  EXPECT_EQ(eco::Run().errorCount, 1);
  EXPECT_NE(listing().find("ERROR: Component U9: its parts together have more than 2000 pins; "
                           "part BIG2 is not joined\r\n"),
            std::string::npos);
}

// File A's components at the given names and places, all with footprint
// 1 (named "FP").
void fileAComps(std::initializer_list<std::tuple<const char *, int32_t, int32_t>> comps) {
  // The footprint is created first because every component below stores its number.
  int16_t sym = SymCreate();
  auto rec = std::make_unique<Sym>();
  // The new record is read back before the name is set, so the other fields keep what SymCreate
  // gave them.
  SymGet(sym, rec.get());
  rec->hdr.name = NameCreate("FP");
  SymPut(sym, rec.get());
  for (auto [name, x, y] : comps) {
    // In an empty board the numbers follow the order of the list from 1, which lets the tests name
    // file A's components by their place in it.
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.name = NameCreate(name);
    comp.footprint = sym;
    comp.x = x, comp.y = y;
    CompPut(c, &comp);
  }
}

// A pair made by one pass is not undone by a later one, so the order of the passes decides. File
// B's U1 and U4 both lie away from their namesakes; U4 is paired by name in the last pass because
// its namesake is still free, while U1's namesake is already taken.
TEST_F(EcoStore, ComponentPassesPairByNameThenPlacementThenNameAlone) {
  fileAComps({{"U1", 0, 0}, {"U2", 100, 0}, {"U3", 200, 0}, {"U4", 300, 0}});
  // B1: renamed U2 that kept footprint and place: pass 2.
  int16_t renamed = addComp("NEW2", 0, 100, 0, -1);
  // B2: U1 by name, but nothing confirms it; its namesake's place is
  // taken by B3 in pass 3 first, so B2 stays unpaired.
  int16_t u1 = addComp("U1", 0, 5, 5);
  int16_t onU1 = addComp("X9", 0, 0, 0);
  // B4: U3 by name with its position: pass 1.
  int16_t u3 = addComp("U3", 0, 200, 0);
  // B5: U4 by name alone: pass 4.
  int16_t u4 = addComp("U4", 0, 9, 9);
  // The match fills the cross tables, so they can be read only after it.
  ASSERT_EQ(eco::EcoMatch(), 1);
  const eco::CrossTable &t = eco::Cross().comp;
  EXPECT_EQ(t.partnerOfB(renamed), 2);
  EXPECT_EQ(t.partnerOfB(onU1), 1);
  // Records are numbered from 1, which leaves 0 to mean that there is no partner.
  EXPECT_EQ(t.partnerOfB(u1), 0);
  EXPECT_EQ(t.partnerOfB(u3), 3);
  EXPECT_EQ(t.partnerOfB(u4), 4);
  for (int16_t a = 1; a <= 4; ++a) {
    if (int16_t b = t.partnerOfA(a)) {
      EXPECT_EQ(t.partnerOfB(b), a) << "the tables mirror";
    }
  }
  EXPECT_EQ(frame::StatusText(7), LangStr(39383));
}

// The header says 0 footprints while the store holds 1. The match must still give that footprint a
// row, so the header's count cannot be what sizes the tables.
TEST_F(EcoStore, AFootprintLoadedAfterFileALoadedStillHasARowInTheTables) {
  fileAComps({{"U1", 0, 0}});
  eco::Run().headerA.symCount = 0; // as counted when file A was loaded, before the library's
  eco::SymB sym;
  sym.hdr.name = NameCreate("FP");
  FileB().sym.push_back(sym);
  eco::EcoMatch();
  EXPECT_EQ(eco::Cross().sym.partnerOfB(1), 1);
}

// Two file-B layers of one nickname pair with two file-A layers; a layer
// that nothing names takes the first free one.
TEST_F(EcoStore, LayersPairByNameNicknameLibraryNameThenPosition) {
  Db a;
  DbGet(&a);
  // setA rewrites layers 1 to 4 in place, so the board must already have them.
  ASSERT_GE(a.layerCount, 4);
  // Reads the layer first, so only its three names change; a null nickname or library name is
  // stored as 0.
  auto setA = [](int16_t l, const char *name, const char *nick, const char *lib) {
    Lev lev;
    LevGet(l, &lev);
    lev.name = NameCreate(name);
    lev.nickname = nick ? NameCreate(nick) : 0;
    lev.libName = lib ? NameCreate(lib) : 0;
    LevPut(l, &lev);
  };
  setA(1, "TOP", "T", nullptr);
  setA(2, "INNER", "X", "LIB2");
  setA(3, "OTHER", "T", nullptr);
  setA(4, "BOTTOM", "B", "LIB4");
  eco::FileBStore &b = FileB();
  // Slot 0 is for the global layer and 1 to 5 are the layers under test; a slot without a value is
  // a layer the file does not have.
  b.lev.assign(6, std::nullopt);
  auto setB = [&](size_t s, const char *name, const char *nick, const char *lib) {
    Lev lev{};
    lev.name = NameCreate(name);
    lev.nickname = nick ? NameCreate(nick) : 0;
    lev.libName = lib ? NameCreate(lib) : 0;
    b.lev[s] = lev;
  };
  setB(1, "Q1", "T", nullptr);     // nickname: A1
  setB(2, "Q2", "T", nullptr);     // nickname, the next: A3
  setB(3, "BOTTOM", "Z", nullptr); // name: A4
  setB(4, "Q4", "Y", "LIB2");      // library name: A2
  setB(5, "Q5", "W", "NONE");      // position: the first free
  eco::EcoMatch();
  const eco::CrossTable &t = eco::Cross().lev;
  EXPECT_EQ(t.partnerOfB(1), 1);
  EXPECT_EQ(t.partnerOfB(2), 3);
  EXPECT_EQ(t.partnerOfB(3), 4);
  EXPECT_EQ(t.partnerOfB(4), 2);
  // Layers 1 to 4 of file A are taken by the pairs above, which makes 5 the first free one.
  EXPECT_EQ(t.partnerOfB(5), 5);
  EXPECT_EQ(t.aToB[0], 0) << "the global layer is never paired";
}

// Both files have a footprint named FP, so the name alone would pair them; the package mark that
// addPackage sets is what keeps file B's out.
TEST_F(EcoStore, PackageFootprintsAreNeverPairedAndPackagesPairByName) {
  fileAComps({{"U1", 0, 0}});
  int16_t pack = addPackage("FP", 1); // its package footprint is named FP too
  eco::EcoMatch();
  EXPECT_EQ(eco::Cross().sym.partnerOfB(pack), 0);
  EXPECT_EQ(eco::Cross().pack.partnerOfB(pack), 0) << "file A has no package FP";
}

// The message fills two lines of the listing but raises the error count by one.
TEST_F(EcoStore, ADifferentViaCountIsOneCountedError) {
  FileB().header.viaCount = 7;
  eco::EcoMatch();
  EXPECT_EQ(eco::Run().errorCount, 1);
  EXPECT_NE(listing().find("ERROR: Different number of vias defined\r\n"
                           "This product cannot add/delete vias\r\n"),
            std::string::npos);
}

} // namespace
