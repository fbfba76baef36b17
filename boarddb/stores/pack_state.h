// State of the package store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

// The most packages a board holds: the index is 16 bits wide, and the
// count must never wrap.
constexpr int PACK_MAX = 32767;

struct PackEntry {
  PackHeader hdr{};
  bool hasPins = false;
  std::vector<PackPin> pins; // pin i at pins[i - 1]
};

struct PackStore {
  bool exists = false;
  std::vector<PackEntry> recs; // recs[i] is package i; recs[0] unused
  FirstIndex<uint32_t> byName; // name handle -> packages
};

void PackInit(); // called by DbInit

} // namespace kv
