// State of the error markers, apertures, report definitions and pin maps
// inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

struct ErrorSlot {
  bool stored = false; // a slot gets its record at its first Put
  Error rec{};
};

struct PinMapTable {
  std::vector<PinMap> list;                                 // every entry ever stored, oldest first
  std::unordered_map<uint64_t, uint32_t> byKey;             // (DbUID, DbPin) -> position in list
  std::unordered_map<int32_t, std::vector<uint32_t>> byUid; // DbUID -> positions in list
};

struct MarkerStore {
  std::vector<ErrorSlot> errors;      // errors[i] is marker i; errors[0] unused
  FirstIndex<std::string> errorBytes; // stored layout of a marker -> slots holding it
  std::vector<App> apps;              // apps[i] is aperture i; apps[0] unused
  std::vector<Rpt> rpts;              // rpts[i] is report definition i; rpts[0] unused
  PinMapTable pinMaps;
};

// Called by DbInit, in this order.
void RptInit();
void DbAppInit();
void DbErrorInit();
void PinMapInit();

// The stored layout of a marker, which is its identity: no two markers of
// a board hold the same bytes.
std::string ErrorMarkerBytes(const Error &e);

} // namespace kv
