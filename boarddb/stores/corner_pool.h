// The corners of a store's records, kept together in one growing array: a
// record holds a run of it (where it starts, the room it has, the corners
// in use), so that storing a record costs no allocation of its own and a
// board's corners leave with one free when it closes.
//
// A record stored again with no more corners than its room keeps its run;
// one with more takes a new run at the end, and the old one is dead space.
// When the dead space outgrows the live corners, the store lays every run
// out afresh, in the order of its records.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// A record's corners within its store's pool.
struct CornerRun {
  uint32_t at = 0;   // the first corner
  uint16_t room = 0; // corners the run holds
  uint16_t used = 0; // corners in use, from at on
};

template <class T> class CornerPool {
public:
  std::span<const T> Of(const CornerRun &r) const {
    return r.used == 0 ? std::span<const T>() : std::span<const T>(items.data() + r.at, r.used);
  }

  // Puts the n corners at src into r. relayOut(fn) calls fn(CornerRun &)
  // for the run of every record, in record order: the pool may lay them
  // out afresh after r has its corners.
  template <class EachRun> void Assign(CornerRun &r, const T *src, int n, EachRun relayOut) {
    const size_t count = size_t(std::max(n, 0));
    if (count <= r.room) {
      std::copy(src, src + count, items.begin() + r.at);
      r.used = uint16_t(count);
      return;
    }
    dead += r.room;
    r.at = uint32_t(items.size());
    r.room = r.used = uint16_t(count);
    items.insert(items.end(), src, src + count);
    if (dead > kSlack && dead > items.size() - dead) compact(relayOut);
  }

  // r's record is gone: its room becomes dead space.
  void Release(CornerRun &r) {
    dead += r.room;
    r = CornerRun{};
  }

  // Room for n corners without the pool growing.
  void Reserve(size_t n) { items.reserve(n); }

private:
  // Dead space below this is not worth a new layout.
  static constexpr size_t kSlack = 4096;

  std::vector<T> items;
  size_t dead = 0; // corners that no record's room holds

  template <class EachRun> void compact(EachRun relayOut) {
    std::vector<T> fresh;
    fresh.reserve(items.size() - dead);
    relayOut([&](CornerRun &r) {
      const uint32_t at = uint32_t(fresh.size());
      fresh.insert(fresh.end(), items.begin() + r.at, items.begin() + r.at + r.used);
      r = CornerRun{at, r.used, r.used};
    });
    items = std::move(fresh);
    dead = 0;
  }
};

} // namespace kv
