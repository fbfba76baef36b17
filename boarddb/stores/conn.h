// The connection store: the pieces of the board's nets, each between two
// ends, either an unrouted link between two pins or a routed path of
// corners with a layer, width and optional via at each corner. Put
// validates the corners, snaps the ends onto their pads, turns a connection
// without corners into a link between its pins, computes the box and the
// flags, and deletes a connection that touches no component. Each net
// chains its connections; connections are also found by the pins they end
// at.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a connection without a stored record. The table grows in steps of
// 500 numbers up to 31999; a growth past that is fatal 5239030.
KV_API int16_t ConnCreate();
// The stored head and corners; a connection never stored reads as 12048
// zero bytes.
KV_API void ConnGet(int16_t conn, Conn *out);
// Validates, completes and stores rec (rec receives the stored values), or
// deletes the connection when rec names no component at either end.
KV_API void ConnPut(int16_t conn, Conn *rec);
// Deletes the connection; the last connection takes its number.
KV_API void ConnDelete(int16_t conn);
// The first connection of net's chain; 0 when none.
KV_API int16_t ConnNetFirst(int16_t net);
// The connection after conn in its net's chain; 0 at the end or when conn
// has no stored record.
KV_API int16_t ConnNetNext(int16_t conn);
// The lowest-numbered connection above from that ends at pin of comp; 0
// when none. from 0 starts the walk.
KV_API int16_t ConnFind(int16_t comp, int16_t pin, int16_t from);
}

#ifdef KORVEL_BOARDDB_INTERNAL
#include "boarddb/stores/conn_state.h"

namespace kv {

// The stored connection, or null when conn has none yet.
const ConnSlot *ConnRef(int16_t conn);

// The net of a stored connection (0 for one never stored).
int16_t ConnNetOf(int16_t conn);

// Stores rec as connection conn in a block of its size, keeping its place
// in its chain; outside bulk mode the box and flags are recomputed first
// (into rec too). It neither validates, nor snaps ends, nor moves the
// connection between chains; the component indexes follow the record.
void ConnStoreRaw(int16_t conn, Conn *rec);

// Rebuilds every net's chain: each lists its connections from the highest
// number to the lowest.
void ConnRelinkAll();

// The highest-numbered stored connection with comp at either end, and the
// highest such below `below` (1 to count + 1); 0 when none.
int16_t ConnCompLast(int16_t comp);
int16_t ConnCompPrev(int16_t comp, int16_t below);

// Copies net's shove, ripup, highlight and rule flags into the connections
// of its chain, in place.
void ConnSetNetFlags(int16_t net, const Net &rec);

// Net net was deleted: every connection of a later net moves down with it
// (stored raw; NetDelete rebuilds the chains afterwards).
void ConnNetsRemoved(int16_t net);

// Deletes every connection of net, leaving the board as ConnDelete of the
// net's first connection until none is left would, in one pass.
void ConnDeleteNet(int16_t net);
// Deletes the given connections, leaving the board as ConnDelete of each
// from the highest number to the lowest would, in one pass.
void ConnDeleteDescending(std::vector<int16_t> conns);

// Copies the head and corners of a stored connection into out.
void ConnCopyOut(const ConnSlot &slot, Conn &out);

// The corners of a connection, valid until the next store or delete.
std::span<const ConnCorner> ConnCornersOf(const ConnSlot &slot);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
