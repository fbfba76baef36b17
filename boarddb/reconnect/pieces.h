// The piece collector: connections handed in one by one are broken into
// pins, segments and vias filed under their net (net 0 collects free pieces
// that belong to no net yet), to be rebuilt into connections later or read
// back piece by piece.
//
// SegGet hands out one node per call, last filed first, and takes it off the
// net's list: a pin as a connection with end A and no corners, a straight
// segment as two corners, an arc as three (start, centre with the Arc bit,
// end), a via as one corner carrying it.
#pragma once

#include <cstdint>
#include <vector>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Files the pins, segments and vias of conn under its net. A piece already
// filed for the net is not filed twice; a segment keeps the larger width.
KV_API void SegAdd(const Conn *conn);
// Places the next collected piece of net in conn and takes it off the net's
// list: 1 while there was one, 0 when none is left.
KV_API int16_t SegGet(int16_t net, Conn *conn);
}

#ifdef KORVEL_BOARDDB_INTERNAL
#include "boarddb/reconnect/chain.h"

namespace kv {

// The piece table (lists for nets 0 to size), or null when none is made.
ChainNode **ChainLists();
// The piece table's highest net, -1 without a table.
int32_t ChainListsSize();

// Files n at the front of net's list.
void FilePiece(int32_t net, ChainNode *n);
// Takes net's whole list out of the table; the entry becomes empty.
ChainNode *TakeList(int32_t net);
// Files n behind tail, the last node of net's list.
void AppendPiece(int32_t net, ChainNode *tail, ChainNode *n);
// Files n again at the front of net's list, from which it was taken: its
// entry in the index of filed pieces still stands.
void RefilePiece(int32_t net, ChainNode *n);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
