// State of the layer store inside a database context (boarddb/database.h).
#pragma once

#include "boarddb/core/records.h"

namespace kv {

struct LevStore {
  Lev lev[LEV_SLOTS]{}; // slots 0..30, a fixed table
};

void LevInit(); // called by DbInit

} // namespace kv
