// State of the net store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

// The most nets a board holds (15 pages of 1489 records, slot 0 unused).
constexpr int NET_MAX = 22334;

struct NetStore {
  std::vector<Net> recs;       // recs[i] is net i; recs[0] unused
  FirstIndex<uint32_t> byName; // name handle -> nets
  // While the connections' copies of changed net flags are held back: the
  // nets whose flags changed since, each once.
  bool holdConnFlags = false;
  std::vector<int16_t> connFlagsDue;
  std::vector<bool> connFlagsNoted; // by net index
};

void NetInit(); // called by DbInit

// AttrPut of an attribute owned by a net: the net is read and stored again,
// so that the flags it derives from its attributes follow the change.
void NetAttrChanged(int16_t net);

// While a board file is read, a Put that changes a net's flags notes the
// net instead of handing the flags on to its connections at once, and
// NetReleaseConnFlags hands each noted net's flags on once. A file may hold
// any number of attributes of one net after its connections; without this
// every one of them would walk all of the net's connections. The result is
// the same: a connection stored later takes its net's flags when it is
// stored, and handing flags on again leaves nothing behind of the earlier
// ones. The hold lives in the board's net store: DbInit ends it.
void NetHoldConnFlags();
// Ends the hold: with handOn, each noted net's flags go to its connections;
// without (a load left by a fatal error) the notes are dropped. Nothing
// happens without a current board or a hold.
void NetReleaseConnFlags(bool handOn);

// DbRepair: every net whose colour is 0 gets colour 65535 and is stored.
void NetRepairColours();

// Object ids of nets for DbFixIds, as for obstacles.
int32_t NetIdOf(int16_t net);
void NetRenewId(int16_t net, int32_t id);

} // namespace kv
