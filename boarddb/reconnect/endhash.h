// Free pieces given to nets: pieces collected under net 0 that touch a
// net's pieces end to end (and join them by the joining rule) go to that
// net, and so do the free pieces that touch those in turn. End points are
// looked up in a hash of 997 buckets, coordinates grouped in cells of 100.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// The bucket of a point.
int32_t EndBucket(int32_t x, int32_t y);

// Gives free pieces to nets 1 to size; what joins no net stays in list 0.
void ChainJoinEnds(int32_t size);

} // namespace kv
