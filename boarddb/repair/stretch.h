// Connection stretching: after components have moved, the connections that
// end on their pins are brought back to the pins. A route whose two ends
// moved alike moves whole; otherwise each end moves on its own and the
// route beside it is bent, keeping its horizontal, vertical and 45-degree
// pieces where a simple adjustment allows, or is joined to the pin by an
// unrouted stub. Unrouted stretches and locked corners stay where they are.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// Moves both ends of the connection in conn (a caller's buffer) to their
// pins' present positions, as the open change sets place the components.
// Fatal 5240221 without a current board.
void ConnStretch(Conn *conn);

// Stretches and stores every connection of the board. Fatal 5240224
// without a current board.
void ConnRepairAll();

} // namespace kv
