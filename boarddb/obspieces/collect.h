// The obstacle-piece collector: foreign formats that draw outlines, keep-outs
// and plane shapes as loose straight pieces hand each piece over while a
// file is read, and the collector joins the pieces that meet end to end into
// polylines, each stored as one obstacle of the pieces' type and layer.
//
// This module owns the list of pieces collected and not yet made into
// obstacles. A reader adds its pieces, calls PlMakePoly once after the last,
// and PlObsSeg once it has rebuilt its nets; after PlObsSeg every piece
// collected has become part of an obstacle and the list is empty again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// Records the straight piece from (x1, y1) to (x2, y2) of an obstacle of
// the given type and width on board layer layer (0 all layers), database
// units. A piece whose type or layer the board cannot hold is dropped.
KV_API void ObsSegAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t type,
                      int32_t layer);
// Makes obstacles of the pieces collected so far: pieces of one type,
// layer and width that share an end point are joined into one polyline.
// The number of obstacles made.
KV_API int16_t PlMakePoly();
// Makes obstacles of any pieces collected since PlMakePoly and empties the
// collection; the argument is not used. The number of obstacles made.
KV_API int16_t PlObsSeg(int16_t unused);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The number of pieces collected and not yet made into obstacles.
size_t ObsPiecesPending();
// Forgets the collected pieces without making obstacles (a reader that
// gives up on its file).
void ObsPiecesForget();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
