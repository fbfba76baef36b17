// Where the free pieces (list 0) lie: a grid of the cells that hold one of
// their end points, rebuilt whenever list 0 changes. A net's rebuild asks
// it whether any free piece lies near enough to the net to take part; when
// none does, the rebuild leaves list 0 alone instead of walking it.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Whether a free piece lies in the box (min x, min y, max x, max y) grown
// by the farthest any pad reaches from its centre.
bool FreePieceNear(const int32_t box[4]);

} // namespace kv
