// The direction of a vector in sixtieths of a degree.
#include "translators/common/vector_angle.h"

#include <cmath>

namespace tr {

int16_t VectorAngle(int64_t dx, int64_t dy) {
  if (dy == 0) return dx >= 0 ? 0 : 10800;
  if (dx == 0) return dy > 0 ? 5400 : 16200;
  if (dx == dy) return dx > 0 ? 2700 : 13500;
  if (dx + dy == 0) return dx > 0 ? 18900 : 8100;
  return int16_t(std::atan2(double(dy), double(dx)) * 10800.0 / M_PI);
}

} // namespace tr
