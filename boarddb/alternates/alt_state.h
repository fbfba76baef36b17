// State of the open alternates inside a database context (boarddb/database.h).
//
// Empty until the alternates are built; their module fills this struct and replaces alt_stub.cpp.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

struct AltState {};

// Whether an alternate is open. DbRepair does nothing while one is.
bool AltIsOpen();

// Reads record index of kind through the open alternates, so that an
// uncommitted change is seen; with none open, the store's own Get.
void AltRead(int16_t kind, int16_t index, void *rec);

// Records of kind were deleted or moved: map[i] (i = 0 to count) is the new
// index of old index i. The open alternates rewrite the entries of that
// kind and the references of that kind inside every entry's record.
void AltRenumber(int16_t kind, const int16_t *map, int16_t count);

} // namespace kv
