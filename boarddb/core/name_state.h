// State of the name table inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "boarddb/core/hash.h"

namespace kv {

// Stored strings get the handles NAME_STORED_FIRST + i for the i-th string
// stored, which lie between the number-coded handles (below 65536) and the
// packed ones (16777216 and above), so the three kinds never collide.
constexpr uint32_t NAME_STORED_FIRST = 65536;
constexpr uint32_t NAME_STORED_END = 16777216;

// The stored strings and their index. The texts live NUL-terminated in
// blocks that never move, so strings[i] stays valid while the table lives;
// the index is an open-addressing table of string numbers + 1 (0 empty),
// probed linearly from a hash of the whole text.
struct NameStore {
  bool built = false; // the table exists (first NameCreate)
  std::vector<std::string_view> strings;
  std::vector<std::unique_ptr<char[]>> blocks;
  char *free = nullptr; // the unused end of the newest block
  size_t freeLeft = 0;
  struct Slot {
    uint32_t number = 0; // string number + 1, 0 for an empty slot
    uint32_t hash = 0;   // of its text
  };
  std::vector<Slot> slots; // a power of two of them, or none
};

void NameInit();  // called by DbInit
void NameClose(); // when the tables are freed

// The handle of a text that needs no storage: 30001 + its number for the
// decimal text of 0 to 30000 without leading zeros, its bytes packed from
// bit 24 down for one to four characters; 0 for any other.
inline uint32_t NameCodedHandle(std::string_view s) {
  const size_t n = s.size();
  if (n == 0 || n > 6) return 0;
  uint32_t v = 0;
  bool digits = s[0] != '0' || n == 1;
  for (size_t i = 0; i < n && digits; ++i) {
    const uint32_t d = uint32_t(uint8_t(s[i])) - '0';
    digits = d <= 9;
    v = v * 10 + d;
  }
  if (digits && v <= 30000) return 30001 + v;
  if (n > 4) return 0;
  uint32_t h = 0;
  for (size_t i = 0; i < 4; ++i)
    h = (h << 8) | (i < n ? uint8_t(s[i]) : 0);
  return h;
}

// The hash under which the table looks for text v. A reader that has
// hashed a text already (to fetch its slot ahead) hands it on, so a name
// read is hashed once.
inline uint32_t NameHashOf(std::string_view v) { return uint32_t(HashText(v)); }

// NameCreateText of a text stored in the table or to be stored there: one
// that is neither empty nor coded in its handle.
uint32_t NameStoreText(NameStore &names, std::string_view v);
// NameStoreText of v, whose NameHashOf is hash.
uint32_t NameStoreHashed(NameStore &names, std::string_view v, uint32_t hash);

// NameCreateText in the name table of a board that a caller of many
// names holds: a coded text costs no call.
inline uint32_t NameCreateIn(NameStore &names, std::string_view v) {
  names.built = true;
  if (v.empty()) return 0;
  if (const uint32_t h = NameCodedHandle(v)) return h;
  return NameStoreText(names, v);
}

// NameCreateIn of v, whose NameHashOf is hash where v is longer than four
// characters (a shorter text is never looked for in the table).
inline uint32_t NameCreateHashed(NameStore &names, std::string_view v, uint32_t hash) {
  names.built = true;
  if (v.empty()) return 0;
  if (const uint32_t h = NameCodedHandle(v)) return h;
  return NameStoreHashed(names, v, hash);
}

} // namespace kv
