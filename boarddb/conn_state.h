// State of the connection store inside a database context (boarddb/database.h).
//
// Empty until the connection store is built; its module fills this struct and replaces
// conn_stub.cpp.
#pragma once

namespace kv {

struct ConnStore {};

void ConnInit(); // called by DbInit

} // namespace kv
