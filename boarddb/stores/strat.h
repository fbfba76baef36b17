// The routing and placement strategies: nine routing strategies (sweeps 0
// to 8) and one placement strategy per board, the settings the board
// editor's router and placer run with. The library stores them and checks
// their ranges; it neither routes nor places. The board header's
// current-strategy byte selects the routing strategy that SfGet and SfPut
// address. Neither Put sets the board's changed flag.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// The current routing strategy, with the layer count and the number of
// enabled layers 1..count filled in and the layers above the count shown
// disabled (the stored record keeps them).
KV_API void SfGet(Sf *rec);
// Checks rec, repairs its box and Diag bits (in rec too) and stores it as
// the current routing strategy.
KV_API void SfPut(Sf *rec);
KV_API void PsGet(Ps *rec);
// Checks the counts of passes 1 to 11 (pass 0 is exempt) and stores rec.
KV_API void PsPut(const Ps *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Routing strategy n (0..8) without touching the current-strategy byte,
// for the kind dispatch: the header's byte is set to n for the call and
// restored after it.
void SfGetNumber(int16_t n, Sf *rec);
void SfPutNumber(int16_t n, Sf *rec);

// The memory-exhaustion report: lowers the current routing strategy's box
// width and height by 25 each when they are above 50. Only the box
// changes; the rest of the stored strategy stays as it is.
void SfEaseBox();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
