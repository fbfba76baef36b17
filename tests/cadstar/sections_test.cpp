// The extractor's section readers on small CadStar texts, read onto the
// inch template with the default layer map: what each record makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "platform/files.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/testutil.h"
#include "translators/cadstar/cdi_import.h"

namespace {

using namespace cadstar;

class CadstarSections : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    platform::SetProgramDir(KORVEL_BIN_DIR);
    frame::ResetStatus();
  }
  void TearDown() override {
    closeAllBoards();
    platform::SetProgramDir("");
  }
  // Reads a CadStar text of version 12 (its board section is body) onto
  // the template.
  void read(const std::string &body, const std::string &csp = ".CSP 12 TEST") {
    ASSERT_EQ(DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1), 1);
    ResetImport();
    TheReader().errors = 0;
    testutil::writeFile(dir / "t.cdi", csp + "\n.PCB\n" + body);
    ASSERT_EQ(parseCdiSections((dir / "t.cdi").c_str()), 1);
  }
  Thru padstack(const char *name) {
    Thru t{};
    const int16_t i = ThruFind(name);
    EXPECT_GT(i, 0) << name;
    if (i > 0) ThruGet(i, &t);
    return t;
  }
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  testutil::SinkGuard sink;
};

TEST_F(CadstarSections, PadRecordsBecomePadstacks) {
  read(".ASS\nPAD 12 - 0.06 1 0.035\nPAD 13 1 0.05 6 0 1 0.02 0.03\nPAD 14 40 0.05 1 0\n"
       "PAD 300 - 0.05 1 0\n");
  const Thru round = padstack("12");
  const int16_t top = LevFind("TOP"), drill = LevFind("DRL");
  EXPECT_EQ(round.pad[top].shape, PAD_ROUND);
  EXPECT_EQ(round.pad[top].extent[0], 1800);
  EXPECT_EQ(round.pad[drill].shape, PAD_ROUND);
  EXPECT_EQ(round.pad[drill].extent[2], 1050);
  const Thru rect = padstack("13");
  EXPECT_EQ(rect.pad[top].shape, PAD_RECT);
  EXPECT_EQ(rect.pad[top].extent[0], 1500);
  EXPECT_EQ(rect.pad[top].extent[1], 2700);
  EXPECT_EQ(rect.pad[top].extent[2], 1500);
  EXPECT_EQ(rect.pad[top].extent[3], 3300);
  EXPECT_EQ(rect.pad[LevFind("BOT")].shape, PAD_UNDEF); // CadStar layer 1 is TOP alone
  // Layer 40 and pad number 300 are refused.
  EXPECT_EQ(ThruFind("14"), 0);
  EXPECT_EQ(ThruFind("300"), 0);
  EXPECT_EQ(TheReader().errors, 2 * 1);
}

TEST_F(CadstarSections, CodeTablesAndGrid) {
  read(".ASS\nGRI 0.25\nTRA 3 1 0.012\nTRA 3 - 0.008\nTRA 12 - 0.01\nNKW 2 1 0.004\n"
       "TEX 0 0.05 0.006\nTTS - 0.008\n");
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.Grid, 6000);
  for (int l : {1, 16, 26})
    EXPECT_EQ(trackWidth(3, l), 8) << l;
  EXPECT_EQ(trackWidth(3, -1), 8);
  EXPECT_FALSE(TheImport().trackCodeFlag[3]);
  EXPECT_EQ(trackWidth(5, -1), 0);
  EXPECT_EQ(trackWidth(5, 5), -1);
  EXPECT_EQ(neckWidth(2, LevFind("TOP")), 4);
  int16_t width = 0;
  EXPECT_EQ(textSize(0, &width), 50);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(textSize(8, &width), 0); // past the table
  Lev top;
  LevGet(LevFind("TOP"), &top);
  EXPECT_EQ(top.TT, 480);
  EXPECT_EQ(TheReader().errors, 1); // TRA 12
}

// Sizes below zero and a grid of no size would be refused by the board when
// the things drawn with them are stored: each such record is warned about
// and keeps what came before.
TEST_F(CadstarSections, NegativeSizesAndEmptyGridsAreWarnedAbout) {
  read(".ASS\nGRI 0.25\nGRI -0.025\nGRI 0\nTRA 3 1 0.012\nTRA 3 1 -0.012\nNKW 2 1 -0.004\n"
       "TEX 0 0.05 0.006\nTEX 0 -0.05 0.006\nTEX 0 0.05 -0.006\nOUT 0 0.008\nOUT 0 -0.008\n"
       "FIG 0 -0.005\n");
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.Grid, 6000);
  EXPECT_EQ(trackWidth(3, LevFind("TOP")), 12);
  EXPECT_EQ(neckWidth(2, LevFind("TOP")), -1);
  int16_t width = 0;
  EXPECT_EQ(textSize(0, &width), 50);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(TheImport().outlineWidth[0], 8);
  EXPECT_EQ(TheImport().figureWidth[0], 0);
  EXPECT_EQ(TheReader().errors, 8);
}

