// State of the routing and placement strategies inside a database context (boarddb/database.h).
//
// Empty until the strategy store is built; its module fills this struct and replaces
// strat_stub.cpp.
#pragma once

namespace kv {

struct StratStore {};

// Called by DbInit, in this order.
void SfInit();
void PsInit();

} // namespace kv
