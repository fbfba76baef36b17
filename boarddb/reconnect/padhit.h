// The pad tests that let a track end join a pin or via it ends on without
// reaching its centre: whether a point lies on a via pad, and how far a
// point lies from a component pin's pad.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// 1 when (px, py) lies on the pad of padstack thru on layer, centred at
// (cx, cy); 0 otherwise (and where the padstack has no pad). Round, thermal
// and annular pads are circles of their first extent, a square pad is the
// square of it, and every other shape is its box of the four extents.
int16_t ThruPadHit(int16_t thru, int32_t cx, int32_t cy, int16_t layer, int32_t px, int32_t py);

// The distance from (px, py) to the pad of comp's pin on layer, 0 on or
// inside it; 134217727 where the pin has no pad on the layer.
int32_t CompPinPadDist(int16_t comp, int16_t pin, int16_t layer, int32_t px, int32_t py);

} // namespace kv
