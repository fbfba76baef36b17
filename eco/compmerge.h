// The component step of the merge: every file-B component updates its
// file-A partner, overrides it (switch v) or is added; it is placed (file
// A's placement kept unless switch c), its footprint settled, given a
// footprint copy of its own, and its package's pins follow file B.
//
// A component that gets a new copy marks the obstacles and texts it owned
// so that they are deleted once the merge is done.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace eco {

// Bits that mark replaced graphics: byte 37 of an obstacle, byte 54 of a
// text.
constexpr uint8_t OBS_REPLACED = 0x10;
constexpr uint8_t TEXT_REPLACED = 0x80;
// The package's pin order is to follow the footprint.
constexpr uint16_t COMP_FLAG_PINORDER = 0x2000;

// 1, or 0 when some component got no footprint (each one a counted error).
int EcoMergeComps();
// Finds a footprint for rec from its part name (upper-cased in rec): in
// file A, in the libraries, through the part files. 1 when rec's
// footprint field holds one.
int EcoFindCompFootprint(Comp &rec);
// A file-B coordinate in file A's frame.
int32_t EcoToFileAX(int32_t x);
int32_t EcoToFileAY(int32_t y);

} // namespace eco
