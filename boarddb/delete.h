// Deletes and moves across the board: removing a record that other records
// refer to, and renumbering every reference to the records that move, so
// the whole board stays consistent. Each store's simple table work lives
// with the store; what reaches into other stores lives here.
//
// Every delete hands its old-to-new map to the attribute store and to the
// open alternates; a record that refers to a deleted one is deleted with
// it, detached, or given "none", as each delete says.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

namespace kv {

// Deletes padstack thru, which must not be a via padstack (fatal 5225047)
// nor used by a footprint pad (fatal 5225111). Footprint pads that name a
// later padstack are renumbered; attributes owned by padstacks follow.
void ThruDelete(int16_t thru);

} // namespace kv
