// Board-level shapes and texts: the board outline (".BOA"), free figures
// (".FIG"), copper areas (".COP") and free texts (".TEX", ".DTX"). Each
// becomes unowned obstacles or texts, one per board layer that receives it;
// after the file, the largest outline of each layer becomes its keep-in.
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_import.h"

namespace cadstar {
namespace {

// Builds board obstacles and texts from coordinate lines. For outlines, figures and copper the
// corners are gathered in g_shape, the section parser then sets width, type and owner, and
// storeShape writes one copy per layer by way of g_copy. Both are shared scratch, and reading a
// shape resets g_shape, so its fields must be set after the read and stored before the next one. A
// section line that ends a parser stays pending for whoever reads next. fixBoaOutLine reuses
// g_copy in a later pass over the stored obstacles.
Obs g_shape, g_copy;

bool startsWith(const char *line, const char *word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

void resetShape() {
  DbDefault(KIND_OBS, &g_shape, 0);
  g_shape.corners = 0;
}

// The defaults for the new index are loaded first, just to save the name and id that belong to it;
// the copy of g_shape would otherwise give each obstacle the same ones. g_shape itself is not
// changed, so it can be stored again for the next layer.
int16_t storeShape(int16_t layer) {
  const int16_t index = ObsCreate();
  DbDefault(KIND_OBS, &g_copy, index);
  const uint32_t name = g_copy.name;
  const int32_t id = g_copy.id;
  std::memcpy(&g_copy, &g_shape, sizeof(Obs));
  g_copy.name = name;
  g_copy.id = id;
  g_copy.layer = uint8_t(layer);
  ObsPut(index, &g_copy);
  return index;
}

// A shape being read: its corners go into g_shape.
struct ShapeRead {
  const char *warning;
  bool bad = false;      // a number could not be read
  bool overflow = false; // more corners than an obstacle holds
  int16_t px = 0, py = 0;
  // ".FIG" only: the layer field and the closed mark.
  bool figure = false;
  // Points at the caller's variable, so a figure without a layer field keeps the layer of the one
  // before.
  int16_t *layer = nullptr;
  bool closed = false;
};

void addCorner(ShapeRead &s, int32_t x, int32_t y, uint16_t direction) {
  // Warns at the first corner too many and drops the rest quietly; the callers then discard the
  // whole shape.
  if (g_shape.corners >= OBS_MAX_CORNERS) {
    if (!s.overflow) LineWarning(Msg<5234>().c_str());
    s.overflow = true;
    return;
  }
  ObsCorner &c = g_shape.corner[g_shape.corners++];
  c.x = x;
  c.y = y;
  c.direction = direction;
  c.Width = 0;
}

// The layer field of a figure line ("L" and the layer, "C" when closed).
void readLayerField(ShapeRead &s, const char *q) {
  int16_t n = 0, ok = 0;
  int32_t errors = 0;
  q = readInt(q + 1, n, ok, errors);
  // Layer 0 makes ParseFIG drop the figure. The errors counted here are local and do not mark the
  // shape as bad.
  if (ok != 1 || n < 1 || n > kMapLayers) {
    *s.layer = 0;
    return;
  }
  *s.layer = n;
  q = skipWhite(q);
  if (*q == 'C' || *q == 'c') s.closed = true;
}

// A line holds x and y, then optionally a direction and a middle point. With a direction, an extra
// corner that carries it goes in before the end point. After a point at 0 0, the line "0.5 0 1"
// names no middle point, so the halfway point 250, 0 is used: this adds a corner at 15000, 0 with
// direction 2, then one at 30000, 0 with direction 0.
void readCornerLine(ShapeRead &s, const char *line) {
  int16_t x = 0, y = 0, ok = 0;
  int32_t errors = 0;
  const char *q = ParseDec2Mils(line, x, ok, errors);
  q = ParseDec2Mils(q, y, ok, errors);
  // ok holds just the last read's result, so the summed errors are what tells that either number
  // failed. The shape is marked bad, but its remaining lines are still consumed.
  if (errors) {
    LineWarning(s.warning);
    s.bad = true;
    return;
  }
  q = skipWhite(q);
  if (s.figure) LogStr(line);
  if (*q && !(s.figure && *q == 'L')) {
    int16_t dir = 0, cx = 0, cy = 0;
    q = readInt(q, dir, ok, errors);
    q = skipWhite(q);
    if (*q && !(s.figure && *q == 'L')) {
      q = ParseDec2Mils(q, cx, ok, errors);
      q = ParseDec2Mils(q, cy, ok, errors);
      q = skipWhite(q);
      if (s.figure && *q == 'L') readLayerField(s, q);
    } else {
      cx = int16_t((int32_t(s.px) + x) / 2);
      cy = int16_t((int32_t(s.py) + y) / 2);
    }
    if (errors) {
      LineWarning(s.warning);
      s.bad = true;
      return;
    }
    addCorner(s, int32_t(cx) * kUnit, int32_t(cy) * kUnit, dir == 0 ? 1 : 2);
  } else if (s.figure && *q == 'L') {
    readLayerField(s, q);
  }
  addCorner(s, int32_t(x) * kUnit, int32_t(y) * kUnit, 0);
  s.px = x;
  s.py = y;
}

// Reads a shape from its "/" line (current): false when its first point
// cannot be read. The line that ends it is left pending.
bool readShape(ShapeRead &s) {
  Reader &r = TheReader();
  resetShape();
  int16_t x = 0, y = 0, ok = 0;
  int32_t errors = 0;
  const char *q = ParseDec2Mils(Current() + 1, x, ok, errors);
  ParseDec2Mils(q, y, ok, errors);
  // The "/" line is used up even when its point is bad; findLineStart in the caller then passes
  // over the coordinate lines that follow it.
  r.pending = false;
  if (errors) {
    LineWarning(s.warning);
    return false;
  }
  if (s.figure) LogStr("First point");
  addCorner(s, int32_t(x) * kUnit, int32_t(y) * kUnit, 0);
  s.px = x;
  s.py = y;
  while (nextDataLine()) {
    const char *p = Current();
    if (p[0] == '.' || p[0] == '/') break;
    r.pending = false;
    const std::string line = p;
    readCornerLine(s, line.c_str());
  }
  // True also for a bad or overflowing shape, so callers must test both flags.
  return true;
}

} // namespace

void ParseBoa() {
  Reader &r = TheReader();
  while (findLineStart("/.")) {
    const char *p = Current();
    if (DebugMode) OutFormat("ParseBoa: %s", p);
    if (p[0] == '.') return;
    ShapeRead s{.warning = "BOA"};
    if (!readShape(s) || s.bad || s.overflow) continue;
    g_shape.width = 10 * kUnit;
    g_shape.type = 0;
    g_shape.owner = 0;
    // A bit set, so that a layer which is both flagged and named below gets the outline once.
    uint32_t mask = 0;
    const int16_t count = layerCount();
    for (int16_t n = 1; n <= count && n <= kMapLayers; ++n)
      if (LevFlags(n) & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED)) mask |= LayerBit26(n);
    for (const char *w : {"AST", "ASB", "DRD"})
      mask |= LayerBit26(boardLayerOf(w));
    for (int16_t n = 1; n <= kMapLayers; ++n)
      if (mask & LayerBit26(n)) {
        const int16_t index = storeShape(n);
        frame::StatusPrintf(9, "%s", Msg<5233>(int(index)).c_str());
      }
    if (DebugMode) OutFormat("Board obs %d, corners: %d", 0, int(g_shape.corners));
  }
  (void)r;
}

void ParseFIG() {
  Reader &r = TheReader();
  Import &im = TheImport();
  int16_t width = 0, layer = 0;
  int figures = 0;
  while (findLineStart("/.")) {
    const char *p = Current();
    if (DebugMode) OutFormat("ParseFIG: %s", p);
    if (p[0] == '.') {
      if (startsWith(p, ".REM")) {
        r.pending = false;
        continue;
      }
      if (!startsWith(p, ".COD")) return;
      int16_t n = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, n, ok, errors);
      // An unreadable or out-of-range code falls back to entry 0, which keeps the index within 0
      // to 7.
      if (ok != 1 || n < 0 || n > 7) n = 0;
      width = im.figureWidth[n];
      if (DebugMode) OutFormat("ParseFIG: cod %d", int(n));
      r.pending = false;
      continue;
    }
    ShapeRead s{.warning = "FIG", .figure = true, .layer = &layer};
    if (!readShape(s)) continue;
    if (layer != 0 && !s.bad && !s.overflow) {
      g_shape.width = int32_t(width) * kUnit;
      g_shape.type = 0;
      g_shape.owner = 0;
      // readShape has stored at least the first point when it returns true, so corners - 1 is a
      // valid index.
      const ObsCorner &first = g_shape.corner[0], &last = g_shape.corner[g_shape.corners - 1];
      // Closes the figure by repeating its first corner, unless the ends already meet or the
      // obstacle is full.
      if (s.closed && (first.x != last.x || first.y != last.y) &&
          g_shape.corners < OBS_MAX_CORNERS) {
        ObsCorner c = first;
        c.direction = 0;
        g_shape.corner[g_shape.corners++] = c;
      }
      const uint32_t mask = im.layerMask[layer];
      const int16_t count = layerCount();
      for (int16_t n = 1; n <= count && n <= kMapLayers; ++n)
        if (mask & LayerBit26(n)) {
          const int16_t index = storeShape(n);
          frame::StatusPrintf(9, "%s", Msg<5233>(int(index)).c_str());
        }
    }
    resetShape();
    ++figures;
    frame::StatusPrintf(19, "Figs: %d", figures);
  }
}

