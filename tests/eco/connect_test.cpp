// Connecting: pins file B names are resolved, pins a net lost are cut from
// file A's connections, and changed nets are rebuilt.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "boarddb/stores/conn.h"
#include "eco/connect.h"
#include "eco/netmerge.h"
#include "tests/eco/merge_fixture.h"

namespace {

using eco::FileB;

// File A: U1, U2, U3 on FP2 apart from each other; net SIG links U1.1 to
// U2.1, net OTHER U1.2 to U2.2. File B has the three components and both
// nets.
class EcoConnectTest : public ecotest::MergeFixture {
protected:
  void SetUp() override {
    MergeFixture::SetUp();
    for (const char *n : {"U1", "U2", "U3"}) {
      int16_t c = compA(n);
      Comp rec;
      CompGet(c, &rec);
      rec.x = 6000 * c;
      CompPut(c, &rec);
    }
    sig = netA("SIG"), other = netA("OTHER");
    link(sig, 1, 1, 2, 1);
    link(other, 1, 2, 2, 2);
    loaded();
    for (const char *n : {"U1", "U2", "U3"})
      compB(n);
    netB("SIG"), netB("OTHER");
  }
  void run() {
    eco::EcoMatch();
    eco::EcoResetNets();
    eco::EcoMatchNetsLate();
    eco::EcoMergeNets();
    ASSERT_EQ(eco::EcoConnect(), 1);
  }
  // The pins net n's connections touch.
  std::set<std::pair<int, int>> pinsOf(int16_t n) {
    std::set<std::pair<int, int>> out;
    auto c = std::make_unique<Conn>();
    for (int16_t i = ConnNetFirst(n); i; i = ConnNetNext(i)) {
      ConnGet(i, c.get());
      if (c->compA) out.insert({c->compA, c->pinA});
      if (c->compB) out.insert({c->compB, c->pinB});
    }
    return out;
  }
  int16_t sig = 0, other = 0;
};

TEST_F(EcoConnectTest, PinsInBothFilesChangeNothing) {
  pinB(1, 1, "1");
  pinB(2, 1, "1");
  pinB(1, 2, "2");
  pinB(2, 2, "2");
  run();
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(pinsOf(sig), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

// SIG loses U2.1 and gains U3.1: the end on U2 is cut and the net rebuilt.
TEST_F(EcoConnectTest, ALostPinIsCutAndANewOneAdded) {
  pinB(1, 1, "1");
  pinB(3, 1, "1");
  pinB(1, 2, "2");
  pinB(2, 2, "2");
  run();
  EXPECT_EQ(listing(), "Deleting U2.1 from net SIG\r\nAdding U3.1 to net SIG\r\n");
  EXPECT_EQ(pinsOf(sig), (std::set<std::pair<int, int>>{{1, 1}, {3, 1}}));
  EXPECT_EQ(pinsOf(other), (std::set<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST_F(EcoConnectTest, AConnectionWhoseEndsBothLeaveIsDeletedWithAWarning) {
  pinB(1, 1, "1");
  pinB(2, 1, "1");
  pinB(3, 2, "1"); // OTHER keeps none of its pins
  pinB(3, 2, "2");
  run();
  std::string lis = listing();
  EXPECT_NE(lis.find("Warning: Neither end of File A connection attaches to a pin\r\n"
                     "\tUnattached connection being deleted from Net OTHER\r\n"),
            std::string::npos)
      << lis;
  // Sharing no pin with file A's OTHER, file B's OTHER is a new net.
  int16_t fresh = eco::Cross().net.partnerOfB(2);
  EXPECT_GT(fresh, other);
  EXPECT_EQ(pinsOf(fresh), (std::set<std::pair<int, int>>{{3, 1}, {3, 2}}));
  EXPECT_EQ(pinsOf(other), (std::set<std::pair<int, int>>{}));
}

TEST_F(EcoConnectTest, AnUnknownPinNameIsACountedError) {
  pinB(1, 1, "1");
  pinB(2, 1, "9");
  run();
  EXPECT_EQ(eco::Run().errorCount, 1);
  EXPECT_EQ(errors(), "ERROR: Component U2 (with fp FP2) has no pin 9\r\n");
}

TEST_F(EcoConnectTest, KeepingUnmatchedOnlyAddsPins) {
  eco::Run().sw.n = true;
  pinB(1, 1, "1");
  pinB(3, 1, "1");
  pinB(1, 2, "2");
  run();
  EXPECT_EQ(listing(), "Adding U3.1 to net SIG\r\n");
  EXPECT_EQ(pinsOf(sig), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(pinsOf(other), (std::set<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

} // namespace
