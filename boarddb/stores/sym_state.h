// State of the footprint store inside a database context (boarddb/database.h).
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

// The most footprints a board holds: the index is 16 bits wide, and the
// count must never wrap.
constexpr int SYM_MAX = 32767;

struct SymEntry {
  SymHeader hdr{};
  bool hasPads = false;     // pads were stored (a pad array exists)
  std::vector<SymPad> pads; // pad i at pads[i - 1]
};

struct SymStore {
  bool exists = false;
  std::vector<SymEntry> recs;     // recs[i] is footprint i; recs[0] unused
  FirstIndex<std::string> byFold; // case-folded name text -> footprints
};

void SymInit(); // called by DbInit

} // namespace kv
