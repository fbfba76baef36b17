// The whole-board reconnection passes the board repair runs on request, and
// the test that keeps plane nets out of a rebuild.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Rebuilds every net from its stored connections, from the last net to the
// first; clears every net's ReconNeeded flag.
void NetReconnAll();
// Collects every connection of the nets that are to be rebuilt, deletes
// them, joins the free pieces and rebuilds those nets; other nets keep
// their connections.
void NetRebuildAll();
// Whether the ends of net's connections name at least two pins: a rebuild
// of a net with fewer writes nothing and would drop its routing.
bool NetHasTwoPins(int16_t net);
// 1 when net is a layer net on a plane layer with at least 50 routed
// connections.
int16_t NetIsBigPlaneNet(int16_t net);

} // namespace kv
