// Text strokes and the box of a text.
//
// A text is drawn with a stroke font, but no font is part of this system:
// every text yields no strokes, and its box is the nominal box of its
// position, size, rotation and flags (TextNominalBox). The text store sets
// every stored text's box by this one rule, and the translators' writers
// may rely on it.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace kv {

constexpr uint8_t TEXT_FREE = 0, TEXT_REFDES = 1, TEXT_SYMNAME = 2, TEXT_PACKAGE = 3, TEXT_PIN = 4,
                  TEXT_COMPDETAIL = 5, TEXT_SYMDETAIL = 6, TEXT_COMPVALUE = 7, TEXT_OTHER = 8;
constexpr uint8_t TEXT_FLAG_MIRRORED = 0x1, TEXT_FLAG_DRILLCHART = 0x40;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The nominal box of a text, as (xmin, ymin, xmax, ymax):
// - Straight text (radius 0): its n characters are cells of width
//   c = 3/4 H x Aspect / 100 (integer division) and height H, a gap of 2 W
//   between two cells (4 W when the characters are turned), so the line is
//   L = n c + (n - 1) gap long. The rectangle (0, 0)-(L, H) is mirrored to
//   (-L, 0)-(0, H) for a Mirrored text, turned about the origin by the
//   rotation (RotatePoint: table sine, quarter turns exact) and moved to
//   the position; the box holds its four corners.
// - Circular text (radius r): the square of the position plus and minus
//   r + H.
// - A text at an unset position has the empty box.
// Coordinates are clamped into the stored range.
void TextNominalBox(const Text &rec, int32_t box[4]);

// The segments of a text's strokes in board coordinates: 16 bytes each.
struct TextStroke {
  int32_t x1, y1, x2, y2;
};
struct TextStrokeList {
  int16_t count;
  int16_t reserved;
  TextStroke stroke[2002];
};

// Fills list with the text's strokes (none, without a font) and sets the
// text's box.
void TextStrokesInto(Text &rec, TextStrokeList &list);
// Sets the text's box.
void TextStrokes(Text &rec);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
