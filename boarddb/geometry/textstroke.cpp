// Text strokes and the nominal box of a text.
#include "boarddb/geometry/textstroke.h"

#include <algorithm>
#include <cstring>

#include "boarddb/geometry/angle.h"

namespace kv {

// Computes a text's box from its fields alone; the two stroke functions store that box in the
// record, and the list variant also empties its list.
void TextNominalBox(const Text &rec, int32_t box[4]) {
  if (IsUnset(rec.x, rec.y)) {
    // The minimum lies above the maximum, so merging this box into another by min and max changes
    // nothing.
    box[0] = box[1] = COORD_UNSET;
    box[2] = box[3] = -COORD_UNSET;
    return;
  }
  const int64_t h = rec.H, w = rec.W;
  if (rec.Rad != 0) {
    const int64_t reach = int64_t(rec.Rad < 0 ? -int64_t(rec.Rad) : rec.Rad) + h;
    box[0] = ClampCoord(rec.x - reach);
    box[1] = ClampCoord(rec.y - reach);
    box[2] = ClampCoord(rec.x + reach);
    box[3] = ClampCoord(rec.y + reach);
    return;
  }
  const int64_t n = int64_t(strnlen(rec.string, TEXT_MAX_CHARS));
  // With H 100, W 10, Aspect 100 and three unturned characters, cell is 75, gap 20 and length 265.
  const int64_t cell = h * 3 * rec.Aspect / 400;
  const int64_t gap = (rec.CharRot != 0 ? 4 : 2) * w;
  const int64_t length = n == 0 ? 0 : n * cell + (n - 1) * gap;
  const bool mirrored = rec.flags & TEXT_FLAG_MIRRORED;
  const int64_t x0 = mirrored ? -length : 0, x1 = mirrored ? 0 : length;
  const int64_t corners[4][2] = {{x0, 0}, {x1, 0}, {x1, h}, {x0, h}};
  int64_t b[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const auto &c : corners) {
    // RotatePoint works on 32-bit values, so corners are clamped first; the position is added in
    // 64 bits, where the sum cannot overflow.
    int32_t x = ClampCoord(c[0]), y = ClampCoord(c[1]);
    RotatePoint(x, y, rec.rotation);
    const int64_t px = int64_t(x) + rec.x, py = int64_t(y) + rec.y;
    b[0] = std::min(b[0], px);
    b[1] = std::min(b[1], py);
    b[2] = std::max(b[2], px);
    b[3] = std::max(b[3], py);
  }
  for (int i = 0; i < 4; ++i)
    box[i] = ClampCoord(b[i]);
}

void TextStrokes(Text &rec) {
  int32_t box[4];
  TextNominalBox(rec, box);
  rec.xmin = box[0], rec.ymin = box[1], rec.xmax = box[2], rec.ymax = box[3];
}

void TextStrokesInto(Text &rec, TextStrokeList &list) {
  list.count = 0;
  TextStrokes(rec);
}

} // namespace kv
