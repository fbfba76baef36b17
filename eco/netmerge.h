// Nets: paired late, through the component pins they connect, once the
// components are merged; then updated, overridden (switch v) or added,
// with missing widths from file A's "DEFAULT" net and the colour of their
// net group from the [NET_COLORS] settings.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace eco {

// Pairs file-B nets with file-A nets: by name confirmed by a shared pin,
// then by a shared pin alone.
void EcoMatchNetsLate();
void EcoMergeNets();
// The net's colour from its group.
void EcoNetColor(Net &net);
// Reads [NET_COLORS] into the group ranges.
void EcoReadNetColors();
// Forgets the colours and the "DEFAULT" net of a previous run.
void EcoResetNets();

} // namespace eco