TEST_F(CadstarSections, APartWithoutPadsGetsOneAtItsOrigin) {
  read(".CMP\nL7 0\nL8 0\n.EOD\n");
  for (const char *name : {"L 7", "L 8"}) {
    const int16_t fp = SymFind(name);
    ASSERT_GT(fp, 0) << name;
    SymHeader h;
    SymGetHeader(fp, &h);
    EXPECT_EQ(h.pads, 1) << name;
    auto s = std::make_unique<Sym>();
    SymGet(fp, s.get());
    EXPECT_EQ(s->pad[1].x, 0);
    EXPECT_EQ(s->pad[1].y, 0);
    EXPECT_NE(s->pad[1].name, 0u) << name;
  }
  EXPECT_EQ(kv::SymPadThru(SymFind("L 7"), 1), kv::SymPadThru(SymFind("L 8"), 1))
      << "one shared padstack";
  EXPECT_EQ(TheReader().errors, 0);
}

TEST_F(CadstarSections, AutomaticNetsMergeAndCloseTheirNumbers) {
  read(".ASS\nPAD 1 - 0.05 1 0.03\nTRA 3 - 0.01\n.CMP\nL1 4\n0 0 0 0\n.PAD\n0 0 1\n0.1 0 1\n"
       "0.2 0 1\n0.3 0 1\n.COM\nU1 L 1 0 0 0.0 0.0 0 0\nU2 L 1 0 0 1.0 0.0 0 0\n"
       "U3 L 1 0 0 2.0 0.0 0 0\nU5 L 1 0 0 3.0 0.0 0 0\nU6 L 1 0 0 4.0 0.0 0 0\n"
       ".CON\n.COD 3\nU1 1 U2 4\nU3 2 U2 4\nU5 1 U6 1\nU2 4 U6 1\n.COD 2\nU1 1 U2 4\n");
  Db h;
  DbGet(&h);
  // 3-1 (U1, U2, U3) is merged into 3-2 (U5, U6) and a net of code 2 made
  // as 2-3; the highest standing net then takes the merged-away number 1.
  EXPECT_EQ(h.netCount, 2);
  EXPECT_EQ(h.connCount, 5);
  Conn c;
  int onSecond = 0;
  for (int16_t i = 1; i <= h.connCount; ++i) {
    ConnGet(i, &c);
    if (c.net == 2) ++onSecond;
  }
  EXPECT_EQ(onSecond, 4);
  Net n;
  NetGet(1, &n);
  EXPECT_STREQ(NameStr(n.name), "2-3");
  NetGet(2, &n);
  EXPECT_STREQ(NameStr(n.name), "3-2");
}

TEST_F(CadstarSections, OutlineArcsAndKeepIn) {
  read(".BOA\n/0 0\n0.002 0\n0.002 0.002 0\n0 0.002\n/0 0\n1 0\n1 1\n0 1\n0 0\n"
       ".FIG\n.COD 9\n/0 0\n1 0 L 27\n");
  Db h;
  DbGet(&h);
  static Obs o;
  const int16_t top = LevFind("TOP");
  int small = 0, big = 0;
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, &o);
    if (o.layer != top) continue;
    if (o.corners == 5 && o.corner[2].direction == 1) {
      small = i;
      EXPECT_EQ(o.corner[1].x, 120);
      EXPECT_EQ(o.corner[2].x, 120);
      EXPECT_EQ(o.corner[2].y, 60);
      EXPECT_EQ(o.corner[3].y, 120);
      EXPECT_EQ(o.type, 0);
    } else if (o.corners == 5) {
      big = i;
      EXPECT_EQ(o.type, 4); // the largest outline of the layer is its keep-in
      EXPECT_EQ(o.width, 600);
    }
  }
  EXPECT_GT(small, 0);
  EXPECT_GT(big, 0);
}

TEST_F(CadstarSections, TextsAndCopper) {
  read(".ASS\nTRA 2 1 0.012\nTEX 0 0.05 0.006\n.TEX\n.COD 0\nPLAIN\n0 0 0 0 0.1 0.1\n"
       "MIRRORED\n0 0 1 0 0.1 0.2\n.COD 12\nCODE\n1 0 0 0 0 0\n.COP\n.COD 2\n/0 0\n0.1 0\n"
       "0.1 0.1 L 1\n/0 0\n0.1 0 L 2\n/0 0\n0.1 0 X\n");
  Db h;
  DbGet(&h);
  Text t;
  int plain = 0, mirrored = 0;
  for (int16_t i = 1; i <= h.textCount; ++i) {
    TextGet(i, &t);
    if (std::string(t.string) == "PLAIN") {
      ++plain;
      EXPECT_EQ(t.x, 6000);
    }
    if (std::string(t.string) == "MIRRORED") {
      ++mirrored;
      EXPECT_EQ(t.flags & 1, 1);
      EXPECT_GT(t.x, 6000); // moved right by its own width
    }
  }
  // Layer 0: the etch layers, those the layer map made: TOP, IN1 to IN12
  // and BOTTOM of the inch template.
  EXPECT_EQ(plain, 14);
  EXPECT_EQ(mirrored, plain);
  static Obs o;
  int keepOuts = 0;
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, &o);
    if (o.type == 1) {
      ++keepOuts;
      EXPECT_EQ(o.width, 720);
      EXPECT_EQ(o.corners, 4); // three, closed by the board
      EXPECT_EQ(o.layer, LevFind("TOP"));
    }
  }
  EXPECT_EQ(keepOuts, 1);
  // The code 12, the layer of code 2 without a width, the area not ended by L.
  EXPECT_EQ(TheReader().errors, 3);
}

} // namespace
