// Padstacks, component definitions and pads drawn as pictures, each read
// from a small design into the inch template over the default layer map
// (COMP on TOP, SOLDER on BOTTOM, SLKSCR on SSTOP, ...).
#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "tests/pdif/pdif_fixture.h"
#include "translators/pdif/pdif_smdpads.h"
#include "translators/pdif/pdif_structure.h"

namespace {

// Builds a small design around one DETAIL block, parses it, and checks what reached the board
// database. Each test goes through read(), which wraps the block in the COMPONENT and ENVIRONMENT
// text, and then fetches the results with the small getters, which return copies of the database
// records. Pad-type bindings and layer masks come from pdif::Run() instead. In these designs one
// coordinate unit is 60 database units, and pads are compared as "shape:extents" with each extent
// measured from the pin, so a pad 20 wide and centred on its pin shows 600 to each side.
class Design : public pdiftest::Pdif {
protected:
  void SetUp() override {
    Pdif::SetUp();
    testutil::writeFile(dir / "korvel.ini",
                        testutil::readFile(KORVEL_SOURCE_DIR "/data/korvel.ini"));
  }
  // Reads detail (the DETAIL block's sections) as a design of the version.
  void read(const std::string &detail, int version = 5) {
    // The version goes into the text and to open() as well, so what the file says of itself and
    // what the reader is told agree.
    open("{COMPONENT t {ENVIRONMENT {PDIFVREV " + std::to_string(version) +
             ".0} {DBTYPE \"PC-Board\"} {LYRSTR COMP 1 SOLDER 2} {LYRPHID 0 0 0}}\n"
             "{DISPLAY}\n{DETAIL\n" +
             detail + "\n}}\n",
         version);
    // A failure here ends read() alone; the test that called it still runs its own checks.
    ASSERT_EQ(pdif::ParsePdif(), 1);
  }
  static Thru thru(int16_t i) {
    Thru t;
    ThruGet(i, &t);
    return t;
  }
  static std::string name(const Thru &t) { return NameStr(t.name); }
  static std::string pad(const Thru &t, int layer) {
    const PadShape &p = t.pad[layer];
    return std::to_string(p.shape) + ":" + std::to_string(p.extent[0]) + "," +
           std::to_string(p.extent[1]) + "," + std::to_string(p.extent[2]) + "," +
           std::to_string(p.extent[3]);
  }
  static Db header() {
    Db h;
    DbGet(&h);
    return h;
  }
};

TEST_F(Design, PadItemsBindPadTypesToPadstacks) {
  read("{PAD_STACK {PAD 1200 BIG} {PAD 7 SHARED} {PAD 9 SHARED} {PAD 63 V63}}");
  // A reference into the run's table, so the checks below see the entries as the parse left them.
  const auto &types = pdif::Run().padTypes;
  EXPECT_NE(types[999].thru, 0) << "a pad type above 999 lands in entry 999";
  EXPECT_EQ(types[7].thru, types[9].thru) << "one name, one padstack";
  EXPECT_EQ(name(thru(types[9].thru)), "9") << "named after the higher pad type";
  EXPECT_EQ(name(thru(types[999].thru)), "999");
  // The template has one via: pad type 63 gets a padstack of its own.
  EXPECT_GT(types[63].thru, header().viaCount);
}

// Extents are half sizes here, since each shape is centred on its pad. The rectangle 20 by 10
// gives 20 * 60 / 2 = 600 and 10 * 60 / 2 = 300. The polygon's box of the same size grows by
// aperture 2 to 22 by 12, which gives 660 and 360. The line of width 10 gives 300 in x and, from
// its length of 40, 1200 in y.
TEST_F(Design, PicturesGiveThePadsOfTheirLayers) {
  struct Case {
    const char *name, *pic;
    int layer;
    std::string pad;
  } cases[] = {
      // d = 2 * 300 + 60 = 660, 660 / 60 = 11 is odd: 720.
      {"a circle widened to an even size", "[LY COMP] [WD 1] {C 0 0 5}", 1, "1:360,360,360,360"},
      {"a vertical line of width 10: its length alone in y", "[LY COMP] [WD 10] {L 0 0 0 40}", 1,
       "4:300,1200,300,1200"},
      {"the first rectangle on a layer decides", "[LY COMP] {FR 0 0 20 10} {FR 0 0 40 40}", 1,
       "4:600,300,600,300"},
      {"on an FL layer the last one does", "[LY FLCOMP] {FR 0 0 20 10} {FR 0 0 40 40}", 1,
       "4:1200,1200,1200,1200"},
      {"a polygon's box grown by its aperture",
       "[LY COMP] {POLY {OL 4 0 0 20 0 20 10 0 10} {POLYAP 2}}", 1, "4:660,360,660,360"},
  };
  for (const auto &c : cases) {
    // Called again by hand because the framework runs it once per test, not per case; without it a
    // case would read on top of the one before.
    SetUp();
    read(std::string("{PAD_STACK {PAD 12 P12} {PAD_DEF P12 {PIC ") + c.pic + "}}}");
    EXPECT_EQ(pad(thru(pdif::Run().padTypes[12].thru), c.layer), c.pad) << c.name;
  }
}

TEST_F(Design, AViaRectangleBecomesASquareWithAWarning) {
  // The template's via, emptied by the set-up, takes the picture's pad.
  read("{PAD_STACK {PAD 0 1} {PAD_DEF 1 {PIC [LY COMP] {FR 0 0 30 20}}}}");
  // The longer side decides: 30 * 60 / 2 = 900 in all four directions, and the shape changes from
  // 4, a rectangle, to 2, a square.
  EXPECT_EQ(pad(thru(1), 1), "2:900,900,900,900");
  EXPECT_NE(log().find("WARNING!! pad type 0 changed"), std::string::npos) << log();
}

// A footprint of two pins of pad type 12 at (0,0) and (100,0), with a
// picture.
std::string twoPins(const std::string &pic) {
  // The braces pair across the pieces: the first piece leaves SUBCOMP, COMP_DEF and PIC open, and
  // the last three braces close them in turn, so pic must be balanced in itself.
  return "{SUBCOMP {COMP_DEF TWO {PIN_DEF {P 1 {PT 12} {PLOC 0 0}} {P 2 {PT 12} {PLOC 100 "
         "0}}}\n{PIC " +
         pic + "}}}";
}

TEST_F(Design, PictureRectanglesBecomePadVariantsOrObstacles) {
  // The first two rectangles each cover one pin and become that pin's pad, while the third runs
  // from -10 to 110 and covers both pins, so it can be the pad of neither.
  read(twoPins("[LY PINTOP] {FR -15 -10 25 10} {FR 80 -10 120 10} [LY PINTOP] {FR -10 -10 110 "
               "10}"));
  Sym s;
  SymGet(1, &s);
  const Thru a = thru(s.pad[1].thru), b = thru(s.pad[2].thru);
  // A variant carries the pad type's name and a letter; the pins' pads differ, so the second gets
  // the next letter.
  EXPECT_EQ(name(a), "12-A");
  // 40 x 20, its centre 5 to the right of the pin.
  EXPECT_EQ(pad(a, 1), "4:900,600,1500,600");
  // Measured from its own pin at x = 100, the rectangle from 80 to 120 reaches 20 to each side: 20
  // * 60 = 1200.
  EXPECT_EQ(name(b), "12-B");
  EXPECT_EQ(pad(b, 1), "4:1200,600,1200,600");
  // The rectangle over both pins is a keep-out of the footprint.
  ASSERT_EQ(header().obsCount, 1);
  Obs o;
  ObsGet(1, &o);
  EXPECT_EQ(o.type, 1);
  EXPECT_EQ(o.owner, 1);
  EXPECT_EQ(o.layer, 1);
}

TEST_F(Design, EqualPicturePadsShareOneVariant) {
  // Both rectangles are 20 by 20 about their own pins, so they are equal only once each is taken
  // relative to its pin; in board coordinates they lie 100 apart.
  read(twoPins("[LY PINTOP] {FR -10 -10 10 10} {FR 90 -10 110 10}"));
  Sym s;
  SymGet(1, &s);
  EXPECT_EQ(s.pad[1].thru, s.pad[2].thru);
  EXPECT_EQ(pad(thru(s.pad[1].thru), 1), "2:600,600,600,600");
}

TEST_F(Design, ShapesThatAreNoPads) {
  struct Case {
    const char *name, *pic;
    int obstacles;
  } cases[] = {
      {"a line starting at a pin is an outline", "[LY PINTOP] {L 0 0 50 50}", 1},
      {"a polygon of six points is nothing", "[LY PINTOP] {POLY {OL 6 0 0 1 0 2 0 2 1 1 1 0 1}}",
       0},
  };
  for (const auto &c : cases) {
    SetUp();
    read(twoPins(c.pic));
    EXPECT_EQ(header().obsCount, c.obstacles) << c.name;
    Sym s;
    SymGet(1, &s);
    // The plain name, without a letter, shows that no variant was made and the pin kept the
    // padstack of its pad type.
    EXPECT_EQ(name(thru(s.pad[1].thru)), "12") << c.name;
  }
}

TEST_F(Design, GatesAndPinNumbersAreBounded) {
  // SNA names the gates column by column and SP gives one pin name with a pin number per gate, so
  // IN is pin 1 in gate A and pin 2 in gate B. Each number outside 1 to 2 is counted as an error
  // of its own and leaves the names already given untouched.
  read("{SUBCOMP {COMP_DEF G {PIN_DEF {P 1 {PT 3}} {P 2 {PT 3}}}\n"
       "{SPKG {SNA A B} {SP IN 1 2} {SP OUT 0 3 -1}}}}");
  EXPECT_EQ(pdif::TheReader().errors, 3u) << "pins 0, 3 and -1 are not pins";
  Pack p;
  PackGet(1, &p);
  EXPECT_STREQ(NameStr(p.pin[1].name), "IN");
  EXPECT_STREQ(NameStr(p.pin[1].gate), "A");
  EXPECT_STREQ(NameStr(p.pin[2].gate), "B");
}

TEST_F(Design, AnSmdAttributeLimitsThePadTypeToItsLayers) {
  read("{PAD_STACK {PAD 40 S40} {PAD_DEF S40 {PIC [LY SOLDER] {FR 0 0 20 20}} "
       "{ATR {IN {SMD Y}}}}}");
  EXPECT_TRUE(pdif::Run().padTypes[40].smd);
  // The pad lies on the bottom copper only.
  EXPECT_EQ(pdif::Run().padMasks[40], frame::LayerBit(2));
}

// The types of the board's obstacles, layer by layer, as "layer:type".
std::string obstacles() {
  // The order is that of the obstacle numbers, so a comparison also fixes the order in which the
  // translator makes them.
  std::string all;
  Db h;
  DbGet(&h);
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    Obs o;
    ObsGet(i, &o);
    all += std::to_string(o.layer) + ":" + std::to_string(o.type) + " ";
  }
  return all;
}

