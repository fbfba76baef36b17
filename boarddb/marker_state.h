// State of the error markers, apertures, report definitions and pin maps inside a database context
// (boarddb/database.h).
//
// Empty until those four stores are built; their module fills this struct and replaces
// marker_stub.cpp.
#pragma once

namespace kv {

struct MarkerStore {};

// Called by DbInit, in this order.
void RptInit();
void DbAppInit();
void DbErrorInit();
void PinMapInit();

} // namespace kv
