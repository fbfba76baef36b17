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

} // namespace kv
