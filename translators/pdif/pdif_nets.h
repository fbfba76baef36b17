// The NET_DEF section: the design's nets, and their copper (wires, vias,
// arcs as routed pieces of the net; polygons and rectangles as obstacles of
// the net), and the rebuilding of every net's connections from the pieces
// once the whole design is read.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace pdif {

void ParseNetDef();
void ParseNetArc(int16_t net, Conn &piece);
// 0 when the interrupt key stopped it.
int MinTree();

} // namespace pdif
