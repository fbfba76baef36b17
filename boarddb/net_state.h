// State of the net store inside a database context (boarddb/database.h).
#pragma once

#include <cstdint>
#include <vector>

#include "boarddb/first_index.h"
#include "boarddb/records.h"

namespace kv {

// The most nets a board holds (15 pages of 1489 records, slot 0 unused).
constexpr int NET_MAX = 22334;

struct NetStore {
  std::vector<Net> recs;       // recs[i] is net i; recs[0] unused
  FirstIndex<uint32_t> byName; // name handle -> nets
};

void NetInit(); // called by DbInit

// AttrPut of an attribute owned by a net: the net is read and stored again,
// so that the flags it derives from its attributes follow the change.
void NetAttrChanged(int16_t net);

// DbRepair: every net whose colour is 0 gets colour 65535 and is stored.
void NetRepairColours();

// Object ids of nets for DbFixIds, as for obstacles.
int32_t NetIdOf(int16_t net);
void NetRenewId(int16_t net, int32_t id);

} // namespace kv
