// State of the layer store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include "boarddb/core/records.h"

namespace kv {

struct LevStore {
  Lev lev[LEV_SLOTS]{}; // slots 0..30, a fixed table
};

void LevInit(); // called by DbInit

} // namespace kv