// Picks, for each layer, the unowned type 0 obstacle with the largest bounding box and makes it
// type 4. Outlines and figures are both stored that way, so both compete; copper areas have type 1
// and are passed over. A second run would no longer see the first choice and would promote the
// next largest, so this belongs once, after the shapes are stored.
void fixBoaOutLine() {
  Db h;
  DbGet(&h);
  const int32_t div = h.UserDiv > 0 ? h.UserDiv : 1;
  int16_t best[kMapLayers + 1] = {};
  int32_t bestArea[kMapLayers + 1] = {};
  for (int16_t o = 1; o <= h.obsCount; ++o) {
    if (!ObsGet(o, &g_copy)) continue;
    if (g_copy.owner != 0 || g_copy.type != 0 || g_copy.layer < 1 || g_copy.layer > kMapLayers)
      continue;
    const int64_t area =
        int64_t((g_copy.xmax - g_copy.xmin) / div) * int64_t((g_copy.ymax - g_copy.ymin) / div);
    const int32_t a = int32_t(area);
    // Strictly greater, so the first of equal boxes stays and a box without area is not chosen. A
    // best of 0 means none, as obstacles count from 1.
    if (a > bestArea[g_copy.layer]) {
      bestArea[g_copy.layer] = a;
      best[g_copy.layer] = o;
    }
  }
  for (int n = 1; n <= kMapLayers; ++n) {
    if (!best[n]) continue;
    ObsGet(best[n], &g_copy);
    g_copy.type = 4;
    if (DebugMode) OutStr("(1) before ObsPut");
    ObsPut(best[n], &g_copy);
    if (DebugMode) OutStr("(1) after ObsPut");
  }
}

