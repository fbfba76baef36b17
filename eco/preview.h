// The footprint preview: the component of the preview database drawn on a
// recording canvas of the preview box's size, and written as SVG.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pen_canvas.h"

namespace eco {

// The preview box in pixels.
inline constexpr int kPreviewWidth = 310, kPreviewHeight = 310;

// Draws component comp of the current board (the preview database) on
// canvas: the extent becomes the header's extent, the view is centred on
// it with a margin, the header keeps the view and the area shown.
void PreviewDraw(int16_t comp, platform::PenCanvas &canvas);
// PreviewDraw, then the SVG file of the drawing in the temporary folder;
// its path, or empty when it could not be written.
std::string PreviewFootprint(int16_t comp, const std::string &name);
// The canvas of the last preview.
const platform::PenCanvas &PreviewCanvas();

} // namespace eco