// Of the types in the expected lists, 4 comes from a closed board outline, 0 from an open or
// merely outlined shape and 1 from a keep-out. One BRDOUT line yields 17 obstacles: 14 routing
// layers and 3 drawing layers.
TEST_F(Design, AnnotationsBecomeBoardObstaclesAndTexts) {
  struct Case {
    const char *name, *items, *obstacles;
    int texts;
  } cases[] = {
      // Routing layers 1, 2 and 5 to 16; then ASYTOP, ASYBOT, DRLDWG.
      {"a closed board outline: keep-ins and the drawing layers' outlines",
       "[LY BRDOUT] {L 0 0 100 0 100 100 0 0}",
       "1:4 2:4 5:4 6:4 7:4 8:4 9:4 10:4 11:4 12:4 13:4 14:4 15:4 16:4 23:4 24:4 25:4 ", 0},
      {"an open one: outlines", "[LY BRDOUT] {L 0 0 100 0}",
       "1:0 2:0 5:0 6:0 7:0 8:0 9:0 10:0 11:0 12:0 13:0 14:0 15:0 16:0 23:0 24:0 25:0 ", 0},
      {"a filled rectangle on a mapped layer is a keep-out, an outlined one an outline",
       "[LY SOLDER] {FR 0 0 10 10} {R 0 0 10 10}", "2:1 2:0 ", 0},
      {"a closed line on BARC1 is a keep-out of the top copper", "[LY BARC1] {L 0 0 9 0 9 9 0 0}",
       "1:1 ", 0},
      {"an empty text makes nothing, a text one per layer", "[LY COMP] {T \"\" 0 0} {T HI 0 0}", "",
       1},
      {"a layer of no board layer holds nothing", "[LY NOSUCH] {FR 0 0 10 10}", "", 0},
  };
  for (const auto &c : cases) {
    // The expected lists name the case's own obstacles and no others, so each case needs a board
    // that starts over.
    SetUp();
    read(std::string("{ANNOTATE ") + c.items + "}");
    EXPECT_EQ(obstacles(), c.obstacles) << c.name;
    EXPECT_EQ(header().textCount, c.texts) << c.name;
  }
}

} // namespace
