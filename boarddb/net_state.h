// State of the net store inside a database context (boarddb/database.h).
//
// Empty until the net store is built; its module fills this struct and replaces net_stub.cpp.
#pragma once

#include <cstdint>

namespace kv {

struct NetStore {};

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
