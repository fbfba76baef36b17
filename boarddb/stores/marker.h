// The error markers a design-rule check leaves on a board: at most 8000,
// each a position, the two objects involved (by object id and kind), an
// error kind, a layer and two values. Nothing refers to a marker by index,
// so a delete moves the last marker into the gap. A board never holds two
// markers with the same bytes: storing a copy of another marker removes the
// slot instead.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// A new, empty slot; 0 when 8000 markers exist.
KV_API int16_t DbErrorCreate();
// Marker index (1 to the count); an empty slot reads as all zero.
KV_API void DbErrorGet(int16_t index, Error *rec);
// Checks and stores rec; when another slot holds the same 40 bytes, slot
// index is deleted instead.
KV_API void DbErrorPut(int16_t index, const Error *rec);
// The message id of the name of error kind 1 to 31, by which a marker's
// kind may be written as a word; 0 for any other kind.
KV_API uint16_t ErrorTypeName(int16_t kind);
}

namespace kv {

constexpr int ERROR_MAX = 8000;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The last marker moves into the gap.
void DbErrorDelete(int16_t index);

// Whether slot index (1 to the count) has had a record stored.
bool DbErrorStored(int16_t index);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
