// Footprints for instances placed mirrored or on the bottom side: made once
// per footprint ("DIP14-M"), with mirrored copies of its padstacks (made
// once per pad type or variant: "12-M", "12-B", "12-A-M") and of its
// obstacles, the copper moved to the other side.
#pragma once

#include <cstdint>

namespace pdif {

// side: 1 mirrored, 2 on the bottom side.
int16_t CreateMirroredSym(int16_t footprint, int side);
void MirrorSymObstacles(int16_t footprint, int16_t mirrored);
int16_t MirrorPadTypeThru(int16_t thru, int side, int padType);
int16_t MirrorThru(int16_t thru, int side);

} // namespace pdif
