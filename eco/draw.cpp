// Pads, origin marks, obstacles and texts of the board view.
#include "eco/draw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "eco/hatch.h"
#include "eco/view.h"

namespace eco {
using kv::OBS_FILL_SOLID;
using kv::OBS_FLAG_ARC;
using kv::OBS_FLAG_CIRCLE;
using kv::OBS_KEEPOUT;
using kv::OBS_MATRIX;
using kv::RotatePoint;
using kv::TextStroke;
using kv::TextStrokeList;
namespace {

// The layer whose pad is drawn last, on top; ViewPadLayers compares the pads of other layers with
// it.
constexpr int kRefLayer = 1;
// Ends the lists of x and y values that a matrix obstacle keeps in its corners.
constexpr int32_t kUnset = 2147483647;

platform::PenCanvas &dc() {
  View &v = CurrentView();
  if (!v.dc) ComErrInt(33698, 592);
  return *v.dc;
}

int pixels(int32_t length) {
  const View &v = CurrentView();
  return length < 0 ? 0 : int(length / v.scaleX);
}

struct PixRect {
  int l, t, r, b;
};

// Takes the lower-left and upper-right corners in board units. Board y grows upwards and pixel y
// downwards, so y2 becomes the top edge.
PixRect rectOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {ViewPixelX(x1), ViewPixelY(y2), ViewPixelX(x2), ViewPixelY(y1)};
}

// The round-ended stroke of an oblong pad turned by angle.
void oblongStroke(int32_t x, int32_t y, const int32_t e[4], int angle, int &width,
                  platform::PenPoint &p, platform::PenPoint &q) {
  // The extents run left, bottom, right, top from the pad's origin. The stroke's ends lie half the
  // narrow side inside the box, so that the round caps reach its edges: {30, 10, 30, 10} is 60 by
  // 20, the ends stand at -20 and 20, and a pen of 20 covers -30 to 30.
  int32_t w = e[0] + e[2], h = e[1] + e[3];
  int32_t ox = (e[2] - e[0]) / 2, oy = (e[3] - e[1]) / 2;
  int32_t ax = ox, ay = oy, bx = ox, by = oy;
  if (h < w) {
    ax -= (w - h) / 2;
    bx += (w - h) / 2;
    width = pixels(h);
  } else {
    ay -= (h - w) / 2;
    by += (h - w) / 2;
    width = pixels(w);
  }
  RotatePoint(ax, ay, int16_t(angle));
  RotatePoint(bx, by, int16_t(angle));
  p = {ViewPixelX(x + ax), ViewPixelY(y + ay)};
  q = {ViewPixelX(x + bx), ViewPixelY(y + by)};
}

std::vector<platform::PenPoint> rectCorners(int32_t x, int32_t y, const int32_t e[4], int angle) {
  const int32_t cx[5] = {-e[0], e[2], e[2], -e[0], -e[0]};
  const int32_t cy[5] = {-e[1], -e[1], e[3], e[3], -e[1]};
  std::vector<platform::PenPoint> out;
  for (int i = 0; i < 5; ++i) {
    int32_t px = cx[i], py = cy[i];
    RotatePoint(px, py, int16_t(angle));
    out.push_back({ViewPixelX(x + px), ViewPixelY(y + py)});
  }
  return out;
}

// Draws a ring broken by four openings. It lies round the extents on the DRL layer if the board
// has that layer, else round the pad itself.
void thermal(int16_t thru, const PadShape &pad, int32_t x, int32_t y, uint32_t color) {
  Db hdr;
  DbGet(&hdr);
  Thru t;
  ThruGet(thru, &t);
  int16_t drl = LevFind("DRL");
  const int32_t *e = pad.extent;
  PadShape drill;
  if (drl > 0) {
    kv::ThruGetLevRaw(thru, drl, &drill);
    e = drill.extent;
  }
  const int32_t *set = (t.flags & THRU_FLAG_LGTHERMAL) ? hdr.clearance + 3 : hdr.clearance;
  int32_t gap = set[0], ring = set[1], spoke = set[2];
  // The pen follows the middle of the ring. Gap 10 and ring 4 give 12, so the stroke covers 10 to
  // 14 beyond the extents.
  int32_t grow = gap + ring / 2;
  PixRect r = rectOf(x - e[0] - grow, y - e[1] - grow, x + e[2] + grow, y + e[3] + grow);
  int w;
  if (drl > 0) {
    w = pixels(ring);
  } else {
    w = pixels((e[0] + e[2] + 2 * grow) / 4);
    spoke = (e[0] + e[2] + 2 * grow) / 4;
  }
  ViewSetPenBrush(0, w, color, false, kDrawNormal);
  // The arcs run right, top, left and bottom, and the openings fall on the diagonals. With q 20
  // and tt 4 the right arc starts at (24, 16) from the centre and the bottom arc ends at (16, 24);
  // a larger tt moves the two apart.
  int cx = (r.l + r.r) / 2, cy = (r.t + r.b) / 2, q = (r.r - r.l) / 4;
  int tt = pixels(spoke) / 4 + w / 4;
  platform::PenCanvas &c = dc();
  c.Arc(r.l, r.t, r.r, r.b, cx + q + tt, cy + q - tt, cx + q + tt, cy - q + tt);
  c.Arc(r.l, r.t, r.r, r.b, cx + q - tt, cy - q - tt, cx - q + tt, cy - q - tt);
  c.Arc(r.l, r.t, r.r, r.b, cx - q - tt, cy - q + tt, cx - q - tt, cy + q - tt);
  c.Arc(r.l, r.t, r.r, r.b, cx - q + tt, cy + q + tt, cx + q - tt, cy + q + tt);
}

void padName(const SymPad &pad, const int32_t e[4]) {
  const View &v = CurrentView();
  int32_t w = e[0] + e[2], h = e[1] + e[3];
  if (w < (v.x2 - v.x1) / 50 && h < (v.y2 - v.y1) / 50) return;
  auto t = std::make_unique<Text>();
  DbDefault(KIND_TEXT, t.get(), 0);
  t->W = 1;
  t->type = 4;
  t->layer = kRefLayer;
  std::snprintf(t->string, sizeof t->string, "%s", NameStr(pad.name));
  int32_t n = int32_t(std::string(t->string).size());
  // A character counts as half its height wide, so n * H / 4 is half the text's length. A square
  // pad of 80 with a two-letter name gets H 40, and the text starts 20 left of the centre and 20
  // below it.
  if (w == h) {
    t->H = h / 2;
    t->x = pad.x - n * t->H / 4;
    t->y = pad.y - h / 4;
  } else if (w > h) {
    t->H = 2 * h / 3;
    t->x = pad.x - n * t->H / 4;
    t->y = pad.y - t->H / 2;
  } else {
    // A full circle is 21600, so -5400 is a quarter turn clockwise: the name of a tall pad starts
    // above the centre and runs down.
    t->H = 2 * w / 3;
    t->rotation = -5400;
    t->CharRot = 5400;
    t->x = pad.x - t->H / 2;
    t->y = pad.y + n * t->H / 4;
  }
  ViewDrawText(*t, kDrawExclusive);
}

void outline(const Obs &o) {
  platform::PenCanvas &c = dc();
  std::vector<platform::PenPoint> pts;
  for (int k = 0; k < o.corners; ++k)
    pts.push_back({ViewPixelX(o.corner[k].x), ViewPixelY(o.corner[k].y)});
  if (o.flags & OBS_FLAG_CIRCLE) {
    if (o.corners < 2) return;
    // Corner 1 is the centre and corner 0 a point on the circle.
    int32_t r = DistPointPoint(o.corner[0].x, o.corner[0].y, o.corner[1].x, o.corner[1].y);
    PixRect b = rectOf(o.corner[1].x - r, o.corner[1].y - r, o.corner[1].x + r, o.corner[1].y + r);
    c.Ellipse(b.l, b.t, b.r, b.b);
    return;
  }
  if (o.flags & OBS_FLAG_ARC) {
    // The arcs as their chords: a stroke per pixel step of the outline.
    auto chords = std::make_unique<Obs>();
    // ObsArcsToSegs changes its argument, so it works on a copy; whether the outline is closed is
    // still asked of o.
    kv::ObsCopy(*chords, o);
    kv::ObsArcsToSegs(*chords);
    pts.clear();
    for (int k = 0; k < chords->corners; ++k)
      pts.push_back({ViewPixelX(chords->corner[k].x), ViewPixelY(chords->corner[k].y)});
    if (o.corners > 2 && kv::ObsIsClosed(o))
      c.Polygon(pts);
    else
      c.Polyline(pts);
    return;
  }
  if (o.type == OBS_MATRIX && o.corners >= 2) {
    // The x values and the y values are separate lists, each ended by kUnset or by the corner
    // count. With x 0, 10, 20 and y 0, 5, nx is 3 and ny is 2: two horizontal lines and three
    // vertical ones. If either list is empty, nothing is drawn.
    int nx = 0, ny = 0;
    while (nx < o.corners && o.corner[nx].x != kUnset)
      ++nx;
    while (ny < o.corners && o.corner[ny].y != kUnset)
      ++ny;
    for (int k = 0; k < ny && nx > 0; ++k) {
      c.MoveTo(pts[0].x, ViewPixelY(o.corner[k].y));
      c.LineTo(ViewPixelX(o.corner[nx - 1].x), ViewPixelY(o.corner[k].y));
    }
    for (int k = 0; k < nx && ny > 0; ++k) {
      c.MoveTo(ViewPixelX(o.corner[k].x), pts[0].y);
      c.LineTo(ViewPixelX(o.corner[k].x), ViewPixelY(o.corner[ny - 1].y));
    }
    return;
  }
  // An open outline of type 18 gets no stroke here, which is why ViewDrawObstacleShape passes one
  // with two corners as type 0.
  if (o.corners > 2 && kv::ObsIsClosed(o))
    c.Polygon(pts);
  else if (o.type != 18)
    c.Polyline(pts);
}

// The label of a component keep-in or keep-out: its height when it has
// one, drawn as a free text inside its box.
void keepLabel(const Obs &box, bool keepin, int32_t width, int mode) {
  // The box limits must be filled in before the call; ViewDrawObstacle runs ObsBox for that.
  // InchFactor is the inches in one unit: at 0.001, 0.2 inch is 200 units.
  Db hdr;
  DbGet(&hdr);
  auto inch = [&hdr](double inches) { return int32_t(inches / hdr.InchFactor); };
  int32_t centreX = (box.xmin + box.xmax) / 2, centreY = (box.ymin + box.ymax) / 2;
  // A sixteenth of the box's width, but at most 0.2 inch: a box 1600 units wide gives 100.
  int32_t h = std::min((centreX - box.xmin) / 8, inch(0.2));
  auto t = std::make_unique<Text>();
  DbDefault(KIND_TEXT, t.get(), 0);
  t->W = 1;
  t->H = h;
  t->layer = box.layer;
  t->type = 0;
  t->x = std::max(centreX - 4 * h, box.xmin + inch(0.1));
  t->y = centreY - h / 2;
  // The width passed in is the obstacle's height; up to 0.049 inch the label names no height.
  if (width > inch(0.049))
    std::snprintf(t->string, sizeof t->string, keepin ? "%s Height keepin" : "%s Height keepout",
                  kv::DistToUnits(width));
  else
    std::snprintf(t->string, sizeof t->string, "%s", keepin ? "Comp keepin" : "Comp keepout");
  ViewDrawText(*t, mode);
}

} // namespace

