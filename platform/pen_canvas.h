// The pen canvas: what stands in for a device context that draws with pens
// and brushes (the footprint preview). Every primitive is recorded in
// order with the pen, brush and raster operation it was drawn with, in
// pixels (y grows downward); tests read the record, and the record can be
// written as an SVG picture for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PenShape { Line, Polyline, Polygon, Rect, Ellipse, Arc, Text };
// Raster operations: the copy pen, and the two exclusive ones.
enum class Rop { Copy, Xor, NotXor };
// Brushes: none (hollow), solid, forward-diagonal hatch.
enum class BrushKind { None = 0, Solid = 1, Hatch = 3 };

struct PenPoint {
  int x, y;
};

struct PenOp {
  PenShape shape;
  int penWidth;      // pixels; 0 is the thinnest
  uint32_t penColor; // 0x00bbggrr
  BrushKind brush;
  uint32_t brushColor;
  Rop rop;
  // Line: from, to. Polyline, Polygon: the points. Rect, Ellipse: the two
  // corners of the bounding rectangle. Arc: the rectangle, then the start
  // and end points. Text: its lower left corner and upper right corner.
  std::vector<PenPoint> points;
  std::string text; // of a Text
};

struct PenCanvas {
  int width = 0, height = 0; // the client area
  uint32_t background = 0;   // what erasing paints
  std::vector<PenOp> ops;
  // The drawing state that the next primitive takes.
  int penWidth = 0;
  uint32_t penColor = 0;
  BrushKind brush = BrushKind::None;
  uint32_t brushColor = 0;
  Rop rop = Rop::Copy;
  PenPoint at{0, 0}; // the current position of MoveTo and LineTo

  void MoveTo(int x, int y) { at = {x, y}; }
  void LineTo(int x, int y) {
    add(PenShape::Line, {at, {x, y}});
    at = {x, y};
  }
  void Polyline(const std::vector<PenPoint> &p) { add(PenShape::Polyline, p); }
  void Polygon(const std::vector<PenPoint> &p) { add(PenShape::Polygon, p); }
  void Rectangle(int x1, int y1, int x2, int y2) { add(PenShape::Rect, {{x1, y1}, {x2, y2}}); }
  void Ellipse(int x1, int y1, int x2, int y2) { add(PenShape::Ellipse, {{x1, y1}, {x2, y2}}); }
  void Arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey) {
    add(PenShape::Arc, {{x1, y1}, {x2, y2}, {sx, sy}, {ex, ey}});
  }
  // A text in the pen's colour filling the box from (x1, y1), its lower
  // left corner, to (x2, y2).
  void Text(int x1, int y1, int x2, int y2, std::string text) {
    add(PenShape::Text, {{x1, y1}, {x2, y2}});
    ops.back().text = std::move(text);
  }

private:
  void add(PenShape shape, std::vector<PenPoint> points) {
    ops.push_back({shape, penWidth, penColor, brush, brushColor, rop, std::move(points), {}});
  }
};

// The record as text, one primitive a line: shape, pen, brush, points.
std::string PenCanvasText(const PenCanvas &canvas);
// The record as an SVG document of the canvas's size.
std::string PenCanvasSvg(const PenCanvas &canvas);

} // namespace platform
