// State of the note store inside a database context (boarddb/database.h).
#pragma once

#include <string>
#include <vector>

namespace kv {

struct NoteStore {
  std::vector<std::string> notes; // note n is notes[n - 1], in creation order
};

void NoteInit(); // called by DbInit

} // namespace kv
