// Deleting what file B lacks: components and nets without partners, the
// replaced graphics, and the cluster and group numbers left dangling.
#include <gtest/gtest.h>

#include <memory>

#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "eco/compmerge.h"
#include "eco/unmatched.h"
#include "tests/eco/merge_fixture.h"

namespace {

class EcoUnmatched : public ecotest::MergeFixture {
protected:
  void set(int16_t c, int16_t cluster, int16_t group, uint16_t flags = 0) {
    Comp rec;
    CompGet(c, &rec);
    rec.Cluster = cluster, rec.Group = group;
    rec.flags |= flags;
    CompPut(c, &rec);
  }
  Comp comp(int16_t c) {
    Comp rec;
    CompGet(c, &rec);
    return rec;
  }
};

TEST_F(EcoUnmatched, UnpairedComponentsAndNetsGoButNonElectricOnesStay) {
  int16_t u1 = compA("U1"), hole = compA("MH1");
  compA("U2");
  int16_t u3 = compA("U3"), u4 = compA("U4");
  int16_t keep = netA("KEEP");
  netA("DEFAULT");
  set(hole, 0, 0, COMP_FLAG_NONELECTRIC);
  // The survivors' groups point past the three that remain.
  set(u1, 5, 4);
  set(u4, 5, 2);
  set(u3, 1, 0);
  loaded();
  eco::Cross().comp.size(5, 2);
  eco::Cross().comp.pair(u1, 1);
  eco::Cross().comp.pair(u4, 2);
  eco::Cross().net.size(2, 1);
  eco::Cross().net.pair(keep, 1);
  eco::EcoDeleteUnmatched();
  EXPECT_EQ(listing(),
            "Deleting component U3\r\nDeleting component U2\r\nDeleting net DEFAULT\r\n");
  Db h;
  DbGet(&h);
  ASSERT_EQ(h.compCount, 3);
  ASSERT_EQ(h.netCount, 1);
  EXPECT_EQ(str(comp(3).name), "U4");
  // A cluster names a component: it follows U4 down to 3.
  EXPECT_EQ(comp(1).Cluster, 3);
  EXPECT_EQ(comp(3).Cluster, 3);
  // Group 4 takes 1 (no group uses it); group 2 stays.
  EXPECT_EQ(comp(1).Group, 1);
  EXPECT_EQ(comp(3).Group, 2);
}

} // namespace

namespace {

// What the component merge marked as replaced goes, and only that.
TEST_F(EcoUnmatched, ReplacedGraphicsAreDeleted) {
  int16_t u1 = compA("U1");
  auto o = std::make_unique<Obs>();
  for (uint8_t flags2 : {uint8_t(0), eco::OBS_REPLACED, uint8_t(0)}) {
    int16_t i = ObsCreate();
    DbDefault(KIND_OBS, o.get(), i);
    o->owner = int16_t(-u1), o->layer = 1, o->type = 7, o->corners = 2;
    o->flags2 = flags2;
    o->corner[0] = ObsCorner{0, 0, 0, 0};
    o->corner[1] = ObsCorner{600, 0, 0, 0};
    ObsPut(i, o.get());
  }
  Text t;
  int16_t ti = TextCreate();
  DbDefault(KIND_TEXT, &t, ti);
  t.owner = int16_t(-u1), t.layer = 1, t.flags |= eco::TEXT_REPLACED;
  TextPut(ti, &t);
  eco::EcoDeleteReplaced();
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.obsCount, 2);
  EXPECT_EQ(h.textCount, 0);
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, o.get());
    EXPECT_EQ(o->flags2 & eco::OBS_REPLACED, 0);
  }
}

} // namespace
