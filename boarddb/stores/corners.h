// Corner-list primitives of a connection record held in a caller's buffer
// (a connection scratch record, room for 1001 corners): inserting and
// removing corners and turning a connection end for end, for the passes
// that edit routes.
//
// Corner k's info word also describes piece k, from corner k to corner
// k + 1: its width and layer (0 unrouted). The last corner's width and
// layer carry no piece.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Writes a readable dump of conn to the debug output: a first line with the
// title, the ends and the net; with full not 0 also its flags and one line
// per corner (coordinates in user units).
KV_API void ConnOut(const Conn *conn, const char *title, int16_t full);
}

namespace kv {

// The fields of a corner's info word.
inline int CornerLayer(uint32_t info) { return int(info >> CORNER_LAYER_SHIFT); }
inline int CornerVia(uint32_t info) { return int((info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT); }
inline int CornerWidth(uint32_t info) { return int(info & CORNER_WIDTH_MASK); }
inline uint32_t WithLayer(uint32_t info, int layer) {
  return (info & ~CORNER_LAYER_MASK) | (uint32_t(layer) & 0x1F) << CORNER_LAYER_SHIFT;
}
inline uint32_t WithVia(uint32_t info, int via) {
  return (info & ~CORNER_VIA_MASK) | (uint32_t(via) & 0xFF) << CORNER_VIA_SHIFT;
}
inline uint32_t WithWidth(uint32_t info, int width) {
  return (info & ~CORNER_WIDTH_MASK) | (uint32_t(width) & CORNER_WIDTH_MASK);
}

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Inserts n copies of corner pos right after it (pos 0 to the count, n 1
// to 1000 - count: a connection grows to what the store holds, no more).
// Corner pos loses its Locked, Latched and Arc bits first, so no copy
// carries them.
void ConnInsertCorners(Conn *conn, int16_t pos, int16_t n);

// Removes n corners from pos on (pos 0 to count - 1, n 0 to count - pos).
// The piece that arrived at corner pos keeps the smallest width of its own
// and of the removed pieces.
void ConnDeleteCorners(Conn *conn, int16_t pos, int16_t n);

// The same connection from end B to end A: corner i becomes corner
// count - 1 - i with its via and Locked, Latched and Arc bits, and the
// width and layer of the piece that now leaves it; the last corner's width
// and layer become 0.
void ConnReverse(Conn *conn);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