void ViewRefreshColors() {
  Db hdr;
  DbGet(&hdr);
  View &v = CurrentView();
  if (hdr.thruCount != v.padLayerCount) ViewInitColors();
  if (!v.paletteBuilt) ViewBuildPalette();
  ViewPadLayers();
}

// Finds for each thru the shown layer whose pad would still be seen beneath the one on kRefLayer;
// 0 means none. ViewDrawComp draws that layer first. If the header counts no layers, the old table
// stays.
void ViewPadLayers() {
  Db hdr;
  DbGet(&hdr);
  View &v = CurrentView();
  if (hdr.layerCount == 0) return;
  v.padLayers.assign(size_t(hdr.thruCount) + 1, 0);
  for (int16_t t = 1; t <= hdr.thruCount; ++t) {
    PadShape best, pad;
    kv::ThruGetLevRaw(t, kRefLayer, &best);
    uint8_t entry = 0;
    for (int k = 1; k <= hdr.layerCount && k < kViewLayers; ++k) {
      if (k == kRefLayer || !v.pad[k].shown) continue;
      kv::ThruGetLevRaw(t, int16_t(k), &pad);
      if (pad.shape == PAD_UNDEF) continue;
      bool take = best.shape == PAD_UNDEF;
      bool beyond = false, inside = true;
      for (int i = 0; i < 4; ++i) {
        beyond = beyond || pad.extent[i] > best.extent[i];
        inside = inside && pad.extent[i] < best.extent[i];
      }
      // A pad is taken if it sticks out on some side, or if its shape differs and it is not
      // smaller on all four. Against a round pad with extents of 30, a square of 30 is taken for
      // its corners and a square of 20 is not. Later layers are compared with the pad taken last.
      if (!take) take = beyond || !(pad.shape == best.shape || inside);
      if (take) {
        entry = uint8_t(k);
        best = pad;
      }
    }
    v.padLayers[size_t(t)] = entry;
  }
}

