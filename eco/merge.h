// The merge driver and the conversion of file A into file B's units and
// frame, after which file-B coordinates are copied into file A unchanged.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace eco {

// Runs the merge steps of the run's mode in their fixed order. 0 when a
// step sends the run to its failure path, else 1.
int EcoMerge();
// Rescales and moves file A into file B's units and reference point when
// file B is a board that carries units.
void EcoScale();

// One length in new units: (v / from) * to, the division truncating toward
// zero before the multiplication, in 64 bits. The unset value stays. A
// result past 32 bits is held at the nearest bound and counted.
struct Rescale {
  int64_t from;
  int64_t to;
  int clamped = 0;

  int32_t length(int32_t v);
  // A 16-bit width (obstacle corners: signed) held within its field.
  int16_t width16(int16_t w);
  // The width of a connection corner: the low 16 bits, unsigned.
  uint16_t cornerWidth(uint16_t w);
};

} // namespace eco
