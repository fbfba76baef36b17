// State of the name table inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv {

// Stored strings get the handles NAME_STORED_FIRST + i for the i-th string
// stored, which lie between the number-coded handles (below 65536) and the
// packed ones (16777216 and above), so the three kinds never collide.
constexpr uint32_t NAME_STORED_FIRST = 65536;
constexpr uint32_t NAME_STORED_END = 16777216;

struct NameStore {
  bool built = false;                                   // the table exists (first NameCreate)
  std::deque<std::string> strings;                      // stable: the index below points into them
  std::unordered_map<std::string_view, uint32_t> index; // text -> handle
};

void NameInit();  // called by DbInit
void NameClose(); // when the tables are freed

} // namespace kv
