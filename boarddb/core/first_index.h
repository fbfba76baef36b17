// An index from a key to the records that carry it, which answers "the
// first record, in index order, with this key" as a scan from index 1 would.
//
// The stores keep one per name lookup, in step with Create and Put. A
// delete that renumbers records rebuilds the index from the store (Clear,
// then Add of every record in index order), which costs what the
// renumbering itself costs.
//
// The keys live in one flat table with linear probing, so a key costs no
// allocation of its own: a key held by one record keeps that record inline,
// and only a key that several records share has a list of them, kept apart
// so that the table stays small. Those lists lie side by side in one pool,
// each with room to grow in place: a list that outgrows its room moves to
// the pool's end, and the pool is laid out afresh once the room left behind
// outweighs the room in use, so a key that a second record comes to costs
// no allocation either.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "boarddb/core/hash.h"
#include "boarddb/services/side_by_side.h"

namespace kv {

template <class K> struct FirstIndex {
  // One key and its records: just `one` while many is 0, else every one
  // of them, ascending, in the pool where lists[many - 1] says.
  // A number key is hashed again wherever its hash is wanted, which costs
  // less than the room to keep it; a text keeps its hash beside it.
  static constexpr bool kNumberKey = std::is_integral_v<K>;
  struct NoHash {
    NoHash() = default;
    NoHash(uint32_t) {}
  };
  using KeptHash = std::conditional_t<kNumberKey, NoHash, uint32_t>;
  struct Entry {
    K key{};
    [[no_unique_address]] KeptHash hash{};
    uint32_t many = 0;
    int16_t one = 0;
    bool used = false;
  };
  static_assert(!kNumberKey || sizeof(K) > 4 || sizeof(Entry) <= 12);

  void Add(const K &key, int16_t index) {
    comeBack();
    if (deferring) {
      highest = std::max(highest, lastNoted);
      lastNoted = index;
      if constexpr (kNumberKey)
        pending.push_back({key, {}, index});
      else
        pending.push_back({key, hashOf(key), index});
      return;
    }
    insert(key, hashOf(key), index);
  }

  // While deferring, Add only notes its key and index; Settle enters them
  // all, in the order they came, so the index ends as the same Adds one by
  // one would leave it. A load adds a key per record to tables too large
  // for the cache: entered together, each slot is fetched ahead of its
  // turn instead of stalling every Add on it. Every answer, and every
  // Remove or Clear, settles first, so none sees a key missing.
  void Defer(bool on) {
    comeBack();
    if (!on) Settle();
    deferring = on;
  }

  // Room for adds notes, so that the notes of a load that knows its counts
  // are never moved as they grow.
  void ReserveDeferred(size_t adds) {
    comeBack();
    pending.reserve(adds);
  }

  // The Adds noted and not yet entered.
  size_t Noted() const {
    comeBack();
    return pending.size();
  }

  // Enters the noted Adds. It touches this index alone and raises no
  // fatal error (it may throw on allocation failure), so that indexes of
  // one board can settle side by side on threads of their own.
  void Settle() const {
    comeBack();
    SettleHere();
  }

  // Settle as a job of a SideBatch runs it, on a thread of the batch: the
  // index is the job's alone until the batch is waited for.
  void SettleHere() const {
    if (pending.empty()) return;
    auto &self = const_cast<FirstIndex &>(*this);
    self.settle();
  }

  // The index settles in a job of batch while its board goes on being
  // read: every other call waits for the batch first.
  void SettleAway(SideBatch *batch) { away = batch; }

private:
  void insert(const K &key, uint32_t h, int16_t index) {
    highest = std::max(highest, index);
    // Room for a new key first, so that one walk of the probe run finds
    // the key or the empty slot it goes to.
    if ((count + 1) * 4 > slots.size() * 3) grow(slots.size() * 2);
    const size_t mask = slots.size() - 1;
    size_t at = size_t(h) & mask;
    while (slots[at].used && !holds(slots[at], key, h))
      at = (at + 1) & mask;
    Entry &e = slots[at];
    if (!e.used) {
      e.key = key, e.hash = KeptHash(h), e.used = true, e.one = index;
      ++count;
      return;
    }
    if (e.many == 0 && e.one == index) return;
    addHolder(e, index);
  }

  // A record more for the key of e, which one or more records hold: kept
  // out of insert, so that the common first holder of a key costs no more
  // than it needs.
  [[gnu::noinline]] void addHolder(Entry &e, int16_t index) {
    if (e.many == 0) {
      const int16_t one = e.one;
      const uint32_t many = newList();
      // Room for a few more from the start.
      const uint32_t at = allot(kFirstRoom);
      lists[many - 1] = {at, 2, kFirstRoom};
      pool[at] = std::min(one, index);
      pool[at + 1] = std::max(one, index);
      e.many = many;
      return;
    }
    List &l = lists[e.many - 1];
    const int16_t *v = pool.data() + l.at;
    if (v[l.size - 1] < index) {
      if (l.size == l.room) moveOut(l);
      pool[l.at + l.size++] = index;
      return;
    }
    const uint32_t i = uint32_t(std::lower_bound(v, v + l.size, index) - v);
    if (v[i] == index) return;
    if (l.size == l.room) moveOut(l);
    int16_t *w = pool.data() + l.at;
    std::copy_backward(w + i, w + l.size, w + l.size + 1);
    w[i] = index;
    ++l.size;
  }

  void settle() {
    std::vector<Pending> all = std::move(pending);
    pending = {};
    lastNoted = 0; // each is entered, and highest with it
    // The hashes of the notes ahead, each made once: the slot of each is
    // fetched while the ones before it are entered.
    constexpr size_t ahead = 8;
    uint32_t hashes[ahead];
    const size_t n = all.size();
    for (size_t i = 0; i < std::min(n, ahead); ++i)
      hashes[i] = pendingHash(all[i]);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t h = hashes[i % ahead];
      if (i + ahead < n) {
        const uint32_t later = pendingHash(all[i + ahead]);
        hashes[i % ahead] = later;
        if (!slots.empty()) __builtin_prefetch(&slots[later & (slots.size() - 1)]);
      }
      insert(all[i].key, h, all[i].index);
    }
  }

public:
  void Remove(const K &key, int16_t index) {
    comeBack();
    // A record created and then stored under its own keys takes back the
    // Add its creation made, which is as yet only noted and the only one of
    // its index.
    if (!pending.empty() && pending.back().index == index && index > highest &&
        pending.back().key == key) {
      pending.pop_back();
      lastNoted = 0; // the notes left are all within highest
      return;
    }
    Settle();
    const size_t at = find(key, hashOf(key));
    if (at == npos) return;
    Entry &e = slots[at];
    if (e.many == 0) {
      if (e.one == index) erase(at);
      return;
    }
    List &l = lists[e.many - 1];
    int16_t *v = pool.data() + l.at;
    int16_t *it = std::lower_bound(v, v + l.size, index);
    if (it == v + l.size || *it != index) return;
    std::copy(it + 1, v + l.size, it);
    if (--l.size == 1) {
      e.one = v[0];
      deadRoom += l.room;
      l = {};
      freeLists.push_back(e.many);
      e.many = 0;
    }
  }

