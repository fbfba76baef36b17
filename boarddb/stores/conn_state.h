// State of the connection store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"
#include "boarddb/stores/corner_pool.h"

namespace kv {

// The highest connection number a board can hold.
constexpr int CONN_MAX = 31999;
// The table of connections grows in steps of this many numbers.
constexpr int CONN_GROWTH = 500;

// The fields of a connection record before its corner list.
struct ConnHead {
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int32_t reserved16 = 0;
  int16_t compA = 0, compB = 0, pinA = 0, pinB = 0;
  int16_t net = 0;
  uint16_t flags = 0;
  int16_t reserved32 = 0;
  int16_t corners = 0;
};

// One stored connection and its place in its net's chain. The chain is
// linked both ways, so that a connection leaves it without a walk.
struct ConnSlot {
  bool stored = false;
  ConnHead head;
  CornerRun corners;          // in the store's pool, head.corners of them
  int16_t next = 0, prev = 0; // neighbours in the net's chain, 0 at the ends
  int16_t chainNet = 0;       // the net whose chain holds it, 0 = none
};

struct ConnStore {
  std::vector<ConnSlot> slots;    // slots[i] is connection i; slots[0] unused
  CornerPool<ConnCorner> corners; // the corners of every slot
  int32_t capacity = 0;           // numbers the table holds before it grows
  std::vector<int16_t> heads;     // heads[n]: the first connection of net n
  // Connections by the components at their ends, and by (component, pin).
  FirstIndex<int16_t> byComp;
  FirstIndex<uint32_t> byPin;
};

void ConnInit(); // called by DbInit

} // namespace kv
