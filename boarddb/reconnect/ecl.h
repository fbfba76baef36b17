// The daisy chain of an ECL net: from a source pin through the load pins to
// a terminator, each pin normally taking at most two connections, each join
// continuing from the newest end of the chain.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Builds the daisy chain of net from the finished list into the final
// list; fatal 5237022 when the net's kind is not Ecl.
void NetECLChains(int16_t net);

} // namespace kv