void ViewDrawOrigin(int32_t x, int32_t y, int mode, int style) {
  View &v = CurrentView();
  if (!v.datum.shown) return;
  ViewRefreshColors();
  ViewSetPenBrush(0, 0, v.datum.color, false, mode);
  platform::PenCanvas &c = dc();
  platform::Rop before = c.rop;
  // Under Xor, drawing the same mark again at the same place removes it. The canvas gets its
  // former rop back at the end, so later drawing is not affected.
  c.rop = platform::Rop::Xor;
  int s = style == 2 ? 6 : 8;
  int px = ViewPixelX(x), py = ViewPixelY(y);
  c.Ellipse(px - s, py - s, px + s, py + s);
  int half = style == 2 ? s : 2 * s;
  if (style == 1) {
    c.MoveTo(px - 2 * s, py - 2 * s);
    c.LineTo(px + 2 * s, py + 2 * s);
    c.MoveTo(px + 2 * s, py - 2 * s);
    c.LineTo(px - 2 * s, py + 2 * s);
  } else {
    c.MoveTo(px - half, py);
    c.LineTo(px + half, py);
    c.MoveTo(px, py - half);
    c.LineTo(px, py + half);
  }
  c.rop = before;
}

void ViewDrawPad(int16_t comp, int16_t pin, const SymPad &pad, int16_t rotation, int layer,
                 int mode) {
  View &v = CurrentView();
  if (!v.layerShown[layer] || !v.pad[layer].shown) return;
  uint32_t color = v.pad[layer].color;
  PadShape shape;
  kv::ThruGetLevRaw(pad.thru, int16_t(layer), &shape);
  int angle = ((shape.rotation + rotation) % 21600 + 21600) % 21600;
  int q = angle / 5400;
  bool aligned = angle % 5400 == 0;
  int32_t e[4];
  // A quarter turn moves each extent on by one side: {1, 2, 3, 4} with q 1 gives {4, 1, 2, 3}, the
  // former top now being the left. At other angles only the whole quarters are applied here, so
  // the skewed shapes below start from shape.extent and the full angle.
  for (int i = 0; i < 4; ++i)
    e[i] = shape.extent[((i - q) % 4 + 4) % 4];
  PixRect r = rectOf(pad.x - e[0], pad.y - e[1], pad.x + e[2], pad.y + e[3]);
  platform::PenCanvas &c = dc();
  if (shape.shape > PAD_ANNULAR) ComErrInt(33632, shape.shape);
  auto stroke = [&]() {
    int width;
    platform::PenPoint p, qq;
    if (aligned) {
      int pw = r.r - r.l, ph = r.b - r.t;
      width = std::min(pw, ph);
      int mx = (r.l + r.r) / 2, my = (r.t + r.b) / 2;
      if (pw >= ph) {
        p = {r.l + width / 2, my};
        qq = {r.r - width / 2, my};
      } else {
        p = {mx, r.t + width / 2};
        qq = {mx, r.b - width / 2};
      }
    } else {
      oblongStroke(pad.x, pad.y, shape.extent, angle, width, p, qq);
    }
    ViewSetPenBrush(0, width, color, false, mode);
    c.MoveTo(p.x, p.y);
    c.LineTo(qq.x, qq.y);
  };
  switch (shape.shape) {
  case PAD_UNDEF:
    break;
  case PAD_ROUND:
    ViewSetPenBrush(0, 0, color, true, mode);
    c.Ellipse(r.l, r.t, r.r, r.b);
    break;
  case PAD_SQUARE:
  case PAD_RECT:
    ViewSetPenBrush(0, 0, color, true, mode);
    if (aligned)
      c.Rectangle(r.l, r.t, r.r, r.b);
    else
      c.Polygon(rectCorners(pad.x, pad.y, shape.extent, angle));
    break;
  case PAD_OBLONG:
    stroke();
    break;
  case PAD_OVAL:
    if (aligned) {
      ViewSetPenBrush(0, 0, color, true, mode);
      c.Ellipse(r.l, r.t, r.r, r.b);
    } else {
      // Ellipse takes an upright box, so an oval at a skew angle is drawn as a round-ended stroke
      // instead.
      stroke();
    }
    break;
  case PAD_THERMAL:
    thermal(pad.thru, shape, pad.x, pad.y, color);
    break;
  case PAD_ANNULAR: {
    // The ring's thickness is a sixth of the pad's width, and its middle line runs half of that
    // inside the edge: width 60 gives n 10 and an inset of 5.
    int32_t n = std::abs(e[0] + e[2]) / 3 / 2;
    PixRect s = rectOf(pad.x - e[0] + n / 2, pad.y - e[1] + n / 2, pad.x + e[2] - n / 2,
                       pad.y + e[3] - n / 2);
    ViewSetPenBrush(0, pixels(n), color, false, mode);
    c.Ellipse(s.l, s.t, s.r, s.b);
    break;
  }
  }
  if (v.pinNames && layer == kRefLayer) padName(pad, e);
  Attr attr;
  if (AttrGet(25, KIND_COMP, comp, pin, &attr) && attr.value == 1) {
    ViewSetPen(0, 0, 0xffffff, kDrawNormal);
    c.MoveTo(r.l, r.b);
    c.LineTo(r.r, r.b);
    c.LineTo(r.l, r.t);
    c.LineTo(r.r, r.t);
    c.LineTo(r.l, r.b);
  }
}

