// The renumbering maps that deletes hand to the attribute store, the open
// alternates and the stores that hold references: map[i] is the new index
// of the record that had index i (0 to the old count).
#pragma once

#include <cstdint>
#include <vector>

#include "boarddb/alt_state.h"
#include "boarddb/attr.h"
#include "boarddb/database.h"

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

// Bulk mode for the life of the scope, then back to what it was: a delete
// nested in another (or in a load) must not switch it off for its caller.
struct BulkScope {
  bool was = DbBulk();
  BulkScope() { DbSetBulk(true); }
  ~BulkScope() { DbSetBulk(was); }
  BulkScope(const BulkScope &) = delete;
  BulkScope &operator=(const BulkScope &) = delete;
};

// Deletes record k of a table whose records are recs[1..count] and whose
// later records move down by one: the attributes of the deleted record are
// cleared, those of the records that moved follow them, and so do the
// entries of the open alternates. The caller sets the changed flag.
template <class T>
void EraseShifting(std::vector<T> &recs, uint8_t kind, int16_t k, int16_t &count) {
  const int16_t n = count;
  recs.erase(recs.begin() + k);
  const std::vector<int16_t> map = ShiftMap(k, n, n);
  AttrRenumber(kind, map.data(), n, int16_t(n - 1));
  AltRenumber(kind, map.data(), n);
  count = int16_t(n - 1);
}

} // namespace kv
