// The net store: the board's named signals with their routing rules
// (colour, width limits, group, weight, reconnection kind and flags). Put
// derives some flags and the width limits from the net's attributes and
// hands changed flags on to the net's connections; nets are found by name;
// deleting a net deletes its connections and renumbers every reference.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a net with the default record of its index (so it is named by its
// index) and returns the index. The 22335th net ends the program (5233020,
// after the out-of-memory hook).
KV_API int16_t NetCreate();
KV_API void NetGet(int16_t net, Net *out);
// Derives the flags and width limits (written into rec too), gives the net
// an id when it has none and stores it. In bulk mode rec is stored as given.
KV_API void NetPut(int16_t net, Net *rec);
// The first net named exactly name; 0 when none.
KV_API int16_t NetFind(const char *name);
// Deletes net with its connections; later nets move down one place, and
// connections and obstacles follow; obstacles of the deleted net get no net.
KV_API void NetDelete(int16_t net);
}

namespace kv {

// The bit of a net's layer mask that stands for layer l (1 to 30): layer 1
// is bit 31, layer l bit l - 2.
inline uint32_t NetLayerBit(int l) { return 1u << ((l - 2) & 31); }

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The stored record, for the library's own readers.
const Net &NetRef(int16_t net);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
