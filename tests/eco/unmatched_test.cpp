// Deleting what file B lacks: components and nets without partners, the
// replaced graphics, and the cluster and group numbers left dangling.
#include <gtest/gtest.h>

#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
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
