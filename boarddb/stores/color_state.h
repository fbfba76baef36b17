// State of the colour store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

struct ColorStore {
  bool exists = false;
  std::vector<Color> recs; // recs[i] is colour i; recs[0] unused
  // Room the table was given: the colour count at DbInit, grown by 10 as
  // colours are created. Zero until the table has had room for a record.
  int32_t capacity = 0;
  FirstIndex<uint32_t> byKey; // class, sub-kind and layer -> colours
};

void DbColorInit(); // called by DbInit

// The key of a colour in the store's index: class, sub-kind and layer.
inline uint32_t ColorKey(const Color &c) {
  return uint32_t(c.cls) << 16 | uint32_t(c.subKind) << 8 | c.L;
}

} // namespace kv
