// State of the colour store inside a database context (boarddb/database.h).
//
// Empty until the colour store is built; its module fills this struct and replaces color_stub.cpp.
#pragma once

namespace kv {

struct ColorStore {};

void DbColorInit(); // called by DbInit

} // namespace kv
