// The view's colours, palette, pens, brushes, cursors and area.
#include "eco/view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "boarddb/core/db.h"
#include "boarddb/services/error.h"
#include "boarddb/services/heap.h"
#include "boarddb/stores/color.h"

namespace eco {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

struct ViewState {
  View own;
  View *current = &own;
  int colorHeap = 0;
  std::vector<Rgb> palette;
  uint32_t base[10] = {};
  // The created pen and brush; width -1 when only stock objects are in.
  int penStyle = 0, penWidth = -1;
  uint32_t penColor = 0;
  int brushKind = 0;
  uint32_t brushColor = 0;
  bool brushFilled = false;
  bool darkBackground = true;
  platform::Rop exclusive = platform::Rop::Xor;
  int created = 0;
  int cursor = 0;
};
ViewState s;

constexpr uint32_t kBaseValues[10] = {0x000000, 0xff0000, 0x0000ff, 0x00ff00, 0x40ffff,
                                      0xffff00, 0xff00ff, 0x7f7f7f, 0xc0c0c0, 0xffffff};

int16_t layerCount() {
  Db hdr;
  DbGet(&hdr);
  return hdr.layerCount < kViewLayers ? hdr.layerCount : kViewLayers - 1;
}

void setTable(ColorCell *table, int layer, uint32_t value) {
  ViewSetLayerCells(table, layer, value);
}

void allLayersHidden() {
  View &v = *s.current;
  for (int l = 0; l < kViewLayers; ++l) {
    v.pad[l] = {0, 0};
    for (auto &t : v.obs)
      t[l] = {0, 0};
    for (auto &t : v.text)
      t[l] = {0, 0};
  }
}

void applyRecord(const Color &c) {
  View &v = *s.current;
  switch (c.cls) {
  case 0:
    ViewSetCell(v.background, c.Value);
    s.darkBackground = c.Value == 0;
    break;
  case 1:
    setTable(v.pad, c.L, c.Value);
    for (auto &t : v.obs)
      setTable(t, c.L, c.Value);
    for (auto &t : v.text)
      setTable(t, c.L, c.Value);
    break;
  case 3:
    setTable(v.pad, c.L, c.Value);
    break;
  case 5:
    if (c.subKind > 20) ComErrInt(31685, c.subKind);
    if (c.subKind == 20)
      for (auto &t : v.obs)
        setTable(t, c.L, c.Value);
    else
      setTable(v.obs[c.subKind], c.L, c.Value);
    break;
  case 6:
    if (c.subKind > 8) ComErrInt(31684, c.subKind);
    if (c.subKind == 8) {
      setTable(v.obs[5], c.L, c.Value);
      for (auto &t : v.text)
        setTable(t, c.L, c.Value);
    } else {
      setTable(v.text[c.subKind], c.L, c.Value);
      if (c.subKind == 4) v.pinNames = true;
    }
    break;
  case 10:
    ViewSetCell(v.datum, c.Value);
    break;
  case 2:
  case 4:
  case 7:
  case 8:
  case 9:
  case 11:
    break;
  default:
    ComErrInt(31633, c.cls);
  }
}

platform::Rop ropOf(int mode) {
  if (mode > 5) ComErrInt(35010, int16_t(mode));
  return mode == 0 ? s.exclusive : platform::Rop::Copy;
}

void selectPen(int style, int width, uint32_t color) {
  if (style == s.penStyle && width == s.penWidth && color == s.penColor) return;
  s.penStyle = style;
  s.penWidth = width;
  s.penColor = color;
  ++s.created;
  if (platform::PenCanvas *dc = s.current->dc) {
    dc->penWidth = width;
    dc->penColor = ViewRgb(color);
  }
}

void selectBrush(int kind, uint32_t color) {
  bool filled = kind != 0;
  if (s.brushKind == kind && s.brushColor == color && s.brushFilled == filled) return;
  if (filled) ++s.created;
  s.brushKind = kind;
  s.brushColor = color;
  s.brushFilled = filled;
  if (platform::PenCanvas *dc = s.current->dc) {
    dc->brush = platform::BrushKind(kind);
    dc->brushColor = ViewRgb(color);
  }
}

// An area about a footprint near the edge of the board's coordinates
// reaches past them: its sides are held at the edge (truncated toward zero).
int32_t inCoordinates(double v) {
  return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

View &CurrentView() { return *s.current; }
View *ViewMakeCurrent(View *view) {
  View *before = s.current;
  s.current = view ? view : &s.own;
  return before;
}

int SetCursorType(int type) {
  if (type < 0 || type > 8) ComErrInt(31833, int16_t(type));
  int before = s.cursor;
  s.cursor = type;
  return before;
}

void ViewReleaseGdi() {
  s.penWidth = -1;
  s.penStyle = 0;
  s.penColor = 0;
  s.brushKind = 0;
  s.brushColor = 0;
  s.brushFilled = false;
  s.palette.clear();
  if (s.colorHeap) HeapDeassign(s.colorHeap);
  s.colorHeap = 0;
}

void ViewInitColors() {
  ViewReleaseGdi();
  View &v = *s.current;
  s.colorHeap = HeapAssignAny(35002);
  s.palette = {{0, 0, 0}, {255, 255, 255}};
  Db hdr;
  DbGet(&hdr);
  v.padLayers.assign(size_t(hdr.thruCount) + 1, 0);
  v.padLayerCount = hdr.thruCount;
  for (int l = 0; l < kViewLayers; ++l)
    v.layerShown[l] = l <= hdr.layerCount ? 1 : 0;
  v.paletteBuilt = false;
  for (int i = 0; i < 10; ++i)
    s.base[i] = ViewColorIndex(kBaseValues[i]);
  s.created = 0;
  selectPen(0, 0, 0);
  selectBrush(0, 0);
  s.created = 0;
  ViewSetRop(kDrawNormal);
}

void ViewBuildPalette() {
  View &v = *s.current;
  if (!s.colorHeap) ViewInitColors();
  kv::DbColorSort();
  Db hdr;
  DbGet(&hdr);
  ViewSetCell(v.background, 0);
  ViewSetCell(v.datum, 0xffffff);
  allLayersHidden();
  v.pinNames = false;
  s.darkBackground = true;
  for (int16_t i = 1; i <= hdr.colorCount; ++i) {
    Color c;
    DbColorGet(i, &c);
    applyRecord(c);
  }
  for (auto &cell : v.obs[6])
    cell.shown = 0;
  s.exclusive = s.darkBackground ? platform::Rop::Xor : platform::Rop::NotXor;
  v.paletteBuilt = true;
  if (v.dc) v.dc->background = ViewRgb(v.background.color);
}

uint32_t ViewColorIndex(uint32_t value) {
  Rgb c{uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), uint8_t((value >> 16) & 0xFF)};
  for (size_t i = 0; i < s.palette.size(); ++i)
    if (s.palette[i].r == c.r && s.palette[i].g == c.g && s.palette[i].b == c.b)
      return kPaletteColor + uint32_t(i);
  if (s.palette.size() < kPaletteMax) {
    s.palette.push_back(c);
    return kPaletteColor + uint32_t(s.palette.size() - 1);
  }
  int best = 2550;
  size_t at = 0;
  for (size_t i = 0; i < s.palette.size(); ++i) {
    int d = std::abs(s.palette[i].r - c.r) + std::abs(s.palette[i].g - c.g) +
            std::abs(s.palette[i].b - c.b);
    if (d < best) {
      best = d;
      at = i;
    }
  }
  return kPaletteColor + uint32_t(at);
}

uint32_t ViewRgb(uint32_t color) {
  if ((color & 0xFF000000) == kPaletteColor) {
    size_t i = color & 0xFFFF;
    if (i < s.palette.size())
      return s.palette[i].r | (uint32_t(s.palette[i].g) << 8) | (uint32_t(s.palette[i].b) << 16);
    return 0;
  }
  return color & 0xFFFFFF;
}

void ViewSetCell(ColorCell &cell, uint32_t value) {
  cell.color = ViewColorIndex(value & 0xFFFFFF);
  cell.shown = (value >> 28) == 0 ? 1 : 0;
}

void ViewSetLayerCells(ColorCell *table, int layer, uint32_t value) {
  View &v = *s.current;
  auto one = [&](int l) {
    ViewSetCell(table[l], value);
    if (!v.layerShown[l]) table[l].shown = 0;
  };
  if (layer == 255) {
    for (int l = 0; l <= layerCount(); ++l)
      one(l);
  } else if (layer < kViewLayers) {
    one(layer);
  }
}

uint32_t ViewBaseColor(int n) { return s.base[n]; }

void ViewSetRop(int mode) {
  platform::Rop rop = ropOf(mode);
  if (s.current->dc) s.current->dc->rop = rop;
}

void ViewSetPen(int style, int width, uint32_t color, int mode) {
  ViewSetRop(mode);
  if (mode == kDrawExclusive && (ViewRgb(color) & 0xFFFFFF) == 0) color = ViewBaseColor(9);
  selectPen(style, width, color);
}

void ViewSetPenBrush(int style, int width, uint32_t color, bool filled, int mode) {
  ViewSetRop(mode);
  selectPen(style, width, color);
  selectBrush(filled ? 1 : 0, filled ? color : 0);
}

void ViewSetHatchBrush(int style, int width, uint32_t color, int mode) {
  ViewSetRop(mode);
  selectPen(style, width, color);
  selectBrush(3, color);
}

int ViewObjectsCreated() { return s.created; }
int ViewPaletteCount() { return int(s.palette.size()); }

int ViewPixelX(int32_t x) {
  const View &v = *s.current;
  return int((int64_t(x) - v.originX) / v.scaleX);
}
int ViewPixelY(int32_t y) {
  const View &v = *s.current;
  return int(v.clientHeight + (int64_t(v.originY) - y) / v.scaleY);
}

void ViewSetArea(int32_t cx, int32_t cy, int32_t width, int32_t height, int clientW, int clientH) {
  View &v = *s.current;
  int32_t scale = std::max(width / std::max(clientW, 1), height / std::max(clientH, 1));
  if (scale < 1) scale = 1;
  v.scaleX = v.scaleY = scale;
  v.clientHeight = int16_t(clientH);
  v.originX = inCoordinates(cx - double(scale) * clientW * 0.5);
  v.originY = inCoordinates(cy - double(scale) * clientH * 0.5);
  v.x1 = v.originX;
  v.x2 = inCoordinates(double(v.originX) + double(scale) * clientW);
  v.y1 = v.originY;
  v.y2 = inCoordinates(double(v.originY) + double(scale) * clientH);
}

} // namespace eco
