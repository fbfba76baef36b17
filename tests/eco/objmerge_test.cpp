// Obstacles, texts, attributes and pin maps carried from file B into file
// A.
#include <gtest/gtest.h>

#include <memory>

#include "boarddb/core/record_codec.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/text.h"
#include "eco/compmerge.h"
#include "eco/objmerge.h"
#include "tests/eco/merge_fixture.h"

namespace {

using eco::FileB;

// Puts hand-made obstacles, attributes and pin maps into file B, runs a merge step and reads back
// what file A holds. Owners, nets and layers in these records are file B's numbers, so the tests
// fill the pair tables in eco::Cross(), or let an earlier step do it, before the merge maps them.
// A negative obstacle owner is a component's number with the sign turned.
class EcoObjMerge : public ecotest::MergeFixture {
protected:
  // A file-B line obstacle.
  int16_t obsB(const char *name, int16_t owner = 0, uint8_t flags = 0, int16_t net = 0) {
    auto o = std::make_unique<Obs>();
    // The defaults come first because they fill the whole record; set later, they would undo the
    // fields below.
    DbDefault(KIND_OBS, o.get(), 1);
    o->name = nm(name);
    o->owner = owner, o->flags = flags, o->net = net;
    o->layer = 1, o->type = 7, o->corners = 2;
    o->corner[0] = ObsCorner{0, 0, 0, 0};
    o->corner[1] = ObsCorner{600, 0, 0, 0};
    // File B keeps obstacles in encoded form. The size is asked for this very record, so its
    // corners must be set before it is measured.
    std::vector<uint8_t> bytes(kv::RecordSize(KIND_OBS, o.get()));
    kv::EncodeRecord(KIND_OBS, o.get(), bytes.data());
    FileB().obs.push_back(bytes);
    return int16_t(FileB().obs.size() - 1);
  }
  Attr attrB(uint8_t kind, uint8_t ownerKind, int16_t owner, const char *text) {
    Attr a{};
    a.kind = kind, a.ownerKind = ownerKind, a.owner = owner;
    a.string = nm(text);
    FileB().attrs.push_back(a);
    return a;
  }
  // A missing attribute reads as empty text, so one call serves to check both an arrival and a
  // drop.
  std::string attrA(uint8_t kind, uint8_t ownerKind, int16_t owner) {
    Attr a;
    return AttrGet(kind, ownerKind, owner, 0, &a) == 1 ? str(a.string) : "";
  }
};

// Board to board: free obstacles arrive under new "DXF_" names, each merge
// of the same board numbering them on; their net is file A's of that name.
TEST_F(EcoObjMerge, FreeObstaclesArriveUnderDxfNamesWithTheirNetByName) {
  eco::Run().sw.x = true;
  // ZERO takes number 1 and pushes GND to 2. A merge that copied file B's net number unchanged
  // would put the outline on ZERO.
  netA("ZERO");
  int16_t gnd = netA("GND");
  loaded();
  netB("GND"); // file B's net 1 is file A's net 2
  FileB().lev.assign(2, std::nullopt);
  FileB().lev[1] = Lev{};
  eco::Cross().lev.size(2, 1);
  eco::Cross().lev.pair(1, 1);
  obsB("OUTLINE", 0, 0, 1);
  // This one is held back by its flag and the next by its owner: neither is a free obstacle, so a
  // round adds OUTLINE alone.
  obsB("ORIGIN", 0, 0x08);
  obsB("OWNED", -1);
  for (int round = 0; round < 3; ++round) {
    // The table is rebuilt for the current count, 0, 1 and then 2, so that OUTLINE has no partner
    // left from the round before and is added again.
    eco::Cross().obs = {};
    Db h;
    DbGet(&h);
    eco::Cross().obs.size(h.obsCount, 3);
    eco::EcoMergeObstacles();
  }
  Db h;
  DbGet(&h);
  ASSERT_EQ(h.obsCount, 3) << "one a round";
  auto rec = std::make_unique<Obs>();
  const char *names[] = {"DXF_OUTLINE", "DXF_OUTLINE2", "DXF_OUTLINE3"};
  for (int16_t o = 1; o <= 3; ++o) {
    ObsGet(o, rec.get());
    EXPECT_EQ(str(rec->name), names[o - 1]);
    EXPECT_EQ(rec->net, gnd);
  }
  EXPECT_EQ(listing(), "Adding obs OUTLINE\r\nAdding obs OUTLINE\r\nAdding obs OUTLINE\r\n");
}

// Every owner is mapped through its kind's table; an attribute whose owner
// has no partner is dropped, never made the board's.
TEST_F(EcoObjMerge, AttributesFollowTheirOwnersOrAreDropped) {
  int16_t u1 = compA("U1");
  compA("U2");
  int16_t sig = netA("SIG");
  loaded();
  eco::EcoMatch();
  // The table is sized anew after EcoMatch, leaving file B's component 1 without a partner. Owner
  // 2 therefore becomes U1, number 1 in file A, and owner 1 leads nowhere.
  eco::Cross().comp.size(2, 2);
  eco::Cross().comp.pair(u1, 2);
  eco::Cross().net.size(1, 1);
  eco::Cross().net.pair(sig, 1);
  attrB(ATTR_USER, KIND_COMP, 2, "ON U1");
  attrB(ATTR_USER, KIND_COMP, 1, "DROPPED");
  attrB(ATTR_USER, KIND_NET, 1, "ON SIG");
  eco::EcoMergeAttributes();
  EXPECT_EQ(attrA(ATTR_USER, KIND_COMP, u1), "ON U1");
  EXPECT_EQ(attrA(ATTR_USER, KIND_NET, sig), "ON SIG");
  // Owner 0 is where an attribute would end up if a missing partner were taken as a number.
  EXPECT_EQ(attrA(ATTR_USER, KIND_COMP, 0), "");
  // The numbers are those of ATTR_USER and KIND_COMP, followed by the owner's number in file B.
  EXPECT_EQ(listing(), "Attribute of kind 4 dropped: its object (kind 10, 1) is not in file A\r\n");
}

// Attribute mode takes file B's net attributes only, and clears only those
// of file A.
TEST_F(EcoObjMerge, AttributeModeReplacesNetAttributesAndKeepsComponentOnes) {
  int16_t u1 = compA("U1");
  int16_t sig = netA("SIG");
  for (auto [kind, owner, text] :
       {std::tuple{KIND_COMP, u1, "MINE"}, std::tuple{KIND_NET, sig, "OLD"}}) {
    Attr a{};
    a.kind = ATTR_USER, a.ownerKind = uint8_t(kind), a.owner = owner, a.string = nm(text);
    AttrPut(&a);
  }
  loaded();
  eco::Run().sw.r = eco::Run().sw.v = true;
  eco::EcoMatch();
  eco::Cross().net.size(1, 1);
  eco::Cross().net.pair(sig, 1);
  eco::Cross().comp.size(1, 1);
  // The component has a partner too, so IGNORED is passed over for the kind of its owner and not
  // for want of a pair.
  eco::Cross().comp.pair(u1, 1);
  attrB(ATTR_USER, KIND_COMP, 1, "IGNORED");
  attrB(ATTR_USER, KIND_NET, 1, "NEW");
  eco::EcoMergeAttributes();
  EXPECT_EQ(attrA(ATTR_USER, KIND_COMP, u1), "MINE");
  EXPECT_EQ(attrA(ATTR_USER, KIND_NET, sig), "NEW");
}

TEST_F(EcoObjMerge, ACreatedComponentGetsFileBsOwnedObstacles) {
  loaded();
  FileB().lev.assign(2, std::nullopt);
  FileB().lev[1] = Lev{};
  int16_t b = compB("U7");
  obsB("SILK", int16_t(-b));
  eco::EcoMatch();
  ASSERT_EQ(eco::EcoMergeComps(), 1);
  obsB("NOWHERE", int16_t(-b)); // on a layer file B does not have
  // The record is already encoded, so its layer is changed in the bytes: from 1 to 2, while the
  // layer table has only slots 0 and 1.
  eco::FileB().obs.back()[32] = 2;
  int16_t a = eco::Cross().comp.partnerOfB(b);
  eco::EcoMatchObstaclesLate();
  eco::EcoMergeOwnedObstacles();
  Db h;
  DbGet(&h);
  auto rec = std::make_unique<Obs>();
  // New obstacles are added at the end, so the last record is the one that arrived.
  ObsGet(h.obsCount, rec.get());
  EXPECT_EQ(rec->owner, -a);
  EXPECT_EQ(rec->corner[1].x, 600) << "relative to its owner: not moved";
  // Kept in a string because listing() closes the report and two checks need the text.
  std::string lis = listing();
  EXPECT_NE(lis.find("Adding comp obstacles SILK\r\n"), std::string::npos) << lis;
  EXPECT_NE(lis.find("Obstacle NOWHERE dropped: its layer is not in file A\r\n"), std::string::npos)
      << lis;
}

TEST_F(EcoObjMerge, PinMapsAreStoredNewestFirst) {
  // The first two share component and pin name, so they compete for one entry. The third has a
  // positive number, which names no component, and is dropped.
  PinMap older{-7, nm("1"), 70, nm("A")}, newer{-7, nm("1"), 71, nm("B")},
      bad{7, nm("1"), 72, nm("C")};
  // The list is worked through from its end: 71 is stored first, then 70 replaces it.
  FileB().pinMaps = {older, newer, bad};
  eco::EcoMergePinMaps();
  PinMap got;
  ASSERT_EQ(PinMapGet(-7, nm("1"), &got), 1);
  EXPECT_EQ(got.OriginUID, 70u) << "the older record, stored last, wins";
  EXPECT_EQ(listing(), "Pin map of 7 dropped: it names no component\r\n");
}

} // namespace
