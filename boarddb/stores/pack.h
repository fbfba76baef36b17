// The package store: the logical pins of a part, each with a gate name, a
// pin name, a pin value, a gate number and a pin class. Packages are
// created, read, stored and found by name, and never deleted.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a package (name 0, no pins); fatal 5227015 when the board already
// holds the most packages it can.
KV_API int16_t PackCreate();
// The first package named exactly name; 0 when none.
KV_API int16_t PackFind(const char *name);
// Header and pins 1..n into out; a package whose pins were never stored
// reads as the default record of its index.
KV_API void PackGet(int16_t pack, Pack *out);
// Name, id and the word at offset 8 (the rest of out is zeroed).
KV_API void PackGetHeader(int16_t pack, PackHeader *out);
// Validates (also in bulk mode) and stores rec; gives it an id when it has
// none.
KV_API void PackPut(int16_t pack, Pack *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The pin entry; 16 zero bytes for a pin the package does not have.
void PackGetPin(int16_t pack, int16_t pin, PackPin *out);
// The pin class of pin of comp's package; 0 for comp 0 or no package.
uint8_t PackPinType(int16_t comp, int16_t pin);
// Packages cannot be deleted: checks the index, then fatal 5227048.
[[noreturn]] void PackDelete(int16_t pack);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
