// Rescaling: every coordinate and size of the board multiplied by a ratio
// and shifted by an offset in one pass over all record kinds (DbScale), and
// the normalisation that the board repair runs (DbNormalize): the board
// moved into a positive range of a size set by its units, its user divisor
// and grid made even, and its origin moved onto a grid common to the grid,
// the placement grid and the detail grid.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// Positions become dx or dy + m * p / q, sizes m * s / q (truncated toward
// zero, in 64 bits); the unset value 2147483647 is never changed. On a
// metric board a divisor v of 1, 10 or 100 is taken out of m when the
// board's extent needs it and v divides m; the result is that v. A rescale
// whose results do not fit 32 bits is refused before anything changes
// (fatal ERR_SCALE_RANGE).
int32_t DbScale(int32_t m, int32_t q, int32_t dx, int32_t dy);

// Brings the current board into its coordinate range on a common grid; an
// empty board is left alone. A board wider than its range is shrunk (by
// halves or tenths) until it fits, and refused (fatal ERR_SCALE_RANGE) when
// its user divisor or grid would vanish first; a board it has normalised is
// left where it is by the next call.
void DbNormalize();

// Whether the origin lies on the grid, the placement grid and the detail
// grid; a zero placement or detail grid becomes the grid first. Fatal
// 5259094 for a zero grid.
bool DbOriginOnGrids();

// A rescale whose positions or sizes would leave the 32-bit range.
constexpr int32_t ERR_SCALE_RANGE = 5259098;

} // namespace kv
