// The footprint copy between two boards: lengths converted and snapped,
// padstacks reused or made once under a suffixed name, pads and items put
// on the layers paired by name only, and which obstacles and texts come
// along in each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/library/copy.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

using namespace kv;

namespace {

// Builds a source board and a destination board through the stores, copies a footprint with
// DbCopySym and reads the result from the destination. The helpers write to whichever board is
// current and board() makes the new one current, so a source's contents must be complete before
// the destination is created; later changes to it need a DbSelect first. DbCopySym takes both
// boards by number and leaves the caller's board current, and the number it returns counts in the
// destination. Tests therefore select the destination before they look up copied records.
constexpr double kMilInch = 1.0 / 60000; // 60 units a mil
// A hundred units a mil, so lengths from a board of 60 units a mil grow by 100 / 60.
constexpr double kHundredInch = 1.0 / 100000;

struct PadOn {
  int layer;
  uint8_t shape;
  int32_t half; // all four extents
};

// Boards are closed on both sides of a test, so no test finds databases left open by another.
class Copy : public ::testing::Test {
protected:
  void SetUp() override {
    closeAllBoards();
    ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  }
  void TearDown() override { closeAllBoards(); }

  // A new board, current, with the units given.
  int16_t board(const char *name, int32_t userDiv, double inchFactor, int16_t layers = 26) {
    CreateDatabase(name);
    Db h;
    DbGet(&h);
    // The user divisor is also the display grid: one grid step is one user unit, 60 or 100
    // database units in these tests.
    h.UserDiv = userDiv;
    h.DisplayGrid = userDiv;
    h.InchFactor = inchFactor;
    h.layerCount = layers;
    DbPut(&h);
    // Runs once the header holds the units and the layer count.
    DbInit();
    return DbCurrent();
  }
  void nameLayer(int16_t slot, const char *name, const char *nick, const char *lib) {
    Lev l;
    LevGet(slot, &l);
    l.name = NameCreate(name);
    l.nickname = NameCreate(nick);
    l.libName = NameCreate(lib);
    LevPut(slot, &l);
  }
  // Sets pads only on the layers listed; the others stay as ThruCreate left them.
  int16_t padstack(const char *name, std::vector<PadOn> pads) {
    const int16_t t = ThruCreate();
    Thru rec;
    ThruGet(t, &rec);
    rec.name = NameCreate(name);
    for (const PadOn &p : pads) {
      rec.pad[p.layer].shape = p.shape;
      for (int32_t &e : rec.pad[p.layer].extent)
        e = p.half;
    }
    ThruPut(t, &rec);
    return t;
  }
  struct Pad {
    int32_t x, y;
    int16_t thru;
  };
  int16_t footprint(const char *name, const std::vector<Pad> &pads) {
    const int16_t s = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(s, rec.get());
    rec->hdr.name = NameCreate(name);
    rec->hdr.pads = int16_t(pads.size());
    // A length carried in the header, which has to be converted like the coordinates.
    rec->hdr.carried[0] = 600;
    // The list counts from 0 and the record's pads from 1. Each pad keeps the name already in the
    // record.
    for (size_t i = 0; i < pads.size(); ++i)
      rec->pad[i + 1] = SymPad{rec->pad[i + 1].name, pads[i].x, pads[i].y, pads[i].thru, 0, 0};
    SymPut(s, rec.get());
    return s;
  }
  // A two-corner line on layer, owned by owner.
  int16_t line(int16_t owner, uint8_t layer, int32_t x, int32_t y, uint8_t type = 7,
               uint8_t flags2 = 0) {
    auto o = std::make_unique<Obs>();
    const int16_t i = ObsCreate();
    // Fills in the defaults first, so that the fields set below are not overwritten.
    DbDefault(KIND_OBS, o.get(), i);
    o->owner = owner;
    o->layer = layer;
    o->type = type;
    o->flags2 = flags2;
    o->corners = 2;
    o->corner[0] = ObsCorner{x, y, 0, 0};
    o->corner[1] = ObsCorner{x + 600, y, 0, 0};
    ObsPut(i, o.get());
    return i;
  }
  int16_t text(int16_t owner, uint8_t layer, int32_t x, int32_t y, uint8_t flags = 0) {
    Text t;
    const int16_t i = TextCreate();
    // The record is uninitialised until this call fills it.
    DbDefault(KIND_TEXT, &t, i);
    t.owner = owner;
    t.layer = layer;
    t.x = x, t.y = y;
    t.flags = flags;
    std::snprintf(t.string, sizeof t.string, "T%d", i);
    TextPut(i, &t);
    return i;
  }
  std::string thruName(int16_t t) { return NameStr(ThruGetRef(t).name); }
  // Reads one counter of the current board's header, chosen by member pointer, such as
  // &Db::thruCount.
  int16_t count(int16_t Db::*field) {
    Db h;
    DbGet(&h);
    return h.*field;
  }
  testutil::SinkGuard sink_;
};

// A length is multiplied by the ratio of the inch factors, truncated, and moved onto a multiple of
// the destination's divisor if it lies within one unit of it. So 61 at 100 / 60 gives 101.67, then
// 101, then 100, while 90 is too far from 60 and 120 and stays. The last case matters because zero
// times infinity is not a number, so a zero length cannot rely on the plain product.
TEST_F(Copy, LengthsConvertAndSnapOntoTheDestinationGrid) {
  struct Case {
    const char *what;
    // User divisors of source and destination; fs and fd below are their inch factors.
    int32_t us, ud;
    double fs, fd;
    int32_t v, want;
  } cases[] = {
      {.what = "same units leave a length as it is",
       .us = 60,
       .ud = 60,
       .fs = kMilInch,
       .fd = kMilInch,
       .v = 600,
       .want = 600},
      {.what = "divisors 60 and 100 in the inches' inverse ratio",
       .us = 60,
       .ud = 100,
       .fs = kMilInch,
       .fd = kHundredInch,
       .v = 600,
       .want = 1000},
      {.what = "101.67 truncates to 101 and snaps down to 100",
       .us = 60,
       .ud = 100,
       .fs = kMilInch,
       .fd = kHundredInch,
       .v = 61,
       .want = 100},
      {.what = "119 lies one below 120",
       .us = 60,
       .ud = 60,
       .fs = kMilInch,
       .fd = kMilInch,
       .v = 119,
       .want = 120},
      {.what = "-119 lies one above -120",
       .us = 60,
       .ud = 60,
       .fs = kMilInch,
       .fd = kMilInch,
       .v = -119,
       .want = -120},
      {.what = "-61 lies one below -60",
       .us = 60,
       .ud = 60,
       .fs = kMilInch,
       .fd = kMilInch,
       .v = -61,
       .want = -60},
      {.what = "90 lies between two multiples",
       .us = 60,
       .ud = 60,
       .fs = kMilInch,
       .fd = kMilInch,
       .v = 90,
       .want = 90},
      {.what = "an unset coordinate stays unset",
       .us = 60,
       .ud = 100,
       .fs = kMilInch,
       .fd = kHundredInch,
       .v = COORD_UNSET,
       .want = COORD_UNSET},
      {.what = "mils into micrometres go by the inch factors",
       .us = 60,
       .ud = 100,
       .fs = kMilInch,
       .fd = 1.0 / 2540000,
       .v = 600,
       .want = 25400},
      {.what = "a zero length stays zero beside an infinite inch factor",
       .us = 60,
       .ud = 60,
       .fs = std::numeric_limits<double>::infinity(),
       .fd = kMilInch,
       .v = 0,
       .want = 0},
  };
  for (const Case &c : cases) {
    closeAllBoards();
    const int16_t src = board("src", c.us, c.fs);
    const int16_t dst = board("dst", c.ud, c.fd);
    // Sets the conversion that DbCopyConvert then applies, so it must come first for each pair of
    // boards.
    DbCopyUnits(src, dst);
    EXPECT_EQ(DbCopyConvert(c.v), c.want) << c.what;
  }
}

// A library in mils (divisor 60) copied into a board of divisor 100 whose
// user unit is the same mil: every length scales by 100 / 60.
TEST_F(Copy, FootprintLengthsArriveInTheBoardsUnits) {
  const int16_t lib = board("lib.llb", 60, kMilInch);
  const int16_t rnd = padstack("RND", {{1, PAD_ROUND, 600}, {2, PAD_ROUND, 600}});
  // The coordinates are multiples of 60, so each converts exactly: 600 becomes 1000 and 1200
  // becomes 2000.
  const int16_t fp = footprint("RES", {{-600, 0, rnd}, {600, 1200, rnd}});
  const int16_t o = line(fp, 1, 1200, 60);
  {
    Obs rec;
    ObsGet(o, &rec);
    rec.width = 600;
    rec.gridSteps = 10; // ten display grids of 60, 600 units
    ObsPut(o, &rec);
  }
  text(fp, 1, 60, 120);
  const int16_t dst = board("board.vek", 100, kHundredInch);
  const int16_t ofDst = DbCopySym(lib, fp, dst, 0);
  EXPECT_EQ(DbCurrent(), dst) << "the caller's board is current again";
  // Number 0 means the footprint has no obstacle, so the lookup below must not be reached with it.
  ASSERT_NE(ObsSymFirst(ofDst), 0);
  const ObsSlot &obs = ObsGetRef(ObsSymFirst(ofDst));
  EXPECT_EQ(obs.head.width, 1000);
  EXPECT_EQ(ObsCornersOf(obs)[0].x, 2000);
  EXPECT_EQ(ObsCornersOf(obs)[0].y, 100);
  EXPECT_EQ(obs.head.gridSteps, 10) << "ten display grids of 100";
  ASSERT_NE(TextSymFirst(ofDst), 0);
  const Text &txt = *TextRef(TextSymFirst(ofDst));
  EXPECT_EQ(txt.x, 100);
  EXPECT_EQ(txt.y, 200);
  // text() leaves height and width at their defaults, and they are scaled like any other length:
  // 7500 is 4500 times 100 / 60, and 1000 is 600 times the same.
  EXPECT_EQ(txt.H, 7500);
  EXPECT_EQ(txt.W, 1000);
  auto got = std::make_unique<Sym>();
  SymGet(ofDst, got.get());
  EXPECT_STREQ(NameStr(got->hdr.name), "RES");
  ASSERT_EQ(got->hdr.pads, 2);
  EXPECT_EQ(got->hdr.carried[0], 1000);
  EXPECT_EQ(got->pad[1].x, -1000);
  EXPECT_EQ(got->pad[2].y, 2000);
  EXPECT_STREQ(NameStr(got->pad[2].name), "2");
  const int16_t t = got->pad[1].thru;
  // Both source pads shared one padstack, and so must the copies.
  EXPECT_EQ(got->pad[2].thru, t);
  EXPECT_EQ(thruName(t), "RND");
  EXPECT_EQ(ThruGetRef(t).pad[1].extent[2], 1000);
  EXPECT_EQ(ThruGetRef(t).pad[2].shape, PAD_ROUND);
}

TEST_F(Copy, PadstacksAreReusedOrMadeOnceUnderASuffix) {
  const int16_t lib = board("lib.llb", 60, kMilInch);
  const int16_t rect = padstack("RECT60", {{1, PAD_RECT, 1800}});
  const int16_t rnd = padstack("RND", {{1, PAD_ROUND, 600}});
  std::vector<Pad> pads;
  // Eight pads on one padstack show that the copy makes it once and not once a pad.
  for (int i = 0; i < 8; ++i)
    pads.push_back({i * 600, 0, rect});
  pads.push_back({0, 600, rnd});
  const int16_t so = footprint("SO8", pads);

  const int16_t dst = board("board.vek", 60, kMilInch);
  const int16_t sameRnd = padstack("RND", {{1, PAD_ROUND, 600}});
  padstack("RECT60", {{1, PAD_RECT, 1200}}); // same name, other pads
  // Taken after the destination has its own two padstacks, so only what the copies add is counted.
  const int16_t before = count(&Db::thruCount);

  const int16_t first = DbCopySym(lib, so, dst, 0);
  EXPECT_EQ(count(&Db::thruCount), before + 1) << "one new padstack for eight pads";
  const int16_t made = SymPadRef(first, 1).thru;
  // The name RECT60 is taken in the destination by a pad of 1200 where the source has 1800, so a
  // suffix is added.
  EXPECT_EQ(thruName(made), "RECT60_1");
  for (int i = 2; i <= 8; ++i)
    EXPECT_EQ(SymPadRef(first, int16_t(i)).thru, made);
  EXPECT_EQ(SymPadRef(first, 9).thru, sameRnd) << "an equal padstack of the name is reused";

  // The search passes the differing RECT60 and goes on to RECT60_1, which is equal and is used
  // again.
  const int16_t again = DbCopySym(lib, so, dst, 0);
  EXPECT_EQ(count(&Db::thruCount), before + 1) << "a second copy finds RECT60_1 equal";
  EXPECT_EQ(SymPadRef(again, 1).thru, made);

  // With RECT60_1 taken by yet other pads, the next free name is made.
  DbSelect(lib);
  // Changes the library's padstack itself. ThruGet and ThruPut act on the current board, which is
  // why the library was selected.
  Thru bigger;
  ThruGet(rect, &bigger);
  for (int32_t &e : bigger.pad[1].extent)
    e = 2400;
  ThruPut(rect, &bigger);
  const int16_t third = DbCopySym(lib, so, dst, 0);
  // The library was current during the copy and is so again after it; the new padstack's name has
  // to be read in the destination.
  DbSelect(dst);
  EXPECT_EQ(thruName(SymPadRef(third, 1).thru), "RECT60_2");

  // Without leave to create, a differing namesake gives no padstack.
  DbSelect(lib);
  ThruGet(rnd, &bigger);
  bigger.pad[1].extent[0] = bigger.pad[1].extent[1] = bigger.pad[1].extent[2] =
      bigger.pad[1].extent[3] = 1200;
  // The changed record is passed directly and never stored in the library. The destination's RND
  // still measures 600 against 1200 here, and the final 0 forbids making another.
  EXPECT_EQ(ThruCopyTo(lib, bigger, dst, 0), 0);
}

// A pad of one unit snaps to nothing and is kept as no pad: the next copy
// compares with what was kept and finds the padstack equal.
TEST_F(Copy, APadSnappedToNothingStillFindsItsPadstackEqual) {
  const int16_t lib = board("lib.llb", 60, kMilInch);
  // With a divisor of 60, the extent of 1 on layer 2 lies one above 0 and snaps to 0.
  const int16_t tiny = padstack("TINY", {{1, PAD_ROUND, 600}, {2, PAD_ROUND, 1}});
  const int16_t fp = footprint("F", {{0, 0, tiny}});
  const int16_t dst = board("board.vek", 60, kMilInch);
  const int16_t before = count(&Db::thruCount);
  const int16_t first = DbCopySym(lib, fp, dst, 0);
  const int16_t second = DbCopySym(lib, fp, dst, 0);
  // Comparing the source's extent of 1 with the stored missing pad would find a difference and
  // make a suffixed padstack on the second copy.
  EXPECT_EQ(count(&Db::thruCount), before + 1);
  EXPECT_EQ(SymPadRef(second, 1).thru, SymPadRef(first, 1).thru);
  EXPECT_EQ(ThruGetRef(SymPadRef(first, 1).thru).pad[2].shape, PAD_UNDEF);
}

// Each step of a copy between boards of other units says so in the log:
// the two padstacks, the footprint, its obstacle and its text.
TEST_F(Copy, EveryCopyStepBetweenOtherUnitsSaysSo) {
  testutil::TempDir t;
  testutil::ChdirGuard cwd(t.path);
  struct Case {
    const char *what;
    // A user unit is the divisor times the inch factor. 100 / 100000 is a mil like the library's
    // 60 / 60000, so nothing is logged; 100 / 2540000 is a micrometre.
    int32_t ud;
    double fd;
    size_t lines;
  } cases[] = {
      {"same user unit", 100, kHundredInch, 0},
      {"other user units", 100, 1.0 / 2540000, 5},
  };
  for (const Case &c : cases) {
    closeAllBoards();
    kv::LogFlush(); // what was logged before goes with the log removed
    std::filesystem::remove(t / "korvel.log");
    const int16_t lib = board("lib.llb", 60, kMilInch);
    const int16_t a = padstack("A", {{1, PAD_ROUND, 600}});
    const int16_t b = padstack("B", {{1, PAD_ROUND, 1200}});
    // Padstack A serves two pads but is reported once, which keeps the total at five lines.
    const int16_t fp = footprint("F", {{0, 0, a}, {600, 0, b}, {1200, 0, a}});
    line(fp, 1, 0, 0);
    text(fp, 1, 0, 0);
    const int16_t dst = board("board.vek", c.ud, c.fd);
    DbCopySym(lib, fp, dst, 0);
    // Writes out what is still buffered before the file is read.
    kv::LogFlush();
    // The log may not exist when nothing was logged; that counts as empty text.
    const std::string log =
        std::filesystem::exists(t / "korvel.log") ? testutil::readFile(t / "korvel.log") : "";
    // Fetched by number from the loaded language texts, so the test does not depend on the
    // wording.
    const std::string said = LangStr(65179);
    size_t n = 0;
    for (size_t p = log.find(said); p != std::string::npos; p = log.find(said, p + 1))
      ++n;
    EXPECT_EQ(n, c.lines) << c.what << ": " << log;
  }
}

// The destination has BOTTOM, TOP and a layer the library does not know, in
// other slots than the library's.
TEST_F(Copy, PadsAndItemsGoOnlyToPairedLayers) {
  const int16_t lib = board("lib.llb", 60, kMilInch);
  const int16_t t =
      padstack("P", {{1, PAD_ROUND, 600}, {2, PAD_ROUND, 1200}, {3, PAD_ROUND, 1800}});
  const int16_t fp = footprint("F", {{0, 0, t}});
  line(fp, 1, 0, 0);    // TOP
  line(fp, 3, 600, 0);  // GND: the destination has none
  line(fp, 0, 1200, 0); // every layer
  text(fp, 2, 0, 0);    // BOTTOM
  text(fp, 3, 0, 0);    // GND

  // Three layers, the first two swapped against the library: its TOP in slot 1 pairs with slot 2,
  // its BOTTOM in slot 2 with slot 1, and its GND with none.
  const int16_t dst = board("board.vek", 60, kMilInch, 3);
  nameLayer(1, "BOTTOM", "BOT", "BOT");
  nameLayer(2, "top", "TOP", "TOP");
  nameLayer(3, "XYZ", "XYZ", "XYZ");
  const int16_t copy = DbCopySym(lib, fp, dst, 0);
  const Thru &got = ThruGetRef(SymPadRef(copy, 1).thru);
  // The extent given to the library's layer 2.
  EXPECT_EQ(got.pad[1].extent[0], 1200) << "BOTTOM's pad";
  EXPECT_EQ(got.pad[2].extent[0], 600) << "TOP's pad, names compared without case";
  EXPECT_EQ(got.pad[3].shape, PAD_UNDEF) << "no pad of an unrelated source layer";
  EXPECT_EQ(got.pad[3].extent[0], 0);

  std::vector<int> obsLayers, textLayers;
  for (int16_t i = ObsSymFirst(copy); i; i = ObsNext(i))
    obsLayers.push_back(ObsGetRef(i).head.layer);
  for (int16_t i = TextSymFirst(copy); i; i = TextNext(i))
    textLayers.push_back(TextRef(i)->layer);
  // The order of the chain is not what is tested, so the layers are sorted first.
  std::sort(obsLayers.begin(), obsLayers.end());
  // TOP's line arrives on layer 2 and the line for every layer stays on 0; the one on GND is
  // dropped.
  EXPECT_EQ(obsLayers, (std::vector<int>{0, 2}));
  EXPECT_EQ(textLayers, (std::vector<int>{1}));
}

TEST_F(Copy, LayersPairByNameBeforeTheirSharedLibraryName) {
  const int16_t a = board("a", 60, kMilInch);
  const int16_t b = board("b", 60, kMilInch);
  // Slots 5 to 16 share the library name INNER, so pairing by it first would stop at slot 5.
  EXPECT_EQ(LevMatch(a, 9, b), 9) << "INNER5, not INNER1 by the library name INNER";
  EXPECT_EQ(LevMatch(a, 4, b), 4) << "POWER, not GND by the library name PLANE";
  DbSelect(b);
  nameLayer(1, "X", "", "");
  nameLayer(2, "Y", "", "");
  DbSelect(a);
  nameLayer(1, "Z", "", "");
  EXPECT_EQ(LevMatch(a, 1, b), 0) << "empty names pair nothing";
  nameLayer(1, "Z", "", "TOP");
  DbSelect(b);
  // Neither name nor nickname fits the other board's layer Z, and the shared library name differs
  // in case only.
  nameLayer(3, "W", "W", "top");
  EXPECT_EQ(LevMatch(a, 1, b), 3) << "the library name when nothing else pairs";
}

// The library holds the footprint, a component of it at (1000, 2000), and
// items of the board, of the footprint, of that component and of another.
TEST_F(Copy, WhichItemsComeAlongInEachMode) {
  const int16_t lib = board("lib.llb", 60, kMilInch);
  const int16_t t = padstack("P", {{1, PAD_ROUND, 600}});
  const int16_t fp = footprint("F", {{0, 0, t}});
  const int16_t other = footprint("G", {{0, 0, t}});
  // Components 1 to 4, of which only the first uses the other footprint. That makes component 2,
  // at (1000, 2000), the first to use the one copied.
  for (int i = 0; i < 4; ++i) {
    const int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.footprint = i == 0 ? other : fp;
    comp.x = 1000 * i, comp.y = 2000 * i;
    CompPut(c, &comp);
  }
  for (int i = 0; i < 4; ++i) { // component 5 uses the footprint too
    const int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.footprint = other;
    CompPut(c, &comp);
  }
  line(0, 1, 1600, 2000);                    // board outline near component 2
  line(0, 1, 0, 0, OBS_MATRIX);              // a matrix: never
  line(0, 1, 0, 0, 7, OBS_FLAG2_DRILLCHART); // a drill chart: never
  line(fp, 1, 60, 0);                        // the footprint's own
  line(other, 1, 120, 0);                    // another footprint's
  text(0, 1, 1600, 2000);                    // a board text
  text(0, 1, 0, 0, TEXT_FLAG_DRILLCHART);    // a drill chart text
  // A negative owner is a component's number. Component 5 uses footprint G, so its text stays
  // behind in both modes.
  text(-5, 1, 0, 0);                         // component 5's
  text(fp, 1, 60, 60);                       // the footprint's own
  DbSelect(lib);
  // Mode 1 measures from this component, so the expected positions below depend on it being number
  // 2.
  ASSERT_EQ(CompSymNext(0, fp), 2);

  // Mode 0 takes only what the footprint owns, at 60. Mode 1 adds the board's own items, relative
  // to the first component using the footprint: 1600 - 1000 gives 600. Matrices and drill charts
  // are left out in both.
  struct Case {
    int mode;
    std::vector<int32_t> obsX, textX;
  } cases[] = {
      {0, {60}, {60}},
      {1, {60, 600}, {60, 600}},
  };
  for (const Case &c : cases) {
    const int16_t dst = board("board.vek", 60, kMilInch);
    const int16_t copy = DbCopySym(lib, fp, dst, c.mode);
    std::vector<int32_t> obsX, textX;
    for (int16_t i = ObsSymFirst(copy); i; i = ObsNext(i))
      obsX.push_back(ObsCornersOf(ObsGetRef(i))[0].x);
    for (int16_t i = TextSymFirst(copy); i; i = TextNext(i))
      textX.push_back(TextRef(i)->x);
    std::sort(obsX.begin(), obsX.end());
    std::sort(textX.begin(), textX.end());
    EXPECT_EQ(obsX, c.obsX) << "mode " << c.mode;
    EXPECT_EQ(textX, c.textX) << "mode " << c.mode;
    // The count over the whole board shows that nothing was copied under another owner either.
    EXPECT_EQ(count(&Db::obsCount), int16_t(c.obsX.size()));
    // The copy left the destination current, so this closes it. The next case then starts with an
    // empty board and the library selected again.
    DbClose();
    DbSelect(lib);
  }
}

} // namespace
