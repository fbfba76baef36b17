// Instances, mirrored footprints and the limits of the readers, each read
// from a small design into the inch template over the default layer map.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "tests/pdif/pdif_fixture.h"
#include "translators/pdif/pdif_structure.h"

namespace {

// Reads small PDIF designs into the template board and checks the components, footprints, texts
// and log lines that result. The read helper wraps a fragment of a DETAIL block in a minimal
// version 5 file and parses it; the tests then fetch records from the board stores by number. The
// board, the reader and the layer map are shared state that the base fixture resets, so a test
// that reads more than one design must run SetUp before each. Coordinates come out multiplied by
// 60.
class Placed : public pdiftest::Pdif {
protected:
  void SetUp() override {
    Pdif::SetUp();
    // The default settings are copied into the temporary current folder before parsing, so that
    // the layer map is the default one.
    testutil::writeFile(dir / "korvel.ini",
                        testutil::readFile(KORVEL_SOURCE_DIR "/data/korvel.ini"));
  }
  void read(const std::string &detail) {
    open("{COMPONENT t {ENVIRONMENT {PDIFVREV 5.0} {DBTYPE \"PC-Board\"} {LYRSTR COMP 1 SOLDER "
         "2} {LYRPHID 0 0 0}}\n{DISPLAY}\n{DETAIL\n" +
             detail + "\n}}\n",
         5);
    ASSERT_EQ(pdif::ParsePdif(), 1);
  }
  static Db header() {
    Db h;
    DbGet(&h);
    return h;
  }
};

TEST_F(Placed, AMirroredFootprintTurnsItsArcsTheOtherWay) {
  // Pin 1 stands on the via substitute, pin 2 has no pad type: both are
  // mirrored all the same.
  read("{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 0} {PLOC 0 0}} {P 2 {PLOC 100 0}}}\n"
       "{PIC [LY COMP] {ARC 0 0 50 0 0 50}}}\n"
       "{I A U1 {ATR {IN {PL 100 100} {MR Y}}}}}");
  const int16_t m = SymFind("A-M");
  ASSERT_NE(m, 0);
  Comp c;
  CompGet(1, &c);
  EXPECT_EQ(c.footprint, m);
  EXPECT_TRUE(c.flags & COMP_FLAG_MIRRORED);
  // The first symbol is the footprint as defined and A-M its mirrored copy. The mirror negates x,
  // which reverses the sense of the arc and moves it to the opposite copper layer.
  Obs from, to;
  ObsGet(ObsSymFirst(1), &from);
  ObsGet(ObsSymFirst(m), &to);
  EXPECT_EQ(from.corner[1].direction, 2);
  EXPECT_EQ(to.corner[1].direction, 1) << "counter-clockwise becomes clockwise";
  EXPECT_EQ(to.corner[0].x, -from.corner[0].x);
  EXPECT_EQ(from.layer, 1);
  EXPECT_EQ(to.layer, 2) << "the top copper moves to the bottom";
}

// Angles are held in sixtieths of a degree: {RO 1} is a quarter turn, 5400, and {PA 30} adds 1800,
// which makes 7200. The position 10 20 becomes 600 1200.
TEST_F(Placed, InstancesTakeThePackageTheirComponentDefinitionMade) {
  read("{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 3}}}} {COMP_DEF B {PIN_DEF {P 1 {PT 3}}}}\n"
       "{I A U1 {ATR {IN {PL 10 20} {RO 1} {PA 30}}}} {I B U2}}");
  Comp u1, u2;
  CompGet(1, &u1);
  CompGet(2, &u2);
  EXPECT_EQ(u1.package, 1);
  EXPECT_EQ(u2.package, 2);
  EXPECT_EQ(u1.rotation, 7200);
  EXPECT_EQ(u1.x, 600);
  EXPECT_EQ(u1.y, 1200);
  EXPECT_TRUE(header().flags & DB_FLAG_REFDES_NEED);
}

// A full turn is 21600, and the results are brought into that range: {RO 1} with {PA -180} gives
// 5400 - 10800 = -5400, stored as 16200. In each case the text's rotation and the component's add
// up to 21600.
TEST_F(Placed, AReferenceTextTurnsWithItsComponent) {
  // A turn the other way round is the same turn as its complement: the
  // text goes where the component takes it.
  struct Case {
    const char *turn;
    int32_t x, y;
    int16_t textRotation, compRotation;
  } cases[] = {
      {"{RO 1}", 0, -600, 16200, 5400},  {"{RO -1}", 0, 600, 5400, 16200},
      {"{RO 3}", 0, 600, 5400, 16200},   {"{RO -2}", -600, 0, 10800, 10800},
      {"{PA -90}", 0, 600, 5400, 16200}, {"{RO 1} {PA -180}", 0, 600, 5400, 16200},
  };
  for (const Case &c : cases) {
    // Loads the template again, so that each case finds its component and its text as number 1 and
    // the text count does not grow.
    SetUp();
    read(std::string("{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 3}}}}\n{I A U1 {ATR {IN ") + c.turn +
         " [LY SLKSCR] {NL 10 0}}}}}");
    ASSERT_EQ(header().textCount, 1) << c.turn;
    Text t;
    TextGet(1, &t);
    EXPECT_EQ(t.x, c.x) << c.turn;
    EXPECT_EQ(t.y, c.y) << c.turn;
    EXPECT_EQ(t.rotation, c.textRotation) << c.turn;
    EXPECT_EQ(t.owner, -1) << c.turn;
    Comp u1;
    CompGet(1, &u1);
    EXPECT_EQ(u1.rotation, c.compRotation) << c.turn;
  }
}

TEST_F(Placed, LongListsAreCutWithALineError) {
  std::string points;
  // The bound is inclusive, which makes 1001 points, one more than an outline can hold.
  for (int i = 0; i <= 1000; ++i)
    points += " " + std::to_string(i) + " 0";
  const std::string text(120, 'X');
  read("{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 3}}}\n{PIC [LY SLKSCR] {L" + points +
       "}}}}\n{ANNOTATE [LY COMP] {T " + text + " 0 0}}");
  ASSERT_EQ(header().obsCount, 1);
  Obs o;
  ObsGet(1, &o);
  EXPECT_EQ(o.corners, 1000);
  Text t;
  TextGet(1, &t);
  EXPECT_EQ(std::string(t.string), text.substr(0, 100));
  // One error for the cut outline and one for the cut text; the parse still succeeds.
  EXPECT_EQ(pdif::TheReader().errors, 2u);
  EXPECT_NE(log().find("More than 1000 corners"), std::string::npos) << log();
  EXPECT_NE(log().find("Text longer than 100 characters"), std::string::npos) << log();
}

TEST_F(Placed, LineNumbersCountPastSixteenBits) {
  // Three lines before the DETAIL block's, 70000 empty ones, then the "]".
  std::string detail(70000, '\n');
  detail += "]";
  read(detail);
  EXPECT_NE(log().find("Error on line 70004: ]"), std::string::npos) << log().substr(0, 400);
}

TEST_F(Placed, TooManyGateNamesStartTheListAgain) {
  std::string names;
  // Makes 2001 names, one past the limit. The read helper also asserts that the parse goes on to
  // succeed.
  for (int i = 0; i <= 2000; ++i)
    names += " G" + std::to_string(i);
  read("{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 3}}} {SPKG {SNA" + names + "} {SP IN 1}}}}");
  EXPECT_NE(log().find("More than 2000 gate names"), std::string::npos);
}

// The same 300-character name is treated in two ways: the net is left out, while the component is
// kept under a made-up name.
TEST_F(Placed, NamesTooLongForTheBoardAreRefusedOrReplaced) {
  const std::string name(300, 'N');
  read("{NET_DEF {N " + name + "} {N OK}}\n{SUBCOMP {COMP_DEF A {PIN_DEF {P 1 {PT 3}}}} {I A " +
       name + "}}");
  EXPECT_EQ(header().netCount, 1) << "the long net is skipped, the next one read";
  EXPECT_NE(log().find("A net name longer than 255 characters"), std::string::npos) << log();
  Comp c;
  CompGet(1, &c);
  EXPECT_STREQ(NameStr(c.name), "MR  1");
}

} // namespace
