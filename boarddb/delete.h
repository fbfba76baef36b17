// Deletes and moves across the board: removing a record that other records
// refer to, and renumbering every reference to the records that move, so
// the whole board stays consistent. Each store's simple table work lives
// with the store; what reaches into other stores lives here.
//
// Every delete hands its old-to-new map to the attribute store and to the
// open alternates; a record that refers to a deleted one is deleted with
// it, detached, or given "none", as each delete says.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/records.h"

extern "C" {
// Deletes component comp with its own obstacles and texts; its connections
// lose that end (their nets are marked for reconnection); later components
// move down by one, and every reference follows.
KV_API void CompDelete(int16_t comp);
}

namespace kv {

struct Database;

// The obstacles and texts of owner (a footprint, or a component as minus
// its index; not the board) are deleted, and those of the later footprints
// or components move one toward zero, as their owners are about to. Each is
// stored in the caller's mode.
void DeleteOwned(Database &db, int16_t owner);

// Deletes footprint sym with the components placed with it and its own
// obstacles and texts; later footprints move down by one, and every
// reference follows.
void SymDelete(int16_t sym);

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

// The bit of a net's layer mask that stands for layer l (1 to 30): layer 1
// is bit 31, layer l bit l - 2.
inline uint32_t NetLayerBit(int l) { return 1u << ((l - 2) & 31); }

// Deletes padstack thru, which must not be a via padstack (fatal 5225047)
// nor used by a footprint pad (fatal 5225111). Footprint pads that name a
// later padstack are renumbered; attributes owned by padstacks follow.
void ThruDelete(int16_t thru);

} // namespace kv
