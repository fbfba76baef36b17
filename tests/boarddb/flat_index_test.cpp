// The flat tables behind the record indexes and the name table answer as
// an ordered map would, through any mix of adds and removes, and however
// alike the keys are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"

namespace {

// The index's answers checked against the same adds and removes in a map
// of sets, for every key of the pool.
template <class K>
void checkAgainstModel(const std::vector<K> &pool, uint32_t seed, int steps,
                       bool deferred = false) {
  std::mt19937 rng(seed);
  kv::FirstIndex<K> index;
  index.Defer(deferred);
  std::map<K, std::set<int16_t>> model;
  for (int step = 0; step < steps; ++step) {
    const K &key = pool[rng() % pool.size()];
    const int16_t n = int16_t(1 + rng() % 40);
    if (rng() % 3 == 0) {
      index.Remove(key, n);
      model[key].erase(n);
    } else {
      index.Add(key, n);
      model[key].insert(n);
    }
    if (step % (97 + int(pool.size()) / 2) != 0) continue;
    size_t keys = 0;
    for (const K &k : pool) {
      const std::set<int16_t> &want = model[k];
      keys += !want.empty();
      const std::vector<int16_t> got(index.Of(k).begin(), index.Of(k).end());
      ASSERT_EQ(got, std::vector<int16_t>(want.begin(), want.end())) << "step " << step;
      ASSERT_EQ(index.First(k), want.empty() ? 0 : *want.begin());
      ASSERT_EQ(index.Last(k), want.empty() ? 0 : *want.rbegin());
      const auto above = want.upper_bound(7);
      ASSERT_EQ(index.Next(k, 7), above == want.end() ? 0 : *above);
      ASSERT_EQ(index.HeldByOther(k, 3), !want.empty() && (want.size() > 1 || !want.count(3)));
    }
    ASSERT_EQ(index.Keys(), keys);
  }
  // The same content built again in another order compares equal; one
  // index more does not.
  kv::FirstIndex<K> again;
  for (auto it = model.rbegin(); it != model.rend(); ++it)
    for (int16_t n : it->second)
      again.Add(it->first, n);
  EXPECT_TRUE(again == index);
  again.Add(pool[0], 41);
  EXPECT_FALSE(again == index);
  index.Clear();
  EXPECT_EQ(index.Keys(), 0u);
  EXPECT_EQ(index.First(pool[0]), 0);
}

TEST(FlatIndex, AgreesWithAnOrderedMapThroughAddsAndRemoves) {
  struct Case {
    const char *what;
    int keys;
    uint32_t seed;
  } cases[] = {
      {"few keys, long lists", 5, 1},
      {"many keys that grow and shrink the table", 3000, 2},
      {"keys that are multiples of a large power of two", 600, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> numbers;
    for (int i = 0; i < c.keys; ++i)
      numbers.push_back(c.seed == 3 ? uint32_t(i) << 16 : uint32_t(i * 7 + 1));
    checkAgainstModel(numbers, c.seed, 40 * c.keys + 2000);
    checkAgainstModel(numbers, c.seed + 10, 40 * c.keys + 2000, true);
  }
  std::vector<std::string> texts;
  for (int i = 0; i < 800; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "n%05d_signal", i);
    texts.push_back(name);
  }
  checkAgainstModel(texts, 4, 30000);
}

// A removed key leaves no hole in the probe runs of the keys after it.
// Adds that wait leave the index as the same calls made at once do, also
// when records are created under one key and stored under another, and
// when an Add repeats one entered earlier before a Remove of it.
TEST(FlatIndex, DeferredAddsEndAsImmediateOnes) {
  kv::FirstIndex<uint32_t> now, later;
  later.Defer(true);
  std::mt19937 rng(7);
  auto both = [&](auto op) {
    op(now);
    op(later);
  };
  for (int16_t i = 1; i <= 3000; ++i) {
    const uint32_t key = 1 + rng() % 500;
    both([&](auto &x) { x.Add(0, i); });
    both([&](auto &x) { x.Remove(0, i); });
    both([&](auto &x) { x.Add(key, i); });
    if (i % 7 == 0) {
      // The same key and index again, then removed: it leaves both.
      both([&](auto &x) { x.Add(key, i); });
      both([&](auto &x) { x.Remove(key, i); });
    }
    if (i % 11 == 0) {
      const uint32_t other = 1 + rng() % 500;
      both([&](auto &x) { x.Remove(other, int16_t(i - 5)); });
    }
    if (i % 500 == 0) {
      ASSERT_EQ(later.First(key), now.First(key)) << i;
    }
  }
  later.Defer(false);
  EXPECT_TRUE(later == now);
  for (uint32_t k = 0; k <= 501; ++k) {
    const auto a = now.Of(k), b = later.Of(k);
    ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << k;
  }
}

// A waiting Add taken back by its Remove leaves the Adds before it as
// they were: a later Remove of one of theirs, or of a key at an index one
// of them holds, is entered as the same calls made at once would be.
TEST(FlatIndex, AWaitingAddTakenBackKeepsTheOnesBeforeIt) {
  struct Op {
    bool add;
    uint32_t key;
    int16_t index;
  };
  struct Case {
    const char *what;
    std::vector<Op> ops;
  } cases[] = {
      {"taken back, then another at an index held before",
       {{true, 1, 9}, {true, 2, 3}, {false, 2, 3}, {true, 3, 9}, {false, 3, 9}}},
      {"taken back twice in a row",
       {{true, 1, 5}, {true, 2, 6}, {true, 3, 7}, {false, 3, 7}, {false, 2, 6}, {false, 1, 5}}},
      {"taken back, then the same again",
       {{true, 1, 4}, {true, 1, 8}, {false, 1, 8}, {true, 1, 8}, {false, 1, 4}}},
      {"an index held by an earlier key",
       {{true, 7, 2}, {true, 8, 2}, {false, 8, 2}, {true, 9, 2}, {false, 9, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    kv::FirstIndex<uint32_t> now, later;
    later.Defer(true);
    for (const Op &op : c.ops) {
      for (auto *x : {&now, &later}) {
        if (op.add)
          x->Add(op.key, op.index);
        else
          x->Remove(op.key, op.index);
      }
    }
    later.Defer(false);
    EXPECT_TRUE(later == now);
    for (uint32_t k = 0; k <= 10; ++k) {
      const auto a = now.Of(k), b = later.Of(k);
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << k;
    }
  }
}

// A Remove of a waiting Add whose key and index are held already, entered
// or waiting, leaves the index without them.
TEST(FlatIndex, RemovingARepeatedDeferredAddRemovesTheKey) {
  for (bool settleBetween : {false, true}) {
    kv::FirstIndex<uint32_t> index;
    index.Defer(true);
    index.Add(4, 5);
    if (settleBetween) index.Settle();
    index.Add(4, 5);
    index.Remove(4, 5);
    EXPECT_EQ(index.First(4), 0) << settleBetween;
    EXPECT_EQ(index.Keys(), 0u);
  }
}

TEST(FlatIndex, RemovingKeysKeepsTheOthersFound) {
  kv::FirstIndex<int32_t> index;
  for (int32_t k = 1; k <= 5000; ++k)
    index.Add(k, int16_t(k % 30000));
  for (int32_t k = 1; k <= 5000; k += 2)
    index.Remove(k, int16_t(k % 30000));
  for (int32_t k = 1; k <= 5000; ++k)
    ASSERT_EQ(index.First(k), k % 2 ? 0 : k) << k;
  EXPECT_EQ(index.Keys(), 2500u);
}

// Lists that outgrow their room many times over, shrink to one record and
// grow again move about the index's pool and are laid out afresh with it:
// every key keeps exactly its records, in order, through it all.
TEST(FlatIndex, ListsKeepTheirRecordsWhileThePoolIsLaidOutAfresh) {
  kv::FirstIndex<int16_t> index;
  std::map<int16_t, std::set<int16_t>> model;
  constexpr int16_t kKeys = 2000;
  auto check = [&](const char *when) {
    for (int16_t k = 0; k < kKeys; ++k) {
      const std::set<int16_t> &want = model[k];
      const auto got = index.Of(k);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << when << k;
    }
  };
  for (int round = 0; round < 3; ++round) {
    // Descending indexes go in at the front of each list.
    for (int16_t n = 1; n <= 40; ++n)
      for (int16_t k = 0; k < kKeys; ++k) {
        const int16_t i = int16_t(k % 2 ? n : 41 - n);
        index.Add(k, i);
        model[k].insert(i);
      }
    check("grown ");
    for (int16_t k = 0; k < kKeys; ++k)
      for (int16_t n = 1; n <= 40; ++n)
        if ((n + k + round) % 40 != 0) {
          index.Remove(k, n);
          model[k].erase(n);
        }
    check("shrunk ");
    ASSERT_EQ(index.Keys(), size_t(kKeys));
  }
}

using NameTable = Board;

// Names that differ only at their start, as a netlist's generated names
// do, each get a handle of their own and are found again; the texts stay
// right while the table grows past its first size many times.
TEST_F(NameTable, NamesThatShareTheirTailsAreTold) {
  init(2);
  struct Case {
    const char *format;
    int count;
  } cases[] = {{"N%05d_SIGNAL", 40000}, {"%05dXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 3000}};
  for (const Case &c : cases) {
    std::vector<uint32_t> handles;
    char name[64];
    for (int i = 0; i < c.count; ++i) {
      std::snprintf(name, sizeof name, c.format, i);
      handles.push_back(NameCreate(name));
      ASSERT_EQ(handles.back(), handles.front() + uint32_t(i)) << "stored in order: " << name;
    }
    for (int i = c.count - 1; i >= 0; --i) {
      std::snprintf(name, sizeof name, c.format, i);
      ASSERT_EQ(NameFind(name), handles[size_t(i)]) << name;
      ASSERT_EQ(NameCreate(name), handles[size_t(i)]) << "not stored twice: " << name;
      ASSERT_STREQ(NameStr(handles[size_t(i)]), name);
    }
    std::snprintf(name, sizeof name, c.format, c.count);
    EXPECT_EQ(NameFind(name), 0u) << "one more is unknown";
  }
}

// A text and the same text with a byte more or less, or with bytes of 128
// and above, are different names.
TEST_F(NameTable, NearlyEqualTextsAreDifferentNames) {
  init(2);
  const char *const texts[] = {"CONNECTOR",        "CONNECTORS",  "CONNECTO",   "connector",
                               "CONNECT\xc3\x96R", "CONNECTOR_A", "CONNECTOR_B"};
  std::set<uint32_t> handles;
  for (const char *t : texts)
    handles.insert(NameCreate(t));
  EXPECT_EQ(handles.size(), std::size(texts));
  for (const char *t : texts)
    EXPECT_STREQ(NameStr(NameFind(t)), t);
}

} // namespace