void ViewDrawComp(int16_t comp, const Comp &rec, int mode) {
  if ((rec.flags & COMP_FLAG_UNPLACED) || rec.footprint <= 0) return;
  dc();
  auto sym = std::make_unique<Sym>();
  AltGet(KIND_SYM, rec.footprint, sym.get());
  ViewDrawOrigin(rec.x, rec.y, mode, 0);
  int32_t rx = sym->hdr.carried[2], ry = sym->hdr.carried[3];
  RotatePoint(rx, ry, rec.rotation);
  ViewDrawOrigin(rec.x + rx, rec.y + ry, mode, 2);
  // Has to come before the loop, since ViewDrawPad takes pad.x and pad.y as board positions.
  kv::SymPlacePads(&rec, sym.get());
  const View &v = CurrentView();
  for (int16_t p = 1; p <= sym->hdr.pads; ++p) {
    const SymPad &pad = sym->pad[p];
    // ViewDrawOrigin refreshes padLayers only while the datum is shown, so the table may be too
    // short for this thru; hence the size test.
    if (pad.thru > 0 && size_t(pad.thru) < v.padLayers.size() && v.padLayers[size_t(pad.thru)])
      ViewDrawPad(comp, p, pad, rec.rotation, v.padLayers[size_t(pad.thru)], mode);
    ViewDrawPad(comp, p, pad, rec.rotation, kRefLayer, mode);
  }
}

