// State of the open alternates inside a database context (boarddb/database.h).
//
// Empty until the alternates are built; their module fills this struct and replaces alt_stub.cpp.
#pragma once

#include <cstdint>

namespace kv {

struct AltState {};

// Whether an alternate is open. DbRepair does nothing while one is.
bool AltIsOpen();

// Reads record index of kind through the open alternates, so that an
// uncommitted change is seen; with none open, the store's own Get.
void AltRead(int16_t kind, int16_t index, void *rec);

} // namespace kv
