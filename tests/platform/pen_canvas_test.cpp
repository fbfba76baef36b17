// The pen canvas's SVG picture: a text of the board, whatever bytes it
// holds, leaves the document well-formed.
#include <gtest/gtest.h>

#include <string>

#include "platform/pen_canvas.h"

namespace {

// Draws one text per case on a small canvas and checks the SVG made from it, first for the text in
// its escaped form and then byte by byte for characters outside plain ASCII.
TEST(PenCanvasSvg, TextsAreWrittenAsCharactersTheDocumentCanHold) {
  struct Case {
    const char *name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"markup", "a<b>&c", "a&lt;b&gt;&amp;c"},
      {"a byte of the upper half stands for its Latin-1 character", "R\xd8", "R&#xD8;"},
      {"control characters are left out", std::string("R\x01\x1b\x7f", 4) + "1", "R1"},
      {"a NUL byte is left out", std::string("A\0B", 3), "AB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::PenCanvas canvas;
    canvas.width = canvas.height = 20;
    canvas.Text(1, 10, 15, 2, c.text);
    const std::string svg = platform::PenCanvasSvg(canvas);
    // The closing tag belongs to the search, so nothing extra may stand before or after the text.
    EXPECT_NE(svg.find(">" + c.written + "</text>"), std::string::npos) << svg;
    // Unsigned, so that a byte such as 0xD8 counts as 216 and fails the upper bound instead of
    // turning negative.
    for (unsigned char ch : svg)
      EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch < 0x7f)) << int(ch);
  }
}

} // namespace
