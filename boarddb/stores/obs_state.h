// State of the obstacle store inside a database context (boarddb/database.h).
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

// The fields of an obstacle record before its corner list.
struct ObsHead {
  uint32_t name = 0;
  int32_t id = 0;
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int32_t width = 0, Grid = 0;
  uint8_t layer = 0, type = 0, fill = 0, Rot = 0, flags = 0, flags2 = 0;
  int16_t net = 0, owner = 0, zero42 = 0;
  uint16_t gridSteps = 0;
  int16_t corners = 0;
};

// One obstacle and its place in its owner's chain: a stored obstacle is in
// the chain of head.owner. Chains are linked both ways, so that an obstacle
// leaves its chain without a walk; the order of a chain is still the order
// of the latest stores, the most recent first.
struct ObsSlot {
  bool stored = false;
  ObsHead head;
  CornerRun corners;          // in the store's pool, head.corners of them
  int16_t next = 0, prev = 0; // neighbours in the chain, 0 at the ends
};

struct ObsStore {
  std::vector<ObsSlot> slots;     // slots[i] is obstacle i; slots[0] unused
  CornerPool<ObsCorner> corners;  // the corners of every slot
  std::vector<int16_t> symHeads;  // first obstacle of each footprint; [0] the board's own
  std::vector<int16_t> compHeads; // first obstacle of each component
  FirstIndex<uint32_t> byName;    // name handle -> stored obstacles
  FirstIndex<int32_t> byId;       // object id -> stored obstacles
};

void ObsInit(); // called by DbInit

// Object ids of obstacles for DbFixIds: the id of obstacle i, and giving
// obstacle i a new id (stored again through the store's Put).
int32_t ObsIdOf(int16_t obs);
void ObsRenewId(int16_t obs, int32_t id);

} // namespace kv
