// The pen canvas's record as text and as SVG.
#include "platform/pen_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// PenCanvasText pads these names to eight columns, a width that "polyline" fills exactly; a value
// outside the enumeration gives "?".
const char *shapeName(PenShape s) {
  switch (s) {
  case PenShape::Line:
    return "line";
  case PenShape::Polyline:
    return "polyline";
  case PenShape::Polygon:
    return "polygon";
  case PenShape::Rect:
    return "rect";
  case PenShape::Ellipse:
    return "ellipse";
  case PenShape::Arc:
    return "arc";
  case PenShape::Text:
    return "text";
  }
  return "?";
}

// 0x00bbggrr as "#rrggbb".
std::string css(uint32_t c) {
  // The "#", six digits and the closing zero fill the eight bytes exactly, since the masks hold
  // each channel to two digits: 0x00112233 becomes "#332211".
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return b;
}

// Gives "1,2 3,4" for two points; the space is left out while s is empty, so no points give an
// empty string.
std::string points(const std::vector<PenPoint> &p) {
  std::string s;
  for (const PenPoint &q : p)
    s += (s.empty() ? "" : " ") + std::to_string(q.x) + "," + std::to_string(q.y);
  return s;
}

// The hatch name is the colour without its "#" and must match the pattern ids that PenCanvasSvg
// writes: brush colour 0x0000ff gives "url(#hatchff0000)".
std::string fill(const PenOp &op) {
  if (op.brush == BrushKind::Solid) return css(op.brushColor);
  if (op.brush == BrushKind::Hatch) return "url(#hatch" + css(op.brushColor).substr(1) + ")";
  return "none";
}

// A board's text as XML character data: its bytes are taken as Latin-1, so
// those of the upper half become character references; control characters,
// which no XML document may hold, are left out.
std::string xmlText(const std::string &text) {
  std::string out;
  // The unsigned type matters: as a signed char, a byte of the upper half would be negative and
  // miss the test against 0x80.
  for (unsigned char ch : text) {
    if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '&') {
      out += "&amp;";
    } else if (ch >= 0x80) {
      char ref[8];
      std::snprintf(ref, sizeof ref, "&#x%02X;", ch);
      out += ref;
    } else if (ch >= ' ' && ch != 0x7f) {
      out += char(ch);
    }
  }
  return out;
}

} // namespace

std::string PenCanvasText(const PenCanvas &canvas) {
  std::string out;
  char head[128];
  for (const PenOp &op : canvas.ops) {
    // Colours are printed as stored, blue first, so pure red reads 0000ff here but #ff0000 in the
    // SVG.
    std::snprintf(head, sizeof head, "%-8s pen %d %06x brush %d %06x rop %d  ", shapeName(op.shape),
                  op.penWidth, unsigned(op.penColor), int(op.brush), unsigned(op.brushColor),
                  int(op.rop));
    out += head + points(op.points) + (op.text.empty() ? "" : " \"" + op.text + "\"") + "\n";
  }
  return out;
}

