// State of the attribute store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"

namespace kv {

struct AttrStore {
  // Every attribute ever stored, oldest first; iteration runs newest first.
  // Attributes are never removed: a cleared one stays, unset.
  std::vector<Attr> list;
  // Key (kind, owner kind, owner, sub-index) -> position in list.
  std::unordered_map<uint64_t, uint32_t> byKey;
  // The iteration of AttrSearch and AttrNext.
  Attr filter{};
  bool searching = false;
  size_t cursor = 0; // positions below cursor are still to be visited
};

void AttrInit(); // called by DbInit

// The key of an attribute in the store's index.
inline uint64_t AttrKey(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub) {
  return uint64_t(kind) << 40 | uint64_t(ownerKind) << 32 | uint64_t(uint16_t(owner)) << 16 |
         uint16_t(sub);
}
inline uint64_t AttrKey(const Attr &a) { return AttrKey(a.kind, a.ownerKind, a.owner, a.sub); }

} // namespace kv
