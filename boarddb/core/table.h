// Tables of records numbered from 1, as the stores keep them: recs[i] is
// record i for i = 1 to the header's count, and recs[0] is unused.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

#include "boarddb/services/error.h"

namespace kv {

// Record index of the table of count records; fatal code with index for a
// number outside 1..count or one the table does not hold.
template <class T> T &TableAt(std::vector<T> &recs, int16_t count, int16_t index, int32_t code) {
  if (index < 1 || index > count || size_t(index) >= recs.size()) ComErrInt(code, index);
  return recs[size_t(index)];
}

} // namespace kv
