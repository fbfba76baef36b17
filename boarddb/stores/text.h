// The text store: strings drawn on a layer, free on the board or owned by a
// footprint or a component (then placed relative to the owner). Some types
// stand for a value of their owner (reference designator, footprint name,
// package name, component value and details) and are resolved when read.
// Put validates a text, stores placeholders for the resolved types, sets
// its nominal box and gives it a unique name; each owner chains its texts;
// texts are turned into a component's placement.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a text without a stored record; it reads as the default record
// of its number until it is stored.
KV_API int16_t TextCreate();
// The stored text; reference designator, footprint name and package texts
// get the string they stand for (the store keeps its placeholder).
KV_API void TextGet(int16_t text, Text *out);
// Validates, completes (in rec too) and stores rec.
KV_API void TextPut(int16_t text, Text *rec);
// The first text of footprint sym's or component comp's chain; 0 when none.
KV_API int16_t TextSymFirst(int16_t sym);
KV_API int16_t TextCompFirst(int16_t comp);
// The next text of the same chain; 0 at the end.
KV_API int16_t TextNext(int16_t text);
// Turns the text held by the caller about the origin by angle, moves it by
// (dx, dy), adds angle to its rotation (kept in 0..21599) and gives it the
// nominal box of its new placement.
KV_API void TextRotate(Text *rec, int32_t dx, int32_t dy, int16_t angle);
}

#ifdef KORVEL_BOARDDB_INTERNAL
#include "boarddb/stores/text_state.h"

namespace kv {

// Deletes a text; the last text takes its number.
void TextDelete(int16_t text);

// The lowest-numbered stored text named exactly name; 0 when none.
int16_t TextFind(const char *name);

// The stored record itself (never resolved), or null when the text has
// none yet.
const Text *TextRef(int16_t text);

// The text read through the open alternates; with comp not 0 the text must
// be owned and is placed for component comp, with comp 0 it must be free.
void TextGetPlaced(int16_t text, int16_t comp, Text *out);

// Fills rec's string with the value it stands for on component comp, for
// display; direct reads footprints from the board, otherwise through the
// open alternates.
void TextValue(Text *rec, const Comp *comp, bool direct);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
