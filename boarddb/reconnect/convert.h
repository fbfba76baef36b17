// The two ends of rebuilding a net from its stored connections: each stored
// connection becomes a chain from its start pin (and is deleted), and the
// built tree is written back, one connection per chain that runs from one
// pin to another, duplicates between the same two pins resolved and every
// record cleaned before it is stored.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Turns the net's stored connections into chains on the finished list and
// deletes the connections. Returns 1.
int16_t NetConvertChains(int16_t net);

// Writes the chains of the final list as connections of the current net.
void WriteFinalList();

} // namespace kv
