// Finds by name answer as the specified scan from index 1 would, through
// any sequence of creates and renames.
#include <memory>
#include <random>
#include <string>

#include "board_fixture.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

using FindIndex = Board;

// Names drawn from a small pool, in mixed case, so that duplicates and
// case-blind matches are common.
const char *const kPool[] = {"R1",          "r1",          "U10", "u10", "CONNECTOR_A",
                             "connector_a", "Connector_A", "12",  "0",   "X"};

TEST_F(FindIndex, AgreesWithAScanThroughRenames) {
  init(2);
  std::mt19937 rng(12345);
  auto pick = [&] { return kPool[rng() % (sizeof kPool / sizeof *kPool)]; };
  auto sym = std::make_unique<Sym>();
  for (int step = 0; step < 600; ++step) {
    switch (rng() % 6) {
    case 0:
      CompCreate();
      break;
    case 1:
      SymCreate();
      break;
    case 2:
      ThruCreate();
      break;
    default: {
      Db h = header();
      if (h.compCount > 0) {
        int16_t c = int16_t(1 + rng() % h.compCount);
        Comp rec;
        CompGet(c, &rec);
        rec.name = NameCreate(pick());
        CompPut(c, &rec);
      }
      if (h.symCount > 0) {
        int16_t s = int16_t(1 + rng() % h.symCount);
        SymGet(s, sym.get());
        sym->hdr.name = NameCreate(pick());
        SymPut(s, sym.get());
      }
      int16_t t = int16_t(1 + rng() % h.thruCount);
      Thru rec;
      ThruGet(t, &rec);
      rec.name = NameCreate(pick());
      ThruPut(t, &rec);
    }
    }
  }
  Db h = header();
  for (const char *want : kPool) {
    const uint32_t handle = NameFind(want);
    const std::string folded = kv::FoldCase(want);
    int16_t comp = 0, symExpect = 0, thruExact = 0, thruFold = 0;
    for (int16_t i = h.compCount; i >= 1; --i)
      if (kv::CompRef(i).name == handle) comp = i;
    for (int16_t i = h.symCount; i >= 1; --i) {
      SymHeader sh;
      SymGetHeader(i, &sh);
      if (kv::FoldCase(NameStr(sh.name)) == folded) symExpect = i;
    }
    for (int16_t i = h.thruCount; i >= 1; --i) {
      const Thru &t = kv::ThruGetRef(i);
      if (t.name == handle) thruExact = i;
      if (kv::FoldCase(NameStr(t.name)) == folded) thruFold = i;
    }
    EXPECT_EQ(CompFind(want), comp) << want;
    EXPECT_EQ(SymFind(want), symExpect) << want;
    EXPECT_EQ(ThruFind(want), thruExact ? thruExact : thruFold) << want;
  }
}

TEST(FirstIndexAlone, AddRemoveAndNextInIndexOrder) {
  kv::FirstIndex<int> idx;
  for (int16_t i : {5, 2, 9, 2, 7})
    idx.Add(1, i);
  EXPECT_EQ(idx.First(1), 2);
  EXPECT_EQ(idx.Next(1, 2), 5);
  EXPECT_EQ(idx.Next(1, 7), 9);
  EXPECT_EQ(idx.Next(1, 9), 0);
  idx.Remove(1, 2);
  EXPECT_EQ(idx.First(1), 5) << "a duplicate add is kept once";
  idx.Remove(1, 4);
  EXPECT_EQ(idx.First(2), 0);
}

TEST(FirstIndexAlone, HeldByOtherSeesEveryOtherHolderOfTheKey) {
  kv::FirstIndex<int> idx;
  idx.Add(1, 4);
  idx.Add(2, 3);
  idx.Add(2, 8);
  idx.Add(3, 6);
  idx.Remove(3, 6); // a key whose last holder went is held by nobody
  struct Case {
    int key;
    int16_t index;
    bool held;
  } cases[] = {
      {1, 4, false}, // the only holder is the record itself
      {1, 5, true},  // one holder, another record
      {2, 3, true},  // the record holds it first, another after it
      {2, 8, true},  // another holds it before the record
      {2, 5, true},  // two others
      {3, 6, false}, {9, 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(idx.HeldByOther(c.key, c.index), c.held) << c.key << " " << c.index;
}

} // namespace
