// The extractor's steps on a board of the test's own: the via that joins a
// pair of layers, the scaling of a board read in BASIC units with the
// remainders it keeps, and the angles of BASIC rotation texts.
#include <gtest/gtest.h>

#include <memory>

#include "boarddb/core/records.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "tests/boarddb/board_fixture.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace {

class PadsBoard : public Board {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    Board::SetUp();
    frame::ResetStatus();
    padsimp::ResetRun();
    pads::ResetReader(41479);
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    Board::TearDown();
  }
  testutil::SinkGuard sink;
};

// Which board layers a padstack has pads on, as a mask.
uint32_t padLayers(int16_t thru) {
  Thru t;
  ThruGet(thru, &t);
  uint32_t m = 0;
  for (int l = 1; l <= LEV_MAX; ++l)
    if (t.pad[l].shape != PAD_UNDEF) m |= 1u << (l - 1);
  return m;
}

TEST_F(PadsBoard, EachLayerPairKeepsTheViaItWasGiven) {
  init(4, 5);
  // Via 2 has pads on every layer; the others none yet.
  Thru two;
  ThruGet(2, &two);
  for (int l = 1; l <= 4; ++l) {
    two.pad[l].shape = PAD_ROUND;
    for (int32_t &e : two.pad[l].extent)
      e = 600;
  }
  ThruPut(2, &two);
  padsimp::Run &g = padsimp::R();
  g.viaSlots = 2;
  g.lastViaPadstack = 2;
  struct Case {
    const char *name;
    int l1, l2;
    int16_t via;
    uint32_t layers;
  } cases[] = {
      {"the first pair takes the first via beyond those the file fills", 2, 3, 3, 0x6},
      {"a second pair takes the next one", 1, 3, 4, 0x7},
      {"the first pair again finds its via, unchanged", 3, 2, 3, 0x6},
      {"an unrouted end joins one layer", 0, 4, 5, 0x8},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(padsimp::ViaForLayers(c.l1, c.l2), c.via) << c.name;
    EXPECT_EQ(padLayers(c.via), c.layers) << c.name;
  }
  EXPECT_EQ(padLayers(3), 0x6u) << "a later pair never overwrites an earlier pair's via";
  // Every via taken: via 2 stands in, said as a warning that fails nothing.
  EXPECT_EQ(padsimp::ViaForLayers(1, 2), 2);
  EXPECT_EQ(pads::TheReader().warningCount, 1);
  EXPECT_EQ(pads::TheReader().errorCount, 0);
}

TEST_F(PadsBoard, ScalingFromBasicUnitsKeepsWhatItDrops) {
  init(2, 1);
  // The header of a board read in BASIC units.
  Db h;
  DbGet(&h);
  h.UserDiv = h.DisplayGrid = h.DisplayPrecision = 38100;
  h.Grid = h.ViaGrid = 952500;
  DbPut(&h);
  // A footprint of two pads, one on the thousandths grid and one off it.
  auto sym = std::make_unique<Sym>();
  const int16_t f = SymCreate();
  SymGet(f, sym.get());
  sym->hdr.name = NameCreate("F");
  sym->hdr.pads = 2;
  sym->pad[1] = {NameCreate("1"), 2 * 38100, 0, 1, 0, 0};
  sym->pad[2] = {NameCreate("2"), -(38100 + 100), 38100 / 2, 1, 0, 0};
  SymPut(f, sym.get());
  const int16_t c = CompCreate();
  Comp comp;
  CompGet(c, &comp);
  comp.name = NameCreate("U1");
  comp.footprint = f;
  comp.x = 2 * 38100 + 100;
  comp.y = -(38100 + 100);
  CompPut(c, &comp);
  padsimp::ScaleBasicBoard(60, 38100);
  DbGet(&h);
  EXPECT_EQ(h.UserDiv, 60);
  EXPECT_EQ(h.Grid, 1500);
  CompGet(c, &comp);
  EXPECT_EQ(comp.x, 120);
  EXPECT_EQ(comp.y, -60);
  SymGet(f, sym.get());
  EXPECT_EQ(sym->pad[1].x, 120);
  EXPECT_EQ(sym->pad[2].x, -60);
  EXPECT_EQ(sym->pad[2].y, 0) << "half a thousandth is dropped";
  struct Case {
    const char *name;
    uint8_t kind, ownerKind;
    int16_t owner, sub;
    int16_t found;
    int32_t value;
  } cases[] = {
      {"component x", ATTR_PADS_COMP_XMOD, KIND_COMP, c, 0, 1, 100},
      {"component y, negative like its position", ATTR_PADS_COMP_YMOD, KIND_COMP, c, 0, 1, -100},
      {"a pad on the grid has none", ATTR_PADS_FP_XMOD, KIND_SYM, f, 1, 0, 0},
      {"pad x", ATTR_PADS_FP_XMOD, KIND_SYM, f, 2, 1, -100},
      {"pad y", ATTR_PADS_FP_YMOD, KIND_SYM, f, 2, 1, 38100 / 2},
  };
  for (const auto &k : cases) {
    Attr a;
    EXPECT_EQ(AttrGet(k.kind, k.ownerKind, k.owner, k.sub, &a), k.found) << k.name;
    EXPECT_EQ(a.value, k.value) << k.name;
  }
}

TEST(AngleFromText, DigitsAfterThePointAreTenths) {
  struct Case {
    const char *text;
    int16_t angle;
  } cases[] = {
      {"90", 5400}, {"45.5", 2730}, {"270.000", 16200}, {"0.0", 0}, {"360", 0}, {"0.8", 48},
  };
  for (const auto &c : cases)
    EXPECT_EQ(padsimp::AngleFromText(c.text), c.angle) << c.text;
}

} // namespace
