// State of the component store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

struct CompStore {
  bool exists = false;
  std::vector<Comp> recs;      // recs[i] is component i; recs[0] unused
  FirstIndex<uint32_t> byName; // name handle -> components
  FirstIndex<int16_t> bySym;   // footprint index -> components
};

void CompInit(); // called by DbInit

} // namespace kv

namespace kv {
// Object ids of components for DbFixIds: the id of component i, and giving
// component i a new id (stored again with CompPut).
int32_t CompIdOf(int16_t comp);
void CompRenewId(int16_t comp, int32_t id);
} // namespace kv
