// The late net matching and the net merge: pairs by name and pin, by pin
// alone, renames, new nets with defaults and group colours, [NET_COLORS].
#include <gtest/gtest.h>

#include "boarddb/stores/net.h"
#include "eco/netmerge.h"
#include "tests/eco/merge_fixture.h"

namespace {

using eco::FileB;

// File A: U1 and U2 on FP2; net SIG links U1.1 to U2.1, net OTHER U1.2 to
// U2.2. File B has the same two components.
class EcoNetMerge : public ecotest::MergeFixture {
protected:
  void SetUp() override {
    MergeFixture::SetUp();
    u1 = compA("U1"), u2 = compA("U2");
    sig = netA("SIG"), other = netA("OTHER");
    link(sig, u1, 1, u2, 1);
    link(other, u1, 2, u2, 2);
    loaded();
    b1 = compB("U1"), b2 = compB("U2");
    eco::EcoResetNets();
  }
  void match() {
    eco::EcoMatch();
    eco::EcoMatchNetsLate();
  }
  Net net(int16_t n) {
    Net rec;
    NetGet(n, &rec);
    return rec;
  }
  int16_t u1 = 0, u2 = 0, sig = 0, other = 0, b1 = 0, b2 = 0;
  testutil::ChdirGuard cwd{dir.path};
};

TEST_F(EcoNetMerge, NetsPairByNameWithAPinThenByPinAlone) {
  int16_t same = netB("SIG");    // on U1.1: its namesake
  int16_t renamed = netB("NEW"); // on U1.2: OTHER, found by the pin
  int16_t fresh = netB("OTHER"); // OTHER's name, but none of its pins
  pinB(b1, same, "1");
  pinB(b1, renamed, "2");
  match();
  const eco::CrossTable &t = eco::Cross().net;
  EXPECT_EQ(t.partnerOfB(same), sig);
  EXPECT_EQ(t.partnerOfB(renamed), other);
  EXPECT_EQ(t.partnerOfB(fresh), 0);
  eco::EcoMergeNets();
  EXPECT_EQ(str(net(other).name), "NEW");
  EXPECT_GT(t.partnerOfB(fresh), other);
  EXPECT_EQ(listing(), "Net OTHER renamed to NEW\r\nAdding net OTHER\r\n");
}

TEST_F(EcoNetMerge, ANewNetTakesDefaultWidthsAndItsGroupsColour) {
  int16_t d = netA("DEFAULT");
  Net rec = net(d);
  rec.W = 777, rec.minWidth = 11, rec.maxWidth = 999;
  NetPut(d, &rec);
  loaded();
  struct Case {
    uint8_t group;
    int32_t color;
  } cases[] = {{15, 0x7F0000}, {0, 0x007F7F}, {3, 0xFF0000}, {100, 0xFF00FF}};
  for (const Case &c : cases)
    netB(("G" + std::to_string(c.group)).c_str(), c.group);
  match();
  eco::EcoMergeNets();
  for (size_t i = 0; i < std::size(cases); ++i) {
    Net n = net(eco::Cross().net.partnerOfB(int16_t(i + 1)));
    EXPECT_EQ(n.Color, cases[i].color) << int(cases[i].group);
    EXPECT_EQ(n.W, 777);
    EXPECT_EQ(n.maxWidth, 999);
  }
}

TEST_F(EcoNetMerge, NetColorsAreReadUntilABadLine) {
  testutil::writeFile(dir / "korvel.ini", "[NET_COLORS]\nGROUP_11TO19 = 2\nGROUP_SOME = 3\n"
                                          "GROUP_5 = 16\nGROUP_1 = 7\n");
  Net a{}, b{}, c{};
  a.Group = 15, b.Group = 5, c.Group = 1;
  eco::EcoNetColor(a);
  eco::EcoNetColor(b);
  eco::EcoNetColor(c);
  EXPECT_EQ(a.Color, 0x00FF00) << "set";
  EXPECT_EQ(b.Color, 0xFF00FF) << "out of range: the default stays";
  EXPECT_EQ(c.Color, 0x0000FF) << "after the bad line nothing is read";
}

TEST_F(EcoNetMerge, AttributeModeKeepsColours) {
  eco::Run().sw.r = eco::Run().sw.v = true;
  int16_t n = netB("SIG", 15);
  FileB().net[n]->Color = 0x123456;
  pinB(b1, n, "1");
  match();
  eco::EcoMergeNets();
  EXPECT_EQ(net(sig).Color, 0x123456);
  EXPECT_EQ(listing(), "Net SIG -- overriding attributes\r\n");
}

} // namespace
