// The merge of layers, padstacks, footprints and packages: what a paired
// object takes from file B, what a new one arrives with, and the listing.
#include <gtest/gtest.h>

#include <memory>

#include "boarddb/stores/lev.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "eco/libmerge.h"
#include "tests/eco/merge_fixture.h"

namespace {

using eco::FileB;

// Each test builds file A through the store calls and file B by hand, runs the merge step under
// test, then compares the stored records and the listing. Pairs a test wants for itself go into
// eco::Cross() after EcoMatch, since the steps look up partners there. listing() commits the
// report and marks it closed, so it is read after the last merge call.
class EcoLibMerge : public ecotest::MergeFixture {
protected:
  void nameA(int16_t l, const char *name) {
    Lev lev;
    LevGet(l, &lev);
    lev.name = nm(name);
    LevPut(l, &lev);
  }
  // Slot 0 stays empty so that the index is the layer number. The ids run from 101: three names
  // give 101, 102 and 103.
  void layersB(std::initializer_list<const char *> names) {
    FileB().lev.assign(names.size() + 1, std::nullopt);
    size_t s = 0;
    for (const char *n : names) {
      Lev lev{};
      lev.name = nm(n);
      lev.id = int32_t(100 + ++s);
      FileB().lev[s] = lev;
    }
  }
  int16_t thruB(const char *name) {
    Thru t{};
    t.name = nm(name);
    FileB().thru.push_back(t);
    return int16_t(FileB().thru.size() - 1);
  }
};

TEST_F(EcoLibMerge, LayersAreReportedBothWaysAndRenamedWithFileBsUid) {
  nameA(1, "TOP");
  nameA(2, "BOTTOM");
  Db a;
  DbGet(&a);
  a.layerCount = 2;
  // Only the run's copy of the header is changed; the database keeps its own layer count.
  eco::Run().headerA = a;
  layersB({"TOP", "BOT", "EXTRA"});
  // The sizes are file A's count, then file B's. File B's layer 3 gets no pair, which is what puts
  // EXTRA into the listing.
  eco::Cross().lev.size(2, 3);
  eco::Cross().lev.pair(1, 1);
  eco::Cross().lev.pair(2, 2);
  eco::EcoMergeLayers();
  EXPECT_EQ(listing(), "Layer EXTRA not found in file A\r\n"
                       "Layer BOTTOM renamed to BOT\r\n");
  Lev lev;
  LevGet(2, &lev);
  EXPECT_EQ(str(lev.name), "BOT");
  // layersB gave file B's second layer the id 100 + 2.
  EXPECT_EQ(lev.id, 102);
}

// A new padstack gets file B's pads on the paired file-A layers; the pad of
// a layer file A lacks is dropped and never lands on the all-layers pad.
TEST_F(EcoLibMerge, ANewPadstacksPadsFollowThePairedLayers) {
  loaded();
  layersB({"L1", "L2", "L3"});
  int16_t p = thruB("VIA40");
  Thru &b = *FileB().thru[p];
  // The extents tell the slots apart after the merge: slot 0 holds 10, L1 20, L2 30 and L3 40, so
  // 40 must turn up nowhere.
  for (int s = 0; s <= 3; ++s) {
    b.pad[s].shape = PAD_ROUND;
    for (int32_t &e : b.pad[s].extent)
      e = 10 * (s + 1);
  }
  eco::EcoMatch();
  // The table is replaced after EcoMatch, so that the crossed pairs below are the ones the
  // padstack merge sees.
  eco::Cross().lev = {};
  eco::Cross().lev.size(eco::Run().headerA.layerCount, 3);
  eco::Cross().lev.pair(2, 1); // L1 on file A's 2, L2 on file A's 1, L3 nowhere
  eco::Cross().lev.pair(1, 2);
  int16_t before = eco::Run().headerA.thruCount;
  eco::EcoMergePadstacks();
  int16_t a = eco::Cross().thru.partnerOfB(p);
  ASSERT_EQ(a, before + 1);
  Thru rec;
  ThruGet(a, &rec);
  EXPECT_EQ(str(rec.name), "VIA40");
  EXPECT_EQ(rec.pad[0].extent[0], 10) << "slot 0 is file B's slot 0";
  EXPECT_EQ(rec.pad[2].extent[0], 20);
  EXPECT_EQ(rec.pad[1].extent[0], 30);
  EXPECT_EQ(listing(), "Adding padstacks VIA40\r\n"
                       "Pad of layer L3 of padstack VIA40 dropped: the layer is not in file A\r\n");
}

TEST_F(EcoLibMerge, ARenamedPadstackKeepsFileAsPads) {
  int16_t a = ThruCreate();
  Thru rec;
  ThruGet(a, &rec);
  rec.name = nm("OLD");
  rec.pad[1].shape = PAD_SQUARE;
  for (int32_t &e : rec.pad[1].extent)
    e = 77;
  ThruPut(a, &rec);
  // Taken after the padstack is stored, so the header of the run counts it.
  loaded();
  int16_t p = thruB("NEW");
  FileB().thru[p]->id = 555;
  FileB().thru[p]->pad[1].extent[0] = 5;
  eco::EcoMatch();
  // OLD and NEW share no name, so the pair is set by hand instead of being left to name matching.
  eco::Cross().thru.pair(a, p);
  eco::EcoMergePadstacks();
  ThruGet(a, &rec);
  EXPECT_EQ(str(rec.name), "NEW");
  EXPECT_EQ(rec.id, 555);
  // File B's pad has 5 here; 77 shows that a pair takes over name and id but leaves the pads
  // alone.
  EXPECT_EQ(rec.pad[1].extent[0], 77);
  EXPECT_EQ(listing(), "Padstack OLD renamed to NEW\r\n");
}

// Footprints take file B's pads with the padstacks mapped; a package
// footprint of a netlist never becomes a footprint of file A.
TEST_F(EcoLibMerge, FootprintsTakeFileBsPadsAndPackageFootprintsStayOut) {
  loaded();
  int16_t p = thruB("P60");
  eco::SymB fp;
  fp.hdr.name = nm("SO8");
  for (int i = 1; i <= 2; ++i) {
    SymPad pad{};
    pad.name = nm(std::to_string(i).c_str());
    pad.x = 50 * i;
    pad.thru = p;
    fp.pads.push_back(pad);
  }
  // The header's count is separate from the vector and has to agree with it. The vector starts at
  // 0 while a stored footprint's pads start at 1, so pads[1] here is read back as pad[2].
  fp.hdr.pads = 2;
  FileB().sym.push_back(fp);
  eco::SymB packFp = fp;
  packFp.hdr.name = nm("PK");
  // Apart from the name, this bit is the only difference from SO8, so it alone keeps PK out of
  // file A.
  packFp.hdr.reserved10 = 0x1000;
  FileB().sym.push_back(packFp);
  eco::EcoMatch();
  // The padstacks go first: the pads' padstack numbers are mapped through the pairs this step
  // makes, and P60 has no partner before it.
  eco::EcoMergePadstacks();
  eco::EcoMergeFootprints();
  EXPECT_EQ(SymFind("PK"), 0);
  int16_t a = SymFind("SO8");
  ASSERT_GT(a, 0);
  EXPECT_EQ(eco::Cross().sym.partnerOfB(1), a);
  auto rec = std::make_unique<Sym>();
  SymGet(a, rec.get());
  ASSERT_EQ(rec->hdr.pads, 2);
  EXPECT_EQ(rec->pad[2].x, 100);
  EXPECT_EQ(rec->pad[2].thru, eco::Cross().thru.partnerOfB(p));
  EXPECT_EQ(str(rec->pad[1].name), "1");
  EXPECT_EQ(listing(), "Adding padstacks P60\r\nAdding footprint SO8\r\n");
}

TEST_F(EcoLibMerge, PackagesTakeFileBsPinsAndUnnamedPinsAreDefaulted) {
  int16_t a = PackCreate();
  auto rec = std::make_unique<Pack>();
  PackGet(a, rec.get());
  rec->hdr.name = nm("DIP");
  rec->hdr.pins = 1;
  rec->pin[1].name = nm("1");
  PackPut(a, rec.get());
  loaded();
  eco::PackB pack;
  pack.hdr.name = nm("DIP14");
  for (int i = 1; i <= 3; ++i) {
    PackPin pin{};
    pin.gate = nm("A");
    // A name handle of 0 leaves the third pin unnamed, which makes the merge give it a default.
    pin.name = i == 3 ? 0 : nm(std::to_string(i).c_str());
    pin.gateNum = uint8_t(i);
    pack.pins.push_back(pin);
  }
  pack.hdr.pins = 3;
  FileB().pack.push_back(pack);
  FileB().sym.push_back(std::nullopt);
  eco::EcoMatch();
  eco::Cross().pack.pair(a, 1);
  eco::EcoMergePackages();
  PackGet(a, rec.get());
  EXPECT_EQ(str(rec->hdr.name), "DIP14");
  ASSERT_EQ(rec->hdr.pins, 3);
  EXPECT_EQ(str(rec->pin[3].name), "Pin3");
  // The default goes into file B's record as well as file A's. The vector counts from 0, so
  // pins[2] is pin 3.
  EXPECT_EQ(str(FileB().pack[1]->pins[2].name), "Pin3");
  EXPECT_EQ(rec->pin[2].gateNum, 2);
  // The order of the steps shows in the names: the pin count is reported under DIP, before the
  // rename, and the defaulted pin under DIP14, after it.
  EXPECT_EQ(listing(), "Total pins of package DIP changed from 1 to 3\r\n"
                       "Package DIP renamed to DIP14\r\n"
                       "Pin 3 of Package DIP14 defaulted to pin name Pin3\r\n");
}

} // namespace
