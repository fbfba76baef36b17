// State of the note store inside a database context (boarddb/database.h).
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <string>
#include <vector>

namespace kv {

struct NoteStore {
  std::vector<std::string> notes; // note n is notes[n - 1], in creation order
};

void NoteInit(); // called by DbInit

} // namespace kv
