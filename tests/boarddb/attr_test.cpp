// The attribute store: keyed lookup, replacement, iteration and renumbering.
#include <vector>

#include "board_fixture.h"
#include "boarddb/stores/attr.h"

namespace {

// The tests store records with AttrPut and read them back either by key with AttrGet or as a list
// through listValues. Kind, owner kind, owner and sub-index together form the key; the remaining
// fields are payload. The fixture creates the database, but init must build the tables before
// attributes are stored.
Attr attr(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub, int32_t value) {
  Attr a{};
  a.kind = kind, a.ownerKind = ownerKind, a.owner = owner, a.sub = sub, a.value = value;
  return a;
}

// A zero argument matches anything in that field. AttrSearch sets the filter and AttrNext steps
// through the matches; no handle passes between them, so the position is kept by the store.
std::vector<int32_t> listValues(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub) {
  std::vector<int32_t> v;
  AttrSearch(kind, ownerKind, owner, sub);
  Attr a;
  while (AttrNext(&a))
    v.push_back(a.value);
  // The record can be read here even when nothing matched, because the call that returns 0 also
  // writes to it.
  EXPECT_EQ(a.value, 0) << "the end zeroes the record";
  EXPECT_EQ(AttrNext(&a), 0) << "finished until the next search";
  return v;
}

using Attributes = Board;

TEST_F(Attributes, MissingKeyGivesAFilledKeyReadyToStore) {
  init();
  Attr a;
  // A leftover value, so that the 0 expected below proves the failed lookup overwrote the record.
  a.value = 99;
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 5, 2, &a), 0);
  EXPECT_EQ(a.kind, ATTR_USER);
  EXPECT_EQ(a.ownerKind, KIND_COMP);
  EXPECT_EQ(a.owner, 5);
  EXPECT_EQ(a.sub, 2);
  EXPECT_EQ(a.value, 0);
  a.value = 7;
  AttrPut(&a);
  Attr b;
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 5, 2, &b), 1);
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_NET, 5, 2, &b), 0) << "the owner kind is part of the key";
}

TEST_F(Attributes, ReplacingChangesStringValueAndFlagOnly) {
  init();
  Attr a = attr(ATTR_USER, KIND_COMP, 1, 0, 5);
  a.Uid = -3;
  AttrPut(&a);
  // The key is unchanged, so this put replaces the stored entry. The new value and flag are taken,
  // while Uid stays -3 and secondKind stays 0.
  a.value = 6, a.flag = 0x80, a.Uid = -9, a.secondKind = KIND_LEV;
  AttrPut(&a);
  Attr b;
  AttrGet(ATTR_USER, KIND_COMP, 1, 0, &b);
  EXPECT_EQ(b.value, 6);
  EXPECT_EQ(b.flag, 0x80);
  EXPECT_EQ(b.Uid, -3);
  EXPECT_EQ(b.secondKind, 0);
}

TEST_F(Attributes, ClearedAttributesAreUnsetButFound) {
  init();
  Attr a = attr(ATTR_HEIGHT, KIND_COMP, 3, 0, 250);
  AttrPut(&a);
  // With value, string and flag all zero the entry counts as unset: AttrGet returns 0, as for a
  // missing key, and iteration passes over it.
  a.value = 0;
  AttrPut(&a);
  Attr b;
  EXPECT_EQ(AttrGet(ATTR_HEIGHT, KIND_COMP, 3, 0, &b), 0);
  EXPECT_EQ(b.kind, ATTR_HEIGHT);
  EXPECT_TRUE(listValues(0, 0, 0, 0).empty());
}