// Draws nothing if the type or layer lies outside the colour table or its cell is hidden. Past
// that, a mode other than 0, 1, 2 or 5 raises an error.
void ViewDrawText(const Text &text, int mode) {
  View &v = CurrentView();
  if (text.type >= kTextTypes || text.layer >= kViewLayers) return;
  const ColorCell &cell = v.text[text.type][text.layer];
  if (!cell.shown) return;
  if (mode != 0 && mode != 1 && mode != 2 && mode != 5) ComErrInt(32046, int16_t(mode));
  ViewSetPen(0, pixels(text.W), cell.color, mode);
  auto copy = std::make_unique<Text>(text);
  auto list = std::make_unique<TextStrokeList>();
  kv::TextStrokesInto(*copy, *list);
  platform::PenCanvas &c = dc();
  if (list->count == 0) {
    // No stroke font is part of this system: the text's nominal box shows
    // where it stands and how large it is.
    int32_t box[4];
    kv::TextNominalBox(text, box);
    PixRect r = rectOf(box[0], box[1], box[2], box[3]);
    c.Polyline({{r.l, r.b}, {r.r, r.b}, {r.r, r.t}, {r.l, r.t}, {r.l, r.b}});
    c.Text(r.l, r.b, r.r, r.t, copy->string);
    return;
  }
  for (int i = 0; i < list->count; ++i) {
    const TextStroke &s = list->stroke[i];
    c.MoveTo(ViewPixelX(s.x1), ViewPixelY(s.y1));
    c.LineTo(ViewPixelX(s.x2), ViewPixelY(s.y2));
  }
}

