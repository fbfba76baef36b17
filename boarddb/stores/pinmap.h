// The pin map: ties a component's pins to the pins of the design the board
// came from. An entry is keyed by the component's object id and its pin
// name, and holds the originating design's component id and pin name (as
// name handles). An entry whose origin id is 0 counts as absent; entries
// are never removed, only cleared.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// 1 and the entry of (uid, pin) when one exists with an origin id; else 0
// and rec all zero.
KV_API int16_t PinMapGet(int32_t uid, uint32_t pin, PinMap *rec);
// Inserts the entry of rec's key, or gives an existing one rec's origin id
// and origin pin. The key's DbUID is a component's object id, so it must
// be negative.
KV_API void PinMapPut(const PinMap *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Calls f with every entry that is not absent, in the order stored.
template <class F> void PinMapEach(F &&f);

// Clears every entry of component object id uid (its component is gone).
void PinMapForget(int32_t uid);
// Whether component object id uid has an entry that is not absent: a walk
// of a component's pads finds none of its entries when it has none.
bool PinMapHeld(int32_t uid);

} // namespace kv

#include "boarddb/core/database.h"

template <class F> void kv::PinMapEach(F &&f) {
  for (const PinMap &p : RequireDb(5267332).markers.pinMaps.list)
    if (p.OriginUID != 0) f(p);
}
#endif // KORVEL_BOARDDB_INTERNAL
