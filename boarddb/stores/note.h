// The note store: free texts kept with a board, numbered from 1 in the
// order they were made. The translators hand values from an extractor to
// its back-annotator through them. Notes are never changed or deleted.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// Appends text (at most 255 characters) and returns its number.
KV_API int16_t NoteCreate(const char *text);
// Copies note n (1 to the count) into buf, which holds 256 bytes.
KV_API void NoteGet(int16_t n, char *buf);
}
