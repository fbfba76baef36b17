// The order in which a whole board's record kinds follow one another, and
// how many records of each a board holds: the one walk over the kinds that
// the board file writer, the dump and the interchange writer take, so that
// what they write comes in the order the loader reads back (every record
// after the records it refers to).
//
// The board header comes before all of them and is not in the table: a
// strategy file has none. A strategy file (a partial save) holds the kinds
// marked for it, in the same order.
//
// The table and the counts are plain data over the board header, so a
// program bound to the shared library walks the kinds with the exported
// Get functions just as the library does.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

// How the records of a kind are reached.
enum class KindWalk : uint8_t {
  Indexed,       // indexes BoardKindFirst to BoardKindFirst + BoardKindCount - 1
  Single,        // one record without an index (the placement strategy)
  SetAttributes, // the attribute list, oldest first, the set ones only
  PinMaps,       // the pin map entries, which have no index
};

struct BoardKind {
  int16_t kind;
  KindWalk walk;
  bool strategyFile; // also in a strategy file
};

inline constexpr BoardKind kBoardKinds[] = {
    {.kind = KIND_SF, .walk = KindWalk::Indexed, .strategyFile = true},
    {.kind = KIND_PS, .walk = KindWalk::Single, .strategyFile = true},
    {.kind = KIND_LEV, .walk = KindWalk::Indexed, .strategyFile = true},
    {.kind = KIND_THRU, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_SYM, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_PACK, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_COMP, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_NET, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_CONN, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_OBS, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_TEXT, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_NOTE, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_COLOR, .walk = KindWalk::Indexed, .strategyFile = true},
    {.kind = KIND_RPT, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_APP, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_ATTR, .walk = KindWalk::SetAttributes, .strategyFile = false},
    {.kind = KIND_ERROR, .walk = KindWalk::Indexed, .strategyFile = false},
    {.kind = KIND_PINMAP, .walk = KindWalk::PinMaps, .strategyFile = false},
};

// The first index of a kind: routing strategies and layers count from 0,
// the other kinds from 1.
constexpr int BoardKindFirst(int16_t kind) { return kind == KIND_SF || kind == KIND_LEV ? 0 : 1; }

// The number of records of an indexed or single kind that a board with
// header h holds: the nine routing strategies, the one placement strategy,
// all 31 layer slots whatever the layer count, the header's count for the
// rest; 0 for the kinds without an index.
constexpr int BoardKindCount(const Db &h, int16_t kind) {
  switch (kind) {
  case KIND_SF:
    return SF_COUNT;
  case KIND_PS:
    return 1;
  case KIND_LEV:
    return LEV_SLOTS;
  case KIND_THRU:
    return h.thruCount;
  case KIND_SYM:
    return h.symCount;
  case KIND_PACK:
    return h.packCount;
  case KIND_COMP:
    return h.compCount;
  case KIND_NET:
    return h.netCount;
  case KIND_CONN:
    return h.connCount;
  case KIND_OBS:
    return h.obsCount;
  case KIND_TEXT:
    return h.textCount;
  case KIND_NOTE:
    return h.noteCount;
  case KIND_COLOR:
    return h.colorCount;
  case KIND_RPT:
    return h.rptCount;
  case KIND_APP:
    return h.appCount;
  case KIND_ERROR:
    return h.errorCount;
  default:
    return 0;
  }
}

} // namespace kv
