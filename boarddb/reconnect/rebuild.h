// Rebuilding one net: its pieces (collected by SegAdd, or converted from its
// stored connections) are grown into chains from its pins, the chains are
// joined into a tree by the net's reconnection kind, and the tree is
// written back as connections.
//
// Exported for the translators together with the piece collector
// (boarddb/reconnect/pieces.h).
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// net 0: gives free pieces to the nets they touch. net >= 1: builds and
// writes net's connections from its collected pieces (from its stored ones
// when nothing was ever collected); the stored connections are left to the
// caller.
KV_API void SegReconn(int16_t net);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Rebuilds net from its stored connections, then forgets every collected
// piece. Disabled nets, nets of kind None, big plane nets and nets whose
// connections name fewer than two pins stay as they are.
void NetReconn(int16_t net);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