// ---- Copper areas --------------------------------------------------------

namespace {
int g_copperCount = 0;

void storeCopperArea(int code, int n) {
  Import &im = TheImport();
  g_shape.type = 1;
  g_shape.owner = 0;
  const uint32_t mask = im.layerMask[n];
  for (int16_t l = 1; l <= kMapLayers; ++l) {
    if (!(mask & LayerBit26(l))) continue;
    // Widths come from the .ASS track table, so that section has to be read first. A layer without
    // a width is reported and skipped, while the others still get the area.
    const int16_t w = trackWidth(code, l);
    if (w == -1) {
      LogLineError(Msg<5281>(int(l)).c_str());
      continue;
    }
    g_shape.width = int32_t(w) * kUnit;
    storeShape(l);
  }
}

// One area from its "/" line; the lines it reads are consumed.
void readArea(int code) {
  Reader &r = TheReader();
  resetShape();
  ShapeRead s{.warning = "COP - x,y"};
  const char *q = Current() + 1;
  std::string line;
  // Points go on over as many lines as needed until text is left after a pair; that text must be
  // the layer field. With "/0 0", "0.1 0" and "0.1 0.1 L2", the third line ends the loop with
  // three corners stored and q on the L.
  for (;;) {
    int16_t x = 0, y = 0, ok = 0;
    int32_t errors = 0;
    q = ParseDec2Mils(q, x, ok, errors);
    q = ParseDec2Mils(q, y, ok, errors);
    if (errors) return LineWarning("COP - x,y");
    addCorner(s, int32_t(x) * kUnit, int32_t(y) * kUnit, 0);
    q = skipWhite(q);
    if (*q) break;
    if (!nextDataLine()) return;
    r.pending = false;
    line = Current();
    q = line.c_str();
  }
  int16_t n = 0, ok = 0;
  int32_t errors = 0;
  if (*q == 'L') readInt(q + 1, n, ok, errors);
  if (*q != 'L' || errors) return LineWarning(Msg<5280>().c_str());
  if (n < 0 || n > kCadLayers) return LineWarning(Msg<5282>().c_str());
  // No warning here, since addCorner has given one.
  if (s.overflow) return;
  storeCopperArea(code, n);
  ++g_copperCount;
  frame::StatusPrintf(16, "%s", Msg<5283>(g_copperCount).c_str());
}
} // namespace

void ParseCop() {
  Reader &r = TheReader();
  int code = 0;
  while (findLineStart("/.")) {
    const char *p = Current();
    if (p[0] == '.') {
      if (startsWith(p, ".REM")) {
        r.pending = false;
        continue;
      }
      if (!startsWith(p, ".COD")) return;
      int16_t v = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, v, ok, errors);
      code = ok == 1 && v >= 0 && v < kTrackCodes ? v : 0;
      if (DebugMode) OutFormat("ParseCop: cod %d", code);
      r.pending = false;
      continue;
    }
    r.pending = false;
    const std::string line = p;
    (void)line;
    readArea(code);
  }
}

