// State of the obstacle store inside a database context (boarddb/database.h).
//
// Empty until the obstacle store is built; its module fills this struct and replaces obs_stub.cpp.
#pragma once

#include <cstdint>

namespace kv {

struct ObsStore {};

void ObsInit(); // called by DbInit

// Object ids of obstacles for DbFixIds: the id of obstacle i, and giving
// obstacle i a new id (stored again through the store's Put).
int32_t ObsIdOf(int16_t obs);
void ObsRenewId(int16_t obs, int32_t id);

} // namespace kv
