// The PDIF layer rules over the default settings file's PCADXMAPPING and
// the inch template: fallbacks of PDIF's layer names, roles, the inner-layer
// range, the set-up of both versions, and the pad variant codes.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/db.h"
#include "boarddb/stores/aperture.h"
#include "frame/layermap.h"
#include "tests/pdif/pdif_fixture.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_smdpads.h"

namespace {

using pdiftest::Pdif;

class PdifMap : public Pdif {
protected:
  void SetUp() override {
    Pdif::SetUp();
    testutil::writeFile(dir / "korvel.ini",
                        testutil::readFile(KORVEL_SOURCE_DIR "/data/korvel.ini"));
    testutil::EnvGuard editor("KORVEL_EDITOR", std::nullopt);
    ASSERT_EQ(pdif::ReadLayerMap(), 1);
  }
};

uint32_t bit(int layer) { return frame::LayerBit(layer); }

TEST_F(PdifMap, PdifLayerNamesFallBackOnTheMap) {
  struct Case {
    const char *layer;
    int32_t mask;
  } cases[] = {
      {"PINTOP", int32_t(bit(1))},
      {"PINBOT", int32_t(bit(2))},
      {"BARVIA", pdif::kRoutingLayers},
      {"INSRTN", pdif::kAllLayers},
      {"BARC1", int32_t(bit(1))},
      {"FLSOLD", int32_t(bit(2))},
      {"BARIN3", int32_t(bit(7))},
      {"ASSY", int32_t(bit(23) | bit(24))},
      {"NOSUCH", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(pdif::PdifLayerBits(c.layer), c.mask) << c.layer;
}

TEST_F(PdifMap, RolesAreFoundThroughTheMap) {
  struct Case {
    const char *role;
    int layer;
  } cases[] = {{"TOP", 1},  {"BOT", 2},  {"SMT", 17}, {"SMB", 18},
               {"SST", 21}, {"AST", 23}, {"XYZ", 0}};
  for (const auto &c : cases)
    EXPECT_EQ(pdif::LayerForRole(c.role), c.layer) << c.role;
  int top = 0, bottom = 0;
  pdif::MirrorLayerPair("SPT", top, bottom);
  EXPECT_EQ(top, 19);
  EXPECT_EQ(bottom, 20);
}

TEST_F(PdifMap, TheInnerLayerRangeComesFromTheDigits) {
  // PADINT = IN1-IN12 and the INTn words widen the range to 1 to 12.
  EXPECT_EQ(pdif::Layers().intLow, 1);
  EXPECT_EQ(pdif::Layers().intHigh, 12);
}

TEST_F(Pdif, TheVersionSetsUnitsAndRescalesApertures) {
  App a{};
  a.dcode = 10;
  a.Width = 61; // not a whole number of the new unit per the old
  a.Height = 90;
  DbAppPut(DbAppCreate(), &a);
  pdif::TheReader().version = 6;
  pdif::DbarrayInit();
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.UserDiv, 6000);
  EXPECT_EQ(h.PlaceGrid[0], 600000);
  EXPECT_EQ(h.Grid, 150000);
  App b;
  DbAppGet(1, &b);
  EXPECT_EQ(b.Width, 6100);
  EXPECT_EQ(b.Height, 9000);
}

TEST(PdifVariants, CodesAreLettersOnly) {
  struct Case {
    const char *code, *next;
  } cases[] = {{"A", "B"}, {"Z", "AA"}, {"AA", "AB"}, {"AZ", "BA"}, {"ZZ", "AAA"}};
  for (const auto &c : cases)
    EXPECT_EQ(pdif::NextVariantCode(c.code), c.next) << c.code;
}

} // namespace
