// State of the layer store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "boarddb/stores/lev_state.h is inside the board database library; programs use its exported names"
#endif

#include "boarddb/core/records.h"

namespace kv {

struct LevStore {
  Lev lev[LEV_SLOTS]{}; // slots 0..30, a fixed table
};

void LevInit(); // called by DbInit

} // namespace kv
