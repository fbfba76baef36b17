// The canvas: what stands in for a window's drawing context. It records
// every primitive drawn on it, in order, so that tests read what a person
// would have seen; text metrics are those of a fixed cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct TextMetrics {
  int height;           // of one line of text
  int externalLeading;  // the gap above a line
  int averageCharWidth; // every character is this wide
};

// The fixed cell of every canvas.
inline constexpr TextMetrics kCellMetrics{
    .height = 16, .externalLeading = 2, .averageCharWidth = 8};

inline constexpr uint32_t kWhite = 0xFFFFFF;

enum class Primitive { Text, FillRect };

struct DrawOp {
  Primitive kind;
  int x, y;          // top left
  int width, height; // of the rectangle; of the text's cell box
  uint32_t color;    // of a fill
  std::string text;  // of a text
};

struct Canvas {
  std::vector<DrawOp> ops;

  TextMetrics Metrics() const { return kCellMetrics; }
  int TextWidth(std::string_view text) const {
    return int(text.size()) * kCellMetrics.averageCharWidth;
  }
  // The op's text is kept in storage, whose allocation a caller that draws
  // many texts may hand back in rather than have a new one made each time.
  void Text(int x, int y, std::string_view text, std::string storage = {}) {
    storage.assign(text);
    ops.push_back(
        {Primitive::Text, x, y, TextWidth(text), kCellMetrics.height, 0, std::move(storage)});
  }
  void FillRect(int x, int y, int width, int height, uint32_t color) {
    ops.push_back({Primitive::FillRect, x, y, width, height, color, {}});
  }
};

} // namespace platform