  // The indexes with key, ascending; empty when none.
  std::span<const int16_t> Of(const K &key) const {
    Settle();
    const size_t at = find(key, hashOf(key));
    return at == npos ? std::span<const int16_t>() : listOf(slots[at]);
  }

  // The lowest index with key, 0 when none.
  int16_t First(const K &key) const {
    std::span<const int16_t> v = Of(key);
    return v.empty() ? 0 : v.front();
  }

  // The highest index with key, 0 when none.
  int16_t Last(const K &key) const {
    std::span<const int16_t> v = Of(key);
    return v.empty() ? 0 : v.back();
  }

  // The lowest index above after with key, 0 when none.
  int16_t Next(const K &key, int16_t after) const {
    std::span<const int16_t> v = Of(key);
    auto it = std::upper_bound(v.begin(), v.end(), after);
    return it == v.end() ? 0 : *it;
  }

  // Whether an index other than index carries key: a record that must hold
  // its key alone finds another that holds it too.
  bool HeldByOther(const K &key, int16_t index) const {
    std::span<const int16_t> v = Of(key);
    return v.size() > 1 || (v.size() == 1 && v.front() != index);
  }

  // Room for keys keys without the table growing.
  void Reserve(size_t keys) {
    comeBack();
    size_t want = 16;
    while (want * 3 < keys * 4)
      want *= 2;
    if (want > slots.size()) grow(want);
  }

  void Clear() {
    comeBack();
    pending.clear();
    highest = lastNoted = 0;
    if (count == 0) return;
    for (Entry &e : slots)
      e = Entry{};
    count = 0;
    lists.clear();
    freeLists.clear();
    pool.clear();
    deadRoom = 0;
  }

  size_t Keys() const {
    Settle();
    return count;
  }

  // The same keys, each with the same indexes.
  bool operator==(const FirstIndex &o) const {
    Settle();
    o.Settle();
    if (count != o.count) return false;
    for (const Entry &e : slots) {
      if (!e.used) continue;
      std::span<const int16_t> mine = listOf(e), theirs = o.Of(e.key);
      if (!std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end())) return false;
    }
    return true;
  }

