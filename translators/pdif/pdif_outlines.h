// The component outlines and reference texts that a PDIF design leaves
// out: every component without a component outline gets one 15 PDIF units
// outside its extent (in its footprint's coordinates, so one serves every
// component of the footprint), and every component without a reference
// text gets "&N" centred in that outline.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace pdif {

void CompCreateOutlines();
void OutlineObstacle(const Comp &comp, int layer);
void CompCreateRefText();

} // namespace pdif
