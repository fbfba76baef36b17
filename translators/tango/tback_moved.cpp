// The STR/TEXT, ARC, POLY and LINE/TR records of a component, written where
// the component now stands: each record takes the next board object that
// the extractor made of it (by owner and kind, in board order), places it
// with the component and writes the record with the new values. Records of
// no component are copied, except free lines, which the board gives back
// as routes and outlines.
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/transform/mirror.h"
#include "translators/tango/tback.h"

namespace tangoback {
namespace {

constexpr uint8_t kDetail = 7;
constexpr uint8_t kTextMirrored = 0x1;

bool isArc(const Obs &o) {
  if (o.flags & 0x2) return true;
  for (int16_t k = 0; k < o.corners; ++k)
    if (o.corner[k].direction != 0) return true;
  return false;
}

// The next unused obstacle of owner that wanted accepts; 0 when none. It is
// marked used.
template <class Pred> int16_t takeObstacle(int16_t owner, Obs &o, Pred &&wanted) {
  auto it = B().obsOfOwner.find(owner);
  if (it == B().obsOfOwner.end()) return 0;
  for (int16_t i : it->second) {
    if (B().obsUsed[i]) continue;
    ObsGet(i, &o);
    if (!wanted(o)) continue;
    B().obsUsed[i] = true;
    return i;
  }
  return 0;
}

// Where the extractor's footprint objects of a component are now: on its
// footprint, on the footprint that one was derived from (a board that
// gives each component its own footprint keeps the first one's objects),
// or copied onto the component itself.
std::vector<int16_t> footprintOwners(int16_t comp, const Comp &c, bool withOwn) {
  std::vector<int16_t> owners{c.footprint};
  static Sym sym;
  SymGet(c.footprint, &sym);
  if (sym.hdr.Derived > 0) owners.push_back(sym.hdr.Derived);
  if (withOwn) owners.push_back(int16_t(-comp));
  return owners;
}

template <class Pred>
int16_t takeFootprintObstacle(int16_t comp, const Comp &c, Obs &o, Pred &&wanted) {
  for (int16_t owner : footprintOwners(comp, c, true))
    if (int16_t i = takeObstacle(owner, o, wanted)) return i;
  return 0;
}

void swapSilk(int32_t &layer) {
  if (layer == 8)
    layer = 9;
  else if (layer == 9)
    layer = 8;
}

int textKind(const std::string &text) {
  if (text == ".TYPE" || text == ".type") return 2;
  if (text == ".REFDES" || text == ".refdes") return 1;
  return 5;
}

int16_t takeText(int16_t owner, int kind, const std::string &string, Text &t) {
  auto it = B().textsOfOwner.find(owner);
  if (it == B().textsOfOwner.end()) return 0;
  for (int16_t i : it->second) {
    if (B().textUsed[i]) continue;
    TextGet(i, &t);
    if (t.type != kind || (kind == 5 && string != t.string)) continue;
    B().textUsed[i] = true;
    return i;
  }
  return 0;
}

int swapCodes(int code, int a, int b) { return code == a ? b : code == b ? a : code; }

// The rotation code of a component text as the component now stands.
int textCode(int code, int kind, bool textMirrored, const Comp &c) {
  const bool compMirrored = c.flags & COMP_FLAG_MIRRORED;
  int q = c.rotation / 5400;
  if (compMirrored) q = swapCodes(q, 1, 3);
  code += q;
  if (code >= 4) code -= 4;
  if (kind == 2) {
    if (textMirrored && compMirrored) return swapCodes(code, 1, 3);
    if (textMirrored) return code + 4;
    if (compMirrored) return swapCodes(code + 4, 5, 7);
    return code;
  }
  if (compMirrored && !textMirrored) return swapCodes(code, 1, 3);
  if (compMirrored) return swapCodes(code + 4, 5, 7);
  if (textMirrored) return code + 4;
  return code;
}

void writeText(const std::string &text, const int32_t v[12], int32_t number, int32_t extra) {
  Write("%s \"%s\" %d %d %d %d ", TextKeyword(), text.c_str(), int(v[0]), int(v[1]), int(v[2]),
        int(v[3]));
  for (int i = 4; i < 10; ++i)
    Write("%ld ", long(v[i]));
  Write("%d %d \n", int(number), int(extra));
}

// Moves the text record v (height, code, width, layer, x, y, box) of
// component comp to where the component stands.
void placeText(int16_t comp, const std::string &text, int32_t v[10]) {
  Back &b = B();
  Comp c;
  CompGet(comp, &c);
  const bool compMirrored = c.flags & COMP_FLAG_MIRRORED;
  const int kind = textKind(text);
  Text t;
  bool textMirrored = false;
  int code = v[1];
  bool found = false;
  if (kind == 2) {
    for (int16_t owner : footprintOwners(comp, c, false))
      if (!found) found = takeText(owner, kind, text, t) != 0;
  } else {
    found = takeText(int16_t(-comp), kind, text, t) != 0;
  }
  if (found) {
    if (kind == 2 && compMirrored) t.x = -t.x;
    code = t.rotation / 5400;
    textMirrored = t.flags & kTextMirrored;
  } else {
    // Deleted on the board: it keeps its place on the component.
    t = Text{};
    const int64_t oldX = TangoX(c.x) - b.xShift[comp], oldY = TangoY(c.y) - b.yShift[comp];
    t.x = int32_t((v[4] - oldX) * b.div);
    t.y = int32_t((v[5] - oldY) * b.div);
    if (kind == 2 && compMirrored) t.x = -t.x;
  }
  TextRotate(&t, 0, 0, c.rotation);
  v[1] = textCode(code, kind, textMirrored, c);
  const int32_t nx = TangoX(int32_t(int64_t(t.x) + c.x)), ny = TangoY(int32_t(int64_t(t.y) + c.y));
  int64_t x1 = int64_t(v[6]) - v[4], y1 = int64_t(v[7]) - v[5];
  int64_t x2 = int64_t(v[8]) - v[4], y2 = int64_t(v[9]) - v[5];
  TextBoxTurn(x1, y1, x2, y2, c.rotation, c.flags);
  v[4] = nx, v[5] = ny;
  v[6] = int32_t(x1 + nx), v[7] = int32_t(y1 + ny);
  v[8] = int32_t(x2 + nx), v[9] = int32_t(y2 + ny);
  if (compMirrored) swapSilk(v[3]);
}

// Places obstacle o of component c on the board: turned and moved.
void placeObstacle(Obs &o, const Comp &c) {
  if (c.rotation > 0) {
    ObsRotate(&o, c.x, c.y, c.rotation);
    return;
  }
  for (int16_t k = 0; k < o.corners; ++k) {
    o.corner[k].x += c.x;
    o.corner[k].y += c.y;
  }
}

void arcLocate(int16_t comp, const Comp &c, int32_t &cx, int32_t &cy, int32_t &start) {
  auto o = std::make_unique<Obs>();
  if (!takeFootprintObstacle(comp, c, *o, [](const Obs &x) { return x.corners == 3 && isArc(x); }))
    return;
  ObsRotate(o.get(), c.x, c.y, c.rotation);
  cx = TangoX(o->corner[1].x);
  cy = TangoY(o->corner[1].y);
  int r = c.rotation;
  if (c.flags & COMP_FLAG_MIRRORED) r = r == 5400 ? 16200 : r == 16200 ? 5400 : r;
  start += r / 60;
  if (start >= 360) start -= 360;
  if (o->corner[1].direction == 1) start = swapCodes(start, 90, 270);
  if (DebugMode) {
    OutFormat("arcLocate: compId %d", int(comp));
    OutFormat("arcLocate: startAngle %d", int(start));
    OutFormat("arcLocate: comp rotation %d", int(c.rotation));
  }
}

void lineLocate(int16_t comp, const Comp &c, int32_t e[4]) {
  auto o = std::make_unique<Obs>();
  auto wanted = [](const Obs &x) { return x.corners == 2 && !isArc(x); };
  if (!takeFootprintObstacle(comp, c, *o, wanted)) return;
  const bool mirrored = c.flags & COMP_FLAG_MIRRORED;
  if (!mirrored && c.rotation <= 0) return;
  if (mirrored) MirrorObs(o.get(), 0);
  if (mirrored && c.rotation <= 0) {
    for (int k = 0; k < 2; ++k) {
      e[2 * k] = TangoX(int32_t(int64_t(o->corner[k].x) + c.x));
      e[2 * k + 1] = TangoY(int32_t(int64_t(o->corner[k].y) + c.y));
    }
    return;
  }
  ObsRotate(o.get(), c.x, c.y, c.rotation);
  for (int k = 0; k < 2; ++k) {
    e[2 * k] = TangoX(o->corner[k].x);
    e[2 * k + 1] = TangoY(o->corner[k].y);
  }
}

} // namespace

void TextBoxTurn(int64_t &x1, int64_t &y1, int64_t &x2, int64_t &y2, int16_t rotation,
                 uint16_t compFlags) {
  if (compFlags & COMP_FLAG_MIRRORED) x1 = -x1, x2 = -x2;
  TurnPoint(x1, y1, rotation);
  TurnPoint(x2, y2, rotation);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

void parseText() {
  const std::string text = ReadString();
  int32_t v[10];
  for (auto &f : v)
    f = ReadInt();
  const int32_t number = ReadInt(), extra = ReadInt();
  const int16_t comp = number > 0 ? CompOfTango(number) : 0;
  if (comp > 0) placeText(comp, text, v);
  writeText(text, v, number, extra);
  NextRecord();
}

void ParseArc() {
  int32_t v[10];
  for (auto &f : v)
    f = ReadInt();
  // radius start sweep width layer cx cy extraA number extraB
  const int16_t comp = v[8] != 0 ? CompOfTango(v[8]) : 0;
  if (comp > 0) {
    Comp c;
    CompGet(comp, &c);
    if (c.flags & COMP_FLAG_MIRRORED) swapSilk(v[4]);
    if (DebugMode) {
      OutFormat("ParseArc: compid+1 is: %d, compNum is: %d", int(comp), int(v[8]));
      OutFormat("ParseArc: compView.x is: %ld, compView.y is: %ld", long(c.x), long(c.y));
    }
    arcLocate(comp, c, v[5], v[6], v[1]);
  }
  Write("ARC %d %d %d %d %d %ld %ld %d %d %d \n", int(v[0]), int(v[1]), int(v[2]), int(v[3]),
        int(v[4]), long(v[5]), long(v[6]), int(v[7]), int(v[8]), int(v[9]));
  NextRecord();
}

// A polygon of a component takes the component's next unused polygon of
// the same corner count (its copies on the other layers of its Tango layer
// go with it); a polygon of no component, or of one the board lacks, is
// written as read.
void RewritePoly() {
  Back &b = B();
  int32_t layer = ReadInt(), count = ReadInt();
  const int32_t extraA = ReadInt(), number = ReadInt(), extraB = ReadInt();
  std::vector<std::pair<int32_t, int32_t>> points;
  bool ended = true;
  for (int32_t i = 0; i < count; ++i) {
    NextRecord();
    if (b.reader.endOfInput || b.reader.tokenText != "PNT") {
      ended = false;
      break;
    }
    const int32_t x = ReadInt(), y = ReadInt();
    points.emplace_back(x, y);
  }
  const int16_t comp = number > 0 ? CompOfTango(number) : 0;
  auto o = std::make_unique<Obs>();
  Comp c{};
  int16_t taken = 0;
  if (comp > 0) {
    CompGet(comp, &c);
    const int16_t n = int16_t(points.size());
    taken = takeObstacle(int16_t(-comp), *o, [n](const Obs &x) {
      return x.type == kDetail && x.corners == n && !isArc(x);
    });
  }
  if (taken) {
    // The same polygon on the other board layers of its Tango layer.
    auto copy = std::make_unique<Obs>();
    takeObstacle(int16_t(-comp), *copy, [&](const Obs &x) {
      if (x.type != kDetail || x.corners != o->corners || x.layer == o->layer) return false;
      for (int16_t k = 0; k < x.corners; ++k)
        if (x.corner[k].x != o->corner[k].x || x.corner[k].y != o->corner[k].y) return false;
      return true;
    });
    if (c.flags & COMP_FLAG_MIRRORED) layer = MirrorTangoLayer(layer);
    placeObstacle(*o, c);
    Write("POLY %d %d %d %d %d\n", int(layer), int(o->corners), int(extraA), int(number),
          int(extraB));
    for (int16_t k = 0; k < o->corners; ++k)
      Write("PNT %d %d\n", int(TangoX(o->corner[k].x)), int(TangoY(o->corner[k].y)));
  } else {
    const int32_t dx = comp > 0 ? b.xShift[comp] : 0, dy = comp > 0 ? b.yShift[comp] : 0;
    Write("POLY %d %d %d %d %d\n", int(layer), int(count), int(extraA), int(number), int(extraB));
    for (auto [x, y] : points)
      Write("PNT %d %d\n", int(x + dx), int(y + dy));
  }
  if (ended) NextRecord();
}

void RewriteLine() {
  Back &b = B();
  do {
    int32_t width = ReadInt(), layer = ReadInt();
    int32_t e[4];
    for (auto &f : e)
      f = ReadInt();
    const int32_t net = ReadInt(), number = ReadInt(), extra = ReadInt();
    bool write = true;
    if (number == 0) {
      write = layer == kBoardLayer;
    } else if (const int16_t comp = CompOfTango(number)) {
      Comp c;
      CompGet(comp, &c);
      e[0] += b.xShift[comp], e[2] += b.xShift[comp];
      e[1] += b.yShift[comp], e[3] += b.yShift[comp];
      if (c.flags & COMP_FLAG_MIRRORED) swapSilk(layer);
      lineLocate(comp, c, e);
    }
    if (write)
      Write("%s %d %d %ld %ld %ld %ld %d %d %d \n", LineKeyword(), int(width), int(layer),
            long(e[0]), long(e[1]), long(e[2]), long(e[3]), int(net), int(number), int(extra));
    NextRecord();
  } while (SameKeyword());
}

} // namespace tangoback
