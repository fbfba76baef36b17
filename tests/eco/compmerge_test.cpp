// The component merge: update, override and add; the footprint copy of a
// component with its graphics; the side; the ref des already taken.
#include <gtest/gtest.h>

#include <memory>

#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "eco/compmerge.h"
#include "tests/eco/merge_fixture.h"

namespace {

using eco::FileB;

// File A: footprint DIP8 (two pads) with one obstacle and one text of its
// own; component U1 on it at (1000, 2000), owning an obstacle and a text.
class EcoCompMerge : public ecotest::MergeFixture {
protected:
  void SetUp() override {
    MergeFixture::SetUp();
    dip = twoPads("DIP8");
    line(dip, 0);
    text(dip, 0);
    u1 = CompCreate();
    Comp comp;
    CompGet(u1, &comp);
    comp.name = nm("U1");
    comp.footprint = dip;
    comp.x = 1000, comp.y = 2000;
    CompPut(u1, &comp);
    line(int16_t(-u1), 5);
    text(int16_t(-u1), 5);
    loaded();
  }
  void line(int16_t owner, int32_t x) {
    auto o = std::make_unique<Obs>();
    int16_t i = ObsCreate();
    DbDefault(KIND_OBS, o.get(), i);
    o->owner = owner, o->layer = 1, o->type = 7, o->corners = 2;
    o->corner[0] = ObsCorner{x, 0, 0, 0};
    o->corner[1] = ObsCorner{x + 600, 0, 0, 0};
    ObsPut(i, o.get());
  }
  void text(int16_t owner, int32_t x) {
    Text rec;
    int16_t i = TextCreate();
    DbDefault(KIND_TEXT, &rec, i);
    rec.owner = owner, rec.layer = 1, rec.x = x;
    TextPut(i, &rec);
  }
  // A file-B component on file A's footprint DIP8.
  int16_t compB(const char *name, int32_t x, int32_t y, uint16_t flags = 0) {
    Comp comp{};
    comp.name = nm(name);
    comp.footprint = int16_t(-dip);
    comp.x = x, comp.y = y;
    comp.flags = flags;
    FileB().comp.push_back(comp);
    FileB().compFootprintName.push_back(0);
    return int16_t(FileB().comp.size() - 1);
  }
  int ownedObstacles(int16_t c, bool replaced) {
    int n = 0;
    auto o = std::make_unique<Obs>();
    Db h;
    DbGet(&h);
    for (int16_t i = 1; i <= h.obsCount; ++i) {
      ObsGet(i, o.get());
      if (o->owner == -c && bool(o->flags2 & eco::OBS_REPLACED) == replaced) ++n;
    }
    return n;
  }
  Comp comp(int16_t c) {
    Comp r;
    CompGet(c, &r);
    return r;
  }
  std::string footprintOf(int16_t c) {
    SymHeader h;
    SymGetHeader(comp(c).footprint, &h);
    return str(h.name);
  }
  int16_t dip = 0, u1 = 0;
};

// A paired component on a shared footprint gets a copy of its own with
// copies of the footprint's graphics; what it owned is marked replaced.
TEST_F(EcoCompMerge, ARenamedComponentGetsItsOwnCopyAndItsOldGraphicsAreMarked) {
  int16_t b = compB("U9", 1000, 2000);
  eco::EcoMatch();
  ASSERT_EQ(eco::Cross().comp.partnerOfB(b), u1);
  EXPECT_EQ(eco::EcoMergeComps(), 1);
  EXPECT_EQ(str(comp(u1).name), "U9");
  EXPECT_EQ(footprintOf(u1), "DIP8_U9");
  SymHeader h;
  SymGetHeader(comp(u1).footprint, &h);
  EXPECT_EQ(h.Derived, dip);
  EXPECT_EQ(ownedObstacles(u1, true), 1) << "the old one, deleted later";
  EXPECT_EQ(ownedObstacles(u1, false), 1) << "the copy of the footprint's";
  EXPECT_EQ(listing(), "Component U1 renamed to U9\r\n");
  // Merged again, the copy is kept and nothing is listed.
  eco::ResetFileB();
  eco::EcoSizeTables();
  compB("U9", 1000, 2000);
  loaded();
  eco::EcoMatch();
  ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
  eco::Run().listing.open = true;
  EXPECT_EQ(eco::EcoMergeComps(), 1);
  EXPECT_EQ(footprintOf(u1), "DIP8_U9");
  EXPECT_EQ(listing(), "");
}

TEST_F(EcoCompMerge, AnAddedComponentOnTheBottomIsMirroredOnceAndPlacedInFileAsFrame) {
  eco::Run().headerA.Origin[0] = 100;
  FileB().header.Origin[0] = 40;
  int16_t b = compB("U2", 500, 700, COMP_FLAG_MIRRORED);
  eco::EcoMatch();
  EXPECT_EQ(eco::EcoMergeComps(), 1);
  int16_t a = eco::Cross().comp.partnerOfB(b);
  ASSERT_GT(a, u1);
  Comp r = comp(a);
  EXPECT_TRUE(r.flags & COMP_FLAG_MIRRORED);
  EXPECT_EQ(r.x, 560) << "100 + (500 - 40)";
  EXPECT_EQ(r.y, 700);
  EXPECT_EQ(footprintOf(a), "DIP8_U2");
  auto copy = std::make_unique<Sym>();
  SymGet(r.footprint, copy.get());
  EXPECT_EQ(copy->pad[2].x, -1200) << "the copy is mirrored, once";
  EXPECT_EQ(listing(), "Adding component U2\r\n");
}

// Dropping a component of the new design leaves the board short of it: the
// run counts it as an error.
TEST_F(EcoCompMerge, ARefDesAlreadyTakenIsACountedError) {
  compB("U1", 1000, 2000);
  int16_t b = compB("U1", 0, 0);
  eco::EcoMatch();
  ASSERT_EQ(eco::Cross().comp.partnerOfB(b), 0);
  EXPECT_EQ(eco::EcoMergeComps(), 1);
  EXPECT_EQ(eco::Run().errorCount, 1);
  EXPECT_EQ(eco::Cross().comp.partnerOfB(b), 0);
  EXPECT_EQ(errors(), "Warning: Ref Des U1 already used in DB\r\n");
}

TEST_F(EcoCompMerge, AComponentWithoutAFootprintIsAnErrorAndTheStepFails) {
  Comp c{};
  c.name = nm("X1");
  c.partName = nm("NOSUCH");
  FileB().comp.push_back(c);
  FileB().compFootprintName.push_back(0);
  eco::EcoMatch();
  EXPECT_EQ(eco::EcoMergeComps(), 0);
  EXPECT_EQ(eco::Run().errorCount, 1);
  EXPECT_EQ(listing(), "Adding component X1\r\nERROR: No footprint found for comp X1\r\n");
}

// Switch v takes file B's record but file A's placement; c takes file B's
// placement too.
TEST_F(EcoCompMerge, OverrideKeepsFileAsPlacementUnlessSwitchC) {
  struct Case {
    bool c;
    int32_t x;
  } cases[] = {{false, 1000}, {true, 3000}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.c);
    eco::ResetFileB();
    eco::EcoSizeTables();
    eco::Run().sw.v = true, eco::Run().sw.c = k.c;
    int16_t b = compB("U1", 3000, 2000);
    FileB().comp[b]->partName = nm("NEWPART");
    eco::EcoMatch();
    EXPECT_EQ(eco::EcoMergeComps(), 1);
    Comp r = comp(u1);
    EXPECT_EQ(r.x, k.x);
    EXPECT_EQ(str(r.partName), "NEWPART");
  }
}

} // namespace
