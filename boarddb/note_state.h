// State of the note store inside a database context (boarddb/database.h).
//
// Empty until the note store is built; its module fills this struct and replaces note_stub.cpp.
#pragma once

namespace kv {

struct NoteStore {};

void NoteInit(); // called by DbInit

} // namespace kv
