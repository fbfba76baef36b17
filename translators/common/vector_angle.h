// The direction of a vector in sixtieths of a degree, as the arc readers
// and writers of the board formats measure it: exact on the axes and the
// diagonals, truncated elsewhere, so that a reader and a writer of the same
// arc agree on its sweep to the unit.
#pragma once

#include <cstdint>

namespace tr {

// 0 along +x, 5400 along +y, 10800 along -x, 16200 along -y; the diagonals
// 2700, 8100, 13500 and 18900; any other direction atan2 in -10800 to
// 10800, truncated toward zero. The zero vector gives 0. The differences
// of two 32-bit points fit.
int16_t VectorAngle(int64_t dx, int64_t dy);

} // namespace tr
