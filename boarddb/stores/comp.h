// The component store: up to 7500 placed parts, each with a position and
// rotation, a footprint, a package, names and a box that covers its pads.
// Put validates the record, brings the rotation into range and recomputes
// the box from the footprint's pads on every layer; components are found
// by name and listed by footprint.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a zeroed component (name 0); the 7501st ends the program with
// fatal error 21412.
KV_API int16_t CompCreate();
// The first component named exactly name; 0 when none.
KV_API int16_t CompFind(const char *name);
KV_API void CompGet(int16_t comp, Comp *out);
// Validates rec, brings its rotation into 0..21599, recomputes its box (not
// in bulk mode), gives it an id when it has none, and stores it. rec
// receives the stored values.
KV_API void CompPut(int16_t comp, Comp *rec);
// Deletes component comp with its own obstacles and texts; its connections
// lose that end (their nets are marked for reconnection); later components
// move down by one, and every reference follows.
KV_API void CompDelete(int16_t comp);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The stored record, for the library's own readers.
const Comp &CompRef(int16_t comp);

// The first component above after whose footprint is sym; 0 when none.
int16_t CompSymNext(int16_t after, int16_t sym);

// Rebuilds the name and footprint indexes from the records, for a delete
// that renumbered them.
void CompReindex();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
