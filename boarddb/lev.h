// The layer store: 31 fixed slots, slot 0 the global layer and slots 1 to
// the header's layer count the board's layers; Get, Put, the name searches
// and the default layer table.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/records.h"

extern "C" {
// The board layer (1 to the layer count) whose name is name, else the first
// whose nickname is name; 0 when none. Slot 0 is never returned.
KV_API int16_t LevFind(const char *name);
// As LevFind, by nickname only.
KV_API int16_t LevNickFind(const char *name);
// Copies slot lev (0 to 30).
KV_API void LevGet(int16_t lev, Lev *out);
// Stores rec into slot lev (0 to 30); gives it an id when it has none.
KV_API void LevPut(int16_t lev, Lev *rec);
}

namespace kv {

// Adds a board layer: the new layer count, or 0 when 30 layers exist.
int16_t LevCreate();

// The stored record of slot lev, for the library's own readers.
const Lev &LevRef(int16_t lev);

} // namespace kv
