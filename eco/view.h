// The board view of the footprint preview: the mapping from board
// coordinates to pixels of the preview box, the colour cells that the
// board's colour records fill and the palette that realises them, the
// cached pen and brush with the raster operations of the two drawing
// modes, and the cursor types.
//
// One view is current at a time. Its colour tables hold one cell per layer
// 0..30 for pads, for each obstacle type 0..20 and for each text type 0..8;
// a cell is shown or hidden and carries a palette colour (0x01000000 plus
// the palette entry). Pens and brushes are created only when style, width,
// colour or fill change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pen_canvas.h"

namespace eco {

inline constexpr int kViewLayers = 31, kObsTypes = 21, kTextTypes = 9;
inline constexpr int kPaletteMax = 200;
inline constexpr uint32_t kPaletteColor = 0x01000000;
inline constexpr uint32_t kHiddenValue = 0xf0000000;

struct ColorCell {
  uint8_t shown = 0;
  uint32_t color = 0;
};

struct View {
  uint32_t layerShown[kViewLayers] = {};
  std::vector<uint8_t> padLayers; // per padstack (index 0 unused)
  int16_t padLayerCount = -1;     // the padstack count the table was made for
  platform::PenCanvas *dc = nullptr;
  int32_t originX = 0, originY = 0, scaleX = 1, scaleY = 1;
  int16_t clientHeight = 0;
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool paletteBuilt = false, pinNames = false;
  ColorCell background, datum;
  ColorCell pad[kViewLayers];
  ColorCell obs[kObsTypes][kViewLayers];
  ColorCell text[kTextTypes][kViewLayers];
};

View &CurrentView();
// Makes view current; the one current before is given back.
View *ViewMakeCurrent(View *view);

// Drawing modes: 1 normal, 0 exclusive (pin names).
inline constexpr int kDrawNormal = 1, kDrawExclusive = 0;

int SetCursorType(int type);
void ViewReleaseGdi();
void ViewInitColors();
void ViewBuildPalette();
// The palette colour of a colour value (its low 24 bits).
uint32_t ViewColorIndex(uint32_t value);
// The 0x00bbggrr colour of a palette colour or a plain colour value.
uint32_t ViewRgb(uint32_t color);
void ViewSetCell(ColorCell &cell, uint32_t value);
// layer 255 sets every layer up to the board's layer count.
void ViewSetLayerCells(ColorCell *table, int layer, uint32_t value);
uint32_t ViewBaseColor(int n);
void ViewSetRop(int mode);
void ViewSetPen(int style, int width, uint32_t color, int mode);
void ViewSetPenBrush(int style, int width, uint32_t color, bool filled, int mode);
void ViewSetHatchBrush(int style, int width, uint32_t color, int mode);
// The number of pens and brushes created since the view was set up.
int ViewObjectsCreated();
// The palette entries in use.
int ViewPaletteCount();

// Board coordinates to pixels of the preview box.
int ViewPixelX(int32_t x);
int ViewPixelY(int32_t y);
// Sets origin, scale and visible area so that the box of clientW by
// clientH pixels shows the area of width by height about (cx, cy).
void ViewSetArea(int32_t cx, int32_t cy, int32_t width, int32_t height, int clientW, int clientH);

} // namespace eco