std::string PenCanvasSvg(const PenCanvas &canvas) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(canvas.width) + "\" height=\"" + std::to_string(canvas.height) +
                    "\">\n<defs>\n";
  // The distinct hatch colours in order of first use: each becomes one pattern, because an id may
  // occur only once in a document.
  std::vector<uint32_t> hatches;
  for (const PenOp &op : canvas.ops)
    if (op.brush == BrushKind::Hatch) {
      bool seen = false;
      for (uint32_t h : hatches)
        seen = seen || h == op.brushColor;
      if (!seen) hatches.push_back(op.brushColor);
    }
  // The tile's line runs from its lower left to its upper right corner. userSpaceOnUse ties the
  // tiles to the canvas, so hatches of neighbouring shapes line up whatever their sizes.
  for (uint32_t h : hatches)
    out += "<pattern id=\"hatch" + css(h).substr(1) +
           "\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\"><path d=\"M0,8 L8,0\" "
           "stroke=\"" +
           css(h) + "\"/></pattern>\n";
  // SVG paints in document order, so the background has to come before the primitives.
  out +=
      "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"" + css(canvas.background) + "\"/>\n";
  for (const PenOp &op : canvas.ops) {
    // Width 0 means the thinnest pen, but an SVG stroke of width 0 draws nothing, so it is raised
    // to 1.
    std::string stroke = " stroke=\"" + css(op.penColor) + "\" stroke-width=\"" +
                         std::to_string(op.penWidth < 1 ? 1 : op.penWidth) +
                         "\" stroke-linecap=\"round\"";
    // The cases below index p by position and rely on the counts that the methods of PenCanvas
    // record: two points for Line, Rect, Ellipse and Text, four for Arc.
    const std::vector<PenPoint> &p = op.points;
    switch (op.shape) {
    case PenShape::Line:
      out += "<line x1=\"" + std::to_string(p[0].x) + "\" y1=\"" + std::to_string(p[0].y) +
             "\" x2=\"" + std::to_string(p[1].x) + "\" y2=\"" + std::to_string(p[1].y) + "\"" +
             stroke + "/>\n";
      break;
    case PenShape::Polyline:
      out += "<polyline points=\"" + points(p) + "\" fill=\"none\"" + stroke + "/>\n";
      break;
    case PenShape::Polygon:
      out += "<polygon points=\"" + points(p) + "\" fill=\"" + fill(op) + "\"" + stroke + "/>\n";
      break;
    case PenShape::Rect:
      // The corners may come in either order, while SVG wants the upper left one and sizes that
      // are not negative: (10,20) and (4,8) give x 4, y 8, width 6, height 12.
      out += "<rect x=\"" + std::to_string(std::min(p[0].x, p[1].x)) + "\" y=\"" +
             std::to_string(std::min(p[0].y, p[1].y)) + "\" width=\"" +
             std::to_string(std::abs(p[1].x - p[0].x)) + "\" height=\"" +
             std::to_string(std::abs(p[1].y - p[0].y)) + "\" fill=\"" + fill(op) + "\"" + stroke +
             "/>\n";
      break;
    case PenShape::Ellipse:
      // Dividing by 2.0 keeps the half pixel: edges at 0 and 5 give a centre and radius of 2.5.
      out += "<ellipse cx=\"" + std::to_string((p[0].x + p[1].x) / 2.0) + "\" cy=\"" +
             std::to_string((p[0].y + p[1].y) / 2.0) + "\" rx=\"" +
             std::to_string(std::abs(p[1].x - p[0].x) / 2.0) + "\" ry=\"" +
             std::to_string(std::abs(p[1].y - p[0].y) / 2.0) + "\" fill=\"" + fill(op) + "\"" +
             stroke + "/>\n";
      break;
    case PenShape::Text: {
      std::string escaped = xmlText(op.text);
      // The box's height serves as the font size, and textLength stretches the text to its width
      // with both end columns counted: x from 10 to 19 is 10 pixels.
      int height = std::abs(p[0].y - p[1].y);
      out += "<text x=\"" + std::to_string(p[0].x) + "\" y=\"" + std::to_string(p[0].y) +
             "\" font-family=\"monospace\" font-size=\"" + std::to_string(height < 1 ? 1 : height) +
             "\" textLength=\"" + std::to_string(std::abs(p[1].x - p[0].x) + 1) + "\" fill=\"" +
             css(op.penColor) + "\">" + escaped + "</text>\n";
      break;
    }
    case PenShape::Arc: {
      // The device draws arcs counter-clockwise on the screen, from the
      // start point's ray to the end point's ray.
      double cx = (p[0].x + p[1].x) / 2.0, cy = (p[0].y + p[1].y) / 2.0;
      double rx = std::abs(p[1].x - p[0].x) / 2.0, ry = std::abs(p[1].y - p[0].y) / 2.0;
      // Only the directions of the start and end points count, not their distance from the centre.
      // As y grows downward, these angles increase clockwise on the screen.
      double a0 = std::atan2(p[2].y - cy, p[2].x - cx), a1 = std::atan2(p[3].y - cy, p[3].x - cx);
      double sx = cx + rx * std::cos(a0), sy = cy + ry * std::sin(a0);
      double ex = cx + rx * std::cos(a1), ey = cy + ry * std::sin(a1);
      // Counter-clockwise on the screen means falling angles, hence start minus end. From 0 to a
      // quarter of pi times two the difference is -pi/2, and one added turn makes it 3pi/2, which
      // sets the large-arc flag below.
      double sweep = a0 - a1;
      while (sweep < 0)
        sweep += 2 * M_PI;
      char d[256];
      // The fixed 0 before the end point is SVG's sweep flag: it selects the arc of falling
      // angles, in step with the sweep computed above.
      std::snprintf(d, sizeof d, "M%.1f,%.1f A%.1f,%.1f 0 %d 0 %.1f,%.1f", sx, sy, rx, ry,
                    sweep > M_PI ? 1 : 0, ex, ey);
      out += std::string("<path d=\"") + d + "\" fill=\"none\"" + stroke + "/>\n";
      break;
    }
    }
  }
  return out + "</svg>\n";
}

} // namespace platform
