// The renumbering maps that deletes hand to the attribute store, the open
// alternates and the stores that hold references: map[i] is the new index
// of the record that had index i (0 to the old count).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <utility>
#include <vector>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/stores/attr.h"

namespace kv {

// Records above k move down by one; k itself maps to gone (0, or a value
// above the new count when the map must say the record is gone).
inline std::vector<int16_t> ShiftMap(int16_t k, int16_t count, int16_t gone) {
  std::vector<int16_t> map(size_t(count < 0 ? 0 : count) + 1);
  for (int i = 0; i <= count; ++i)
    map[size_t(i)] = i < k ? i : i == k ? gone : int16_t(i - 1);
  return map;
}

// The last record moves into the gap at k: k and count trade places, so
// the map says the deleted record went to count (above the new count).
inline std::vector<int16_t> SwapMap(int16_t k, int16_t count) {
  std::vector<int16_t> map(size_t(count < 0 ? 0 : count) + 1);
  for (int i = 0; i <= count; ++i)
    map[size_t(i)] = i;
  if (k >= 0 && k <= count) {
    map[size_t(k)] = count;
    map[size_t(count)] = k;
  }
  return map;
}

// A reference to a record of a table from which record k went and whose
// later records moved down by one: a reference to k itself becomes 0, none.
inline void FollowShift(int16_t &ref, int16_t k) {
  if (ref == k)
    ref = 0;
  else if (ref > k)
    --ref;
}

// Bulk mode for the life of the scope, then back to what it was: a delete
// nested in another (or in a load) must not switch it off for its caller.
struct BulkScope {
  bool was = DbBulk();
  BulkScope() { DbSetBulk(true); }
  ~BulkScope() { DbSetBulk(was); }
  BulkScope(const BulkScope &) = delete;
  BulkScope &operator=(const BulkScope &) = delete;
};

// Hands the map of a delete that took a table of kind from count records
// to count - 1 on: the attributes of the deleted record are cleared, those
// of the records that moved follow them, and so do the entries of the open
// alternates.
inline void RenumberKind(uint8_t kind, const std::vector<int16_t> &map, int16_t count) {
  AttrRenumber(kind, map.data(), count, int16_t(count - 1));
  AltRenumber(kind, map.data(), count);
}

// Deletes record k of a table whose records are recs[1..count] and whose
// later records move down by one, and hands the map on. The caller sets the
// changed flag.
template <class T>
void EraseShifting(std::vector<T> &recs, uint8_t kind, int16_t k, int16_t &count) {
  const int16_t n = count;
  recs.erase(recs.begin() + k);
  RenumberKind(kind, ShiftMap(k, n, n), n);
  count = int16_t(n - 1);
}

// Deletes record k of a table whose records are slots[1..count] by moving
// the last record into the gap. leave(i) takes record i out of the store's
// indexes and chains; enter(i) puts the record that now is record i back.
// The caller hands SwapMap(k, count) on and sets the changed flag.
template <class T, class Leave, class Enter>
void EraseSwapping(std::vector<T> &slots, int16_t k, int16_t &count, Leave leave, Enter enter) {
  const int16_t last = count;
  leave(k);
  if (k != last) {
    leave(last);
    slots[size_t(k)] = std::move(slots[size_t(last)]);
    enter(k);
  }
  slots.pop_back();
  count = int16_t(last - 1);
}

} // namespace kv
