// State of the routing and placement strategies inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include "boarddb/core/records.h"

namespace kv {

struct StratStore {
  bool exists = false;
  Sf sf[SF_COUNT]{}; // routing strategies 0..8; the header's current-strategy byte picks one
  Ps ps{};
};

// Called by DbInit, in this order.
void SfInit();
void PsInit();

} // namespace kv
