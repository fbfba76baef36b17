// The loose list of a rebuild: collected segments and vias that are not yet
// part of a chain. Its order is that of a last-in-first-out list (the piece
// pushed last comes first), and every question a growing tip asks of it is
// answered in that order; an index by end point and a grid of cells let a
// tip look only at the pieces near it instead of walking the whole list.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "boarddb/reconnect/chain.h"

namespace kv {

struct LooseList {
  // Pieces in push order; a piece that left is null. List order is the
  // reverse of push order.
  std::vector<ChainNode *> slots;
  int32_t count = 0;
  std::unordered_map<uint64_t, std::vector<int32_t>> byPoint;
  std::unordered_map<uint64_t, std::vector<int32_t>> byCell;
};

LooseList &Loose();
void LooseClear();
void LoosePush(ChainNode *n);
void LooseRemove(int32_t slot);
// Slots of the pieces with an end at (x, y), in list order.
std::vector<int32_t> LooseAt(int32_t x, int32_t y);
// Slots of the pieces with an end in the box, in list order (a superset:
// the caller tests each).
std::vector<int32_t> LooseNear(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The pieces still loose, in list order.
std::vector<ChainNode *> LooseInOrder();

} // namespace kv
