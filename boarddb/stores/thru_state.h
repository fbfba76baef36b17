// State of the padstack store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/core/records.h"

namespace kv {

// The most padstacks a board holds. Creation stops here and a loaded
// header may ask for up to this many, so every board that can be built can
// also be loaded.
constexpr int THRU_MAX = 1000;

struct ThruStore {
  bool exists = false;
  std::vector<Thru> recs;         // recs[i] is padstack i; recs[0] unused
  int16_t drillLev = 0;           // the drill layer, 0 = none
  FirstIndex<uint32_t> byName;    // exact name handle -> padstacks
  FirstIndex<std::string> byFold; // case-folded name text -> padstacks
  // Of each padstack, a bit per layer (bit lev) whose pad is defined or
  // marked to grow, kept with the indexes: a component's box visits only
  // the layers where its pads have a shape.
  std::vector<uint32_t> padLayers;
};

void ThruInit(); // called by DbInit

} // namespace kv
