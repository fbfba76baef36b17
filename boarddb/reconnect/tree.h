// The tree of a net: the finished chains of a rebuild joined into one tree
// over the net's pins. Open ends are closed first (a tip reaches to the
// nearest pin or via chain, a pin chain ending in the open to the nearest
// other pin); then the tree grows from one chain, each time by the chain
// nearest to it, through an unrouted piece between the two nearest nodes.
// Distances follow the net's reconnection kind.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

#include "boarddb/reconnect/chain.h"

namespace kv {

// The distance kind of a reconnection kind: Std 0, Horz 1, Vert 2, Min 3,
// Max 4, any other 0.
int DistanceKind(uint8_t reconn);
// The distance of the vector (dx, dy) for a distance kind.
int64_t KindDistance(int kind, int64_t dx, int64_t dy);
// The distance of two nodes' starts, one more when their layer masks share
// no layer.
int64_t NodeDistance(int kind, const ChainNode *x, const ChainNode *y);

// Builds the tree of net from the finished list into the final list.
void NetChains(int16_t net);

} // namespace kv