void ViewDrawObstacleShape(const Obs &o, int mode) {
  if (o.type > 20) ComErrInt(32071, o.type);
  View &v = CurrentView();
  if (!v.dc) {
    ComErrExpect(32072);
    return;
  }
  bool solid = (o.type == OBS_KEEPOUT || o.type == 19) && o.fill != 1 && o.fill != 2;
  uint32_t color = v.obs[o.type][o.layer < kViewLayers ? o.layer : 0].color;
  int width = pixels(o.width);
  bool poured = o.type == 18;
  if (poured)
    ViewSetHatchBrush(0, width, color, mode);
  else
    ViewSetPenBrush(0, width, color, solid, mode);
  // With type 18 outline would leave an open line of two corners undrawn, so it gets a copy of
  // type 0; the hatch brush set above stays in use.
  if (poured && o.corners == 2) {
    auto plain = std::make_unique<Obs>();
    kv::ObsCopy(*plain, o);
    plain->type = 0;
    outline(*plain);
    return;
  }
  outline(o);
  // Type 18 has its hatch in the brush; keep-outs and type 19 get theirs from ObsHatch, after the
  // outline.
  if (poured) return;
  if (o.type == OBS_KEEPOUT || o.type == 19) ObsHatch(o, mode);
}

void ViewDrawObstacle(const Obs &o, int mode) {
  View &v = CurrentView();
  if (o.type >= kObsTypes || o.layer >= kViewLayers) return;
  if (!v.obs[o.type][o.layer].shown) return;
  int t = o.type;
  if (t == 8 || t == 9 || t == 10 || t == 13 || t == 14) {
    // The label is a free text: it takes the colour of the obstacle it
    // names, whatever the board gives free texts on this layer.
    ColorCell kept = v.text[0][o.layer];
    v.text[0][o.layer] = v.obs[t][o.layer];
    v.text[0][o.layer].shown = 1;
    auto copy = std::make_unique<Obs>();
    kv::ObsCopy(*copy, o);
    kv::ObsBox(*copy);
    // For types 8 and 9 the width is a height, not a line thickness, so the outline is drawn with
    // 1 and the label gets o.width.
    copy->width = 1;
    ViewDrawObstacleShape(*copy, mode);
    if ((t == 8 || t == 9) && mode != 0) keepLabel(*copy, t == 8, o.width, mode);
    // The borrowed colour must not outlast this call: a return placed before this line would leave
    // later free texts on the layer in the obstacle's colour.
    v.text[0][o.layer] = kept;
    return;
  }
  ViewDrawObstacleShape(o, mode);
}

// Obstacles are drawn first, so the texts lie over them. Both loops refill one record, which holds
// board positions only after the Placed call.
void ViewDrawCompGraphics(int16_t comp, const Comp &rec, int mode) {
  if ((rec.flags & COMP_FLAG_UNPLACED) || rec.footprint <= 0) return;
  auto obs = std::make_unique<Obs>();
  for (int16_t o = ObsCompFirst(comp); o > 0; o = ObsNext(o)) {
    kv::ObsGetPlaced(o, comp, obs.get());
    ViewDrawObstacle(*obs, mode);
  }
  auto text = std::make_unique<Text>();
  // A component without texts of its own shows its footprint's, as its
  // obstacles do.
  int16_t first = TextCompFirst(comp);
  if (first == 0) first = TextSymFirst(rec.footprint);
  for (int16_t t = first; t > 0; t = TextNext(t)) {
    kv::TextGetPlaced(t, comp, text.get());
    kv::TextValue(text.get(), &rec, false);
    ViewDrawText(*text, mode);
  }
}

} // namespace eco