TEST_F(Attributes, IterationIsNewestFirstAndFiltered) {
  init();
  const Attr all[] = {attr(ATTR_USER, KIND_COMP, 1, 0, 1), attr(ATTR_JUMPER, KIND_LEV, 4, 1, 2),
                      attr(ATTR_USER, KIND_COMP, 2, 0, 3), attr(ATTR_JUMPER, KIND_LEV, 4, 2, 4),
                      attr(ATTR_ERR, KIND_NET, 1, 0, 5)};
  for (const Attr &a : all)
    AttrPut(&a);
  // The copy has the key of the oldest entry, so 11 takes the place of 1 at the end of the list
  // instead of moving to the front.
  Attr again = all[0];
  again.value = 11;
  AttrPut(&again); // replaced: keeps its place
  EXPECT_EQ(listValues(0, 0, 0, 0), (std::vector<int32_t>{5, 4, 3, 2, 11}));
  // Sub-index 0 matches both 1 and 2, so both jumpers of layer 4 are listed.
  EXPECT_EQ(listValues(ATTR_JUMPER, KIND_LEV, 4, 0), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(listValues(0, KIND_COMP, 2, 0), (std::vector<int32_t>{3}));
  // All five entries come back, although only one was stored with ATTR_ERR.
  EXPECT_EQ(listValues(ATTR_ERR, 0, 0, 0).size(), 5u) << "kind 0 means any kind";
}

TEST_F(Attributes, WasAttributeMarksTheHeader) {
  init();
  Attr a = attr(ATTR_WAS, KIND_COMP, 1, 0, 0);
  a.string = 30002;
  AttrPut(&a);
  Db h = header();
  EXPECT_NE(h.flags & DB_FLAG_WAS, 0);
  EXPECT_EQ(h.changed, 1);
}

// Component 5 of 9 deleted: map 1..4 keep, 5 -> 9 (gone), 6..9 -> 5..8.
TEST_F(Attributes, RenumberFollowsMovedOwnersAndClearsTheDeleted) {
  init();
  for (int owner = 1; owner <= 9; ++owner) {
    // The value records the original owner, so a 60 found under owner 5 must have come from
    // component 6.
    Attr a = attr(ATTR_USER, KIND_COMP, owner, 0, owner * 10);
    AttrPut(&a);
  }
  // The owner is net 1, but secondKind makes sub-index 6 a component reference. Renumbering
  // components therefore leaves the owner alone and turns the 6 into 5.
  Attr second = attr(ATTR_GATE_ID, KIND_NET, 1, 6, 77);
  second.secondKind = KIND_COMP;
  AttrPut(&second);
  Attr stale = attr(ATTR_USER, KIND_COMP, 40, 0, 400); // beyond the map
  AttrPut(&stale);
  // Indexed by old number, giving the new one; entry 0 is unused. Component 5 maps to 9, which
  // lies beyond the 8 that remain, and so counts as deleted.
  int16_t map[10] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8};
  kv::AttrRenumber(KIND_COMP, map, 9, 8);
  Attr a;
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 5, 0, &a), 1);
  EXPECT_EQ(a.value, 60) << "component 6's attribute now belongs to 5";
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 9, 0, &a), 0) << "the deleted one's is cleared";
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 4, 0, &a), 1);
  EXPECT_EQ(a.value, 40);
  EXPECT_EQ(AttrGet(ATTR_GATE_ID, KIND_NET, 1, 5, &a), 1) << "the sub-index follows too";
  // Owner 40 lies past the 9 mapped numbers, so the attribute is kept under its old owner.
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_COMP, 40, 0, &a), 1);
}

TEST_F(Attributes, TextMacrosAnswerWithOneEmptyEntry) {
  // Both outputs start with non-empty contents, so the checks show that the call really writes
  // them.
  char name[256] = "x";
  int16_t number = 5;
  EXPECT_EQ(kv::TextMacroCount(1), 0);
  kv::TextMacroGet(0, 2, name, &number);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(number, 0);
  // Entry 0 is answered even though the count is 0, but index 1 is already fatal.
  EXPECT_EQ(fatalCode([&] { kv::TextMacroGet(1, 1, name, &number); }), 33222);
}

} // namespace
