// State of the text store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

// One text and its place in its owner's chain: a stored text is in the
// chain of rec.owner (linked both ways, the most recently stored first).
struct TextSlot {
  bool stored = false;
  Text rec{};
  int16_t next = 0, prev = 0;
};

struct TextStore {
  std::vector<TextSlot> slots;    // slots[i] is text i; slots[0] unused
  std::vector<int16_t> symHeads;  // first text of each footprint; [0] the free texts
  std::vector<int16_t> compHeads; // first text of each component
  FirstIndex<uint32_t> byName;    // name handle -> stored texts
};

void TextInit(); // called by DbInit

// Object ids of texts for DbFixIds, as for obstacles.
int32_t TextIdOf(int16_t text);
void TextRenewId(int16_t text, int32_t id);

} // namespace kv