// ---- Texts ---------------------------------------------------------------

namespace {

struct TextState {
  int16_t height = 0, width = 0;
};

void makeText(const std::string &content, int16_t layer, int16_t rotation, int16_t mirror,
              int16_t x, int16_t y, const TextState &size) {
  const int16_t index = TextCreate();
  Text t;
  DbDefault(KIND_TEXT, &t, index);
  lstrCpy(t.string, sizeof t.string, content.c_str());
  t.rotation = int16_t(rotation * 5400);
  t.owner = 0;
  t.layer = uint8_t(layer);
  t.x = int32_t(x) * kUnit;
  t.y = int32_t(y) * kUnit;
  t.W = int32_t(size.width) * kUnit;
  t.H = int32_t(size.height) * kUnit;
  t.type = 0;
  if (mirror == 1) t.flags |= 0x1;
  TextPut(index, &t);
  // The text is stored and read back before its extents are used. A mirrored text then moves by
  // the full size of its box, along x for rotations 0 and 2 and along y for 1 and 3, with opposite
  // signs within each pair.
  if (mirror == 1) {
    TextGet(index, &t);
    switch (rotation) {
    case 0:
      t.x += t.xmax - t.xmin;
      break;
    case 2:
      t.x += t.xmin - t.xmax;
      break;
    case 1:
      t.y += t.ymax - t.ymin;
      break;
    case 3:
      t.y += t.ymin - t.ymax;
      break;
    default:
      break;
    }
    TextPut(index, &t);
  }
}

// A ".TEX" or ".DTX" section; dtx selects the documentation texts' rules.
void parseTexts(bool dtx) {
  Reader &r = TheReader();
  Import &im = TheImport();
  TextState size;
  int count = 0;
  while (nextDataLine()) {
    const char *p = Current();
    if (p[0] == '.' && std::strncmp(p + 1, "REM", 3) == 0) {
      r.pending = false;
      continue;
    }
    // Tested before the section names, which include COD: otherwise a size change would end a .DTX
    // section.
    if (p[0] == '.' && std::strncmp(p + 1, "COD", 3) == 0) {
      r.pending = false;
      int16_t code = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, code, ok, errors);
      if (ok != 1) code = 0;
      if (code < 0 || code >= kTextCodes) {
        LineWarning(Msg<5285>().c_str());
        code = 1;
      }
      size.height = textSize(code, &size.width);
      continue;
    }
    // In .TEX any other point line ends the section. In .DTX only a known section name does, so a
    // text such as ".5 MM" is kept as content.
    if (p[0] == '.' && (!dtx || isCadstarSection(p + 1))) return;
    r.pending = false;
    // Copied because the next read replaces the line that p points into.
    const std::string content = p;
    if (!nextDataLine()) return;
    r.pending = false;
    int16_t layer = 0, rotation = 0, mirror = 0, fourth = 0, x = 0, y = 0, ok = 0;
    int32_t errors = 0;
    const char *q = readInt(Current(), layer, ok, errors);
    q = readInt(q, rotation, ok, errors);
    q = readInt(q, mirror, ok, errors);
    // Read to reach x and y, and checked like the rest, but its value is not used.
    q = readInt(q, fourth, ok, errors);
    q = ParseDec2Mils(q, x, ok, errors);
    ParseDec2Mils(q, y, ok, errors);
    if (errors) {
      LineWarning("TEX - x, y");
      continue;
    }
    uint32_t mask = 0;
    // Layer 33 stands for the board's documentation layers, and 17 up to kCadLayers go through the
    // layer map. Any other number leaves the mask empty, so the text is dropped without a warning,
    // where .TEX warns about a layer that is too high.
    if (dtx) {
      if (layer == 33) {
        for (int16_t n = 1; n <= kMapLayers && n <= layerCount(); ++n)
          if (LevFlags(n) & LEV_FLAG_DOC) mask |= LayerBit26(n);
      } else if (layer >= 17 && layer <= kCadLayers) {
        mask = im.layerMask[layer];
      }
    } else if (layer <= 0) {
      mask = im.layerMask[0];
    } else if (layer <= kCadLayers) {
      mask = im.layerMask[layer];
    } else {
      LineWarning(Msg<5286>().c_str());
      continue;
    }
    for (int16_t n = 1; n <= kMapLayers; ++n) {
      if (!(mask & LayerBit26(n))) continue;
      makeText(content, n, rotation, mirror, x, y, size);
      Db h;
      DbGet(&h);
      frame::StatusPrintf(17, "%s", Msg<5290>(int(h.textCount)).c_str());
      if (dtx) frame::StatusPrintf(22, "Dtxs: %d", ++count);
    }
  }
}

} // namespace

void parseTex() { parseTexts(false); }
void parseDtx() { parseTexts(true); }

} // namespace cadstar
