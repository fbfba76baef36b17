// Clean-up of one connection record in a caller's buffer before it is
// stored: coincident corners, straight-through corners and small loops
// go, vias are put where a route changes layer without one, and a routed
// end that starts on a layer where its pin has no pad gets an unrouted
// stub from the pin.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// Simplifies the corner list; 0 when it had to insert a via, else 1.
int16_t connReduce(Conn *conn);
// Stubs each end whose first piece lies on a layer without its pin's pad.
void checkConnEndpoints(Conn *conn);

} // namespace kv
