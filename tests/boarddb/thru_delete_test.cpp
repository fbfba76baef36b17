// Deleting a padstack: the footprints' pads follow the padstacks that move.
#include <memory>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// Board fixture with helpers that tie other records to a padstack by its index: footprint pads and
// user attributes, the two kinds of reference a deletion has to renumber.
class PadstackDelete : public Board {
protected:
  // A footprint whose pads use the padstacks given.
  int16_t footprint(std::initializer_list<int16_t> thrus) {
    int16_t s = SymCreate();
    auto sym = std::make_unique<Sym>();
    SymGet(s, sym.get());
    sym->hdr.pads = int16_t(thrus.size());
    // Pads count from 1, so the index is raised before each store and slot 0 stays as SymGet
    // filled it.
    int16_t i = 0;
    for (int16_t t : thrus)
      sym->pad[++i].thru = t;
    SymPut(s, sym.get());
    return s;
  }
  int16_t padThru(int16_t sym, int16_t pin) { return kv::SymPadRef(sym, pin).thru; }
  void owned(int16_t thru, int32_t value) {
    Attr a{};
    a.kind = ATTR_USER, a.ownerKind = KIND_THRU, a.owner = thru, a.value = value;
    AttrPut(&a);
  }
  // Gives 0 when no attribute is found, so values passed to owned must not be 0 if the two cases
  // are to be told apart.
  int32_t ownedBy(int16_t thru) {
    Attr a;
    return AttrGet(ATTR_USER, KIND_THRU, thru, 0, &a) ? a.value : 0;
  }
};

TEST_F(PadstackDelete, LaterPadstacksMoveDownEverywhere) {
  init(2, 2);
  for (int i = 3; i <= 7; ++i)
    ASSERT_EQ(ThruCreate(), i);
  // Each padstack carries its old number in its name and its attribute (P6 and 106 for 6), which
  // shows where a record came from after the move.
  for (int t = 3; t <= 7; ++t) {
    Thru rec;
    ThruGet(t, &rec);
    rec.name = NameCreate(("P" + std::to_string(t)).c_str());
    ThruPut(t, &rec);
    owned(t, 100 + t);
  }
  int16_t a = footprint({6, 7, 4}), b = footprint({1, 3});
  // Padstacks 6 and 7 become 5 and 6 while 3 and 4 stay, so the pads 6, 7, 4 must read 5, 6, 4.
  kv::ThruDelete(5);
  EXPECT_EQ(header().thruCount, 6);
  EXPECT_EQ(padThru(a, 1), 5);
  EXPECT_EQ(padThru(a, 2), 6);
  EXPECT_EQ(padThru(a, 3), 4);
  EXPECT_EQ(padThru(b, 1), 1);
  EXPECT_EQ(padThru(b, 2), 3);
  EXPECT_EQ(ThruFind("P6"), 5) << "the name index follows";
  EXPECT_EQ(ThruFind("P5"), 0);
  EXPECT_EQ(ownedBy(5), 106);
  EXPECT_EQ(ownedBy(6), 107);
  EXPECT_EQ(ownedBy(7), 0) << "the deleted padstack's attribute is cleared";
  EXPECT_EQ(header().changed, 1);
}

TEST_F(PadstackDelete, RefusalsChangeNothing) {
  init(2, 2);
  ThruCreate();
  ThruCreate();
  int16_t s = footprint({3});
  EXPECT_EQ(fatalCode([] { kv::ThruDelete(2); }), 5225047) << "a via padstack";
  EXPECT_EQ(fatalCode([] { kv::ThruDelete(5); }), 5225047);
  EXPECT_EQ(fatalCode([] { kv::ThruDelete(3); }), 5225111) << "in use";
  EXPECT_EQ(header().thruCount, 4);
  EXPECT_EQ(padThru(s, 1), 3);
  // Padstack 4 is neither a via nor used by a pad, so this deletion goes through.
  kv::ThruDelete(4);
  EXPECT_EQ(header().thruCount, 3);
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { kv::ThruDelete(3); }), 5225207);
}

} // namespace
