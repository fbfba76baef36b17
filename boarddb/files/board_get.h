// Any record of the current board by its kind and index, for the library's
// walks over the kinds in board order (boarddb/files/board_order.h): each
// kind's own Get, the index as that kind counts it.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Reads record index of kind into rec, a buffer large enough for the kind
// (a scratch record fits every kind). The placement strategy takes no
// index; the kinds without an index (attributes, pin maps) and any other
// number are fatal 21902.
void BoardRecordGet(int16_t kind, int index, void *rec);

} // namespace kv