private:
  static constexpr size_t npos = size_t(-1);
  // The batch whose job settles this index, until it is waited for.
  mutable SideBatch *away = nullptr;
  void comeBack() const {
    if (away) [[unlikely]] {
      SideBatch *const batch = away;
      away = nullptr;
      batch->Wait();
    }
  }
  struct Pending {
    K key;
    [[no_unique_address]] KeptHash hash;
    int16_t index;
  };
  std::vector<Pending> pending; // Adds not yet entered, in their order
  bool deferring = false;
  // The highest index entered, or noted but for the last note: an index
  // above it is in no key but perhaps the last note's.
  int16_t highest = 0;
  // The index of the last note, or 0 (or one within highest) when there is
  // none: kept apart, so that a note costs no look at the one before.
  int16_t lastNoted = 0;
  std::vector<Entry> slots; // a power of two of them, or none
  size_t count = 0;
  // Where a list of the keys several records hold lies in the pool: its
  // records at pool[at, at + size), with room for room of them.
  struct List {
    uint32_t at = 0, size = 0, room = 0;
  };
  static constexpr uint32_t kFirstRoom = 8;
  std::vector<List> lists;         // of the keys several records hold
  std::vector<uint32_t> freeLists; // lists no key holds, by number
  std::vector<int16_t> pool;       // every list's records and room
  size_t deadRoom = 0;             // room in the pool that no list holds

  std::span<const int16_t> listOf(const Entry &e) const {
    if (e.many == 0) return std::span<const int16_t>(&e.one, 1);
    const List &l = lists[e.many - 1];
    return std::span<const int16_t>(pool.data() + l.at, l.size);
  }

  // The number of an empty list for a key that a second record comes to.
  uint32_t newList() {
    if (!freeLists.empty()) {
      const uint32_t n = freeLists.back();
      freeLists.pop_back();
      return n;
    }
    lists.emplace_back();
    return uint32_t(lists.size());
  }

  // Room for room records at the pool's end: where it starts. The pool is
  // laid out afresh first when most of it is room no list holds, so it
  // stays within twice the room in use.
  uint32_t allot(uint32_t room) {
    if (deadRoom >= 4096 && deadRoom * 2 > pool.size()) compact();
    const size_t at = pool.size();
    pool.resize(at + room);
    return uint32_t(at);
  }

  // A full list l moves to the pool's end with twice its room.
  void moveOut(List &l) {
    const uint32_t room = l.room * 2;
    const uint32_t at = allot(room); // may lay l out afresh: read it after
    std::copy(pool.begin() + l.at, pool.begin() + l.at + l.size, pool.begin() + at);
    deadRoom += l.room;
    l.at = at;
    l.room = room;
  }

  // Every list again, side by side, each with its room, in list order.
  void compact() {
    std::vector<int16_t> laid;
    laid.reserve(pool.size() - deadRoom + kFirstRoom);
    for (List &l : lists) {
      if (l.room == 0) continue;
      const uint32_t at = uint32_t(laid.size());
      laid.insert(laid.end(), pool.begin() + l.at, pool.begin() + l.at + l.size);
      laid.resize(at + l.room);
      l.at = at;
    }
    pool = std::move(laid);
    deadRoom = 0;
  }

  static uint32_t pendingHash(const Pending &p) {
    if constexpr (kNumberKey)
      return hashOf(p.key);
    else
      return p.hash;
  }

  // The hash of the key that e holds.
  static uint32_t hashIn(const Entry &e) {
    if constexpr (kNumberKey)
      return hashOf(e.key);
    else
      return e.hash;
  }

  // Whether e holds key, whose hash is h.
  static bool holds(const Entry &e, const K &key, uint32_t h) {
    if constexpr (kNumberKey)
      return e.key == key;
    else
      return e.hash == h && e.key == key;
  }

  static uint32_t hashOf(const K &key) {
    if constexpr (std::is_integral_v<K>)
      return uint32_t(HashMix(uint64_t(int64_t(key))));
    else
      return uint32_t(HashText(std::string_view(key)));
  }

  size_t find(const K &key, uint32_t h) const {
    if (count == 0) return npos;
    const size_t mask = slots.size() - 1;
    for (size_t at = size_t(h) & mask; slots[at].used; at = (at + 1) & mask)
      if (holds(slots[at], key, h)) return at;
    return npos;
  }

  void grow(size_t size) {
    std::vector<Entry> old = std::move(slots);
    slots = std::vector<Entry>(std::max<size_t>(size, 16));
    const size_t mask = slots.size() - 1;
    for (Entry &e : old) {
      if (!e.used) continue;
      size_t at = size_t(hashIn(e)) & mask;
      while (slots[at].used)
        at = (at + 1) & mask;
      slots[at] = std::move(e);
    }
  }

  // Removes the key at at, moving back the keys of its probe run that would
  // no longer be found past the hole.
  void erase(size_t at) {
    const size_t mask = slots.size() - 1;
    size_t hole = at;
    for (size_t next = (hole + 1) & mask; slots[next].used; next = (next + 1) & mask) {
      const size_t home = size_t(hashIn(slots[next])) & mask;
      const bool stays =
          hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (stays) continue;
      slots[hole] = std::move(slots[next]);
      hole = next;
    }
    slots[hole] = Entry{};
    --count;
  }
};

// The key of a case-blind name lookup: the text with A to Z lowered. Bytes
// of 128 and above are ordinary characters and compare as they are.
inline std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

} // namespace kv
