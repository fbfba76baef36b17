// The layer store: 31 fixed slots, slot 0 the global layer and slots 1 to
// the header's layer count the board's layers; Get, Put, the name searches
// and the default layer table.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// The board layer (1 to the layer count) whose name is name, else the first
// whose nickname is name; 0 when none. Slot 0 is never returned.
KV_API int16_t LevFind(const char *name);
// As LevFind, by nickname only.
KV_API int16_t LevNickFind(const char *name);
// The board layer for a layer word that LevFind did not find: the first
// layer whose library name is name, else the first whose name, nickname or
// library name equals it ignoring case (words come from settings files and
// foreign formats as their authors wrote them). 0 when none.
KV_API int16_t LevLibFind(const char *name);
// Copies slot lev (0 to 30).
KV_API void LevGet(int16_t lev, Lev *out);
// Stores rec into slot lev (0 to 30); gives it an id when it has none.
KV_API void LevPut(int16_t lev, Lev *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Adds a board layer: the new layer count, or 0 when 30 layers exist.
int16_t LevCreate();

// The stored record of slot lev, for the library's own readers.
const Lev &LevRef(int16_t lev);

// Copies layer from into slot to and rewrites every stored layer
// reference from -> to (mirror layers, colours, report entries, padstack
// pads, connection corners, obstacles, texts, strategies). Slot from keeps
// its record.
void LevMove(int16_t from, int16_t to);

// Deletes board layer lev with everything that lies only on it; the layers
// above move down by one and every layer reference follows. 0 (and nothing
// changed) on a board of two layers or fewer, else 1.
int LevDelete(int16_t lev);

// Clears the pieces on jumper layers that are no valid jumper, for every
// connection and every layer flagged Jumper; logs the count of each layer.
void LevJumperRepair();

// One connection held by the caller against jumper layer lev: clears its
// invalid jumper pieces; 1 when the connection is to be stored again.
int LevJumperConn(Conn *conn, int16_t lev);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
