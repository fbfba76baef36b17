// Component outlines and reference texts.
#include "translators/pdif/pdif_outlines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Gives components that lack them a rectangular outline and a reference text. CompCreateOutlines
// picks the layer or layers from the padstack of pin 1, and OutlineObstacle builds and stores the
// rectangle. CompCreateRefText then sizes and centres its text on the outline found for the
// component. It must therefore run after the outlines exist, since a component without one gets no
// text.
constexpr uint8_t kObsGenerated = 0x1;
constexpr uint8_t kTextFlagRefdes = 0x2;

// The component's first component outline; 0 when it has none.
int16_t outlineOf(int16_t c) {
  auto o = std::make_unique<Obs>();
  for (int16_t i = ObsCompFirst(c); i; i = ObsNext(i)) {
    ObsGet(i, o.get());
    if (o->type == 10) return i;
  }
  return 0;
}

// Reads the record, puts it back unchanged and reads it again, so the caller works with the values
// the store holds after a put.
Comp current(int16_t c) {
  Comp comp;
  CompGet(c, &comp);
  CompPut(c, &comp);
  CompGet(c, &comp);
  return comp;
}

// The padstack of the component's pin 1; 0 when its footprint has no pads.
int16_t pinOneThru(const Comp &comp) {
  // The pad array is read only for a real footprint with at least one pad, so pad[1] is
  // meaningful.
  if (comp.footprint <= 0 || SymPads(comp.footprint) < 1) return 0;
  auto sym = std::make_unique<Sym>();
  SymGet(comp.footprint, sym.get());
  return sym->pad[1].thru;
}

std::string levName(int layer) {
  Lev lev;
  LevGet(int16_t(layer), &lev);
  const char *n = lev.name ? NameStr(lev.name) : nullptr;
  return n ? n : "";
}

// The highest layer, not a documentation layer, on which pin 1 of an SMD
// component has its pad; 0 for a through-hole component.
int smdLayer(int16_t c, const Comp &comp) {
  const int16_t thru = pinOneThru(comp);
  if (!thru || !ThruIsSMT(c, 1)) return 0;
  Db h;
  DbGet(&h);
  // Counts down, so a pad defined on layers 1 and 6 gives 6.
  for (int16_t l = h.layerCount; l >= 1; --l) {
    Lev lev;
    LevGet(l, &lev);
    if (!(lev.flags & LEV_FLAG_DOC) && ThruIsDefined(thru, l)) return l;
  }
  return 0;
}

} // namespace

// Grows the component's extent, then brings the rectangle from board to footprint coordinates
// before storing it. The owner is the footprint, not the component.
void OutlineObstacle(const Comp &comp, int layer) {
  const int16_t index = ObsCreate();
  auto o = std::make_unique<Obs>();
  DbDefault(KIND_OBS, o.get(), index);
  const int32_t g = UserDiv() * 15;
  const int32_t x1 = comp.xmin - g, y1 = comp.ymin - g, x2 = comp.xmax + g, y2 = comp.ymax + g;
  // The first corner is repeated as the fifth, which closes the rectangle.
  const int32_t corners[5][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  o->corners = 5;
  for (int i = 0; i < 5; ++i) {
    o->corner[i] = ObsCorner{};
    o->corner[i].x = corners[i][0];
    o->corner[i].y = corners[i][1];
  }
  o->name = comp.name;
  o->type = 10;
  o->owner = comp.footprint;
  o->net = OBS_NO_NET;
  o->layer = uint8_t(layer);
  o->flags = kObsGenerated;
  // The shift to the component's origin must come before the turn, which goes around 0,0. The turn
  // undoes the component's rotation: 5400 gives 16200, and 0 gives 21600, which the outer
  // remainder makes 0 again.
  ObsRotate(o.get(), -comp.x, -comp.y, 0);
  ObsRotate(o.get(), 0, 0, int16_t((21600 - comp.rotation % 21600) % 21600));
  ObsPut(index, o.get());
}

void CompCreateOutlines() {
  if (DebugMode) OutStr("CompCreateOutlines: Starting");
  Db h;
  DbGet(&h);
  for (int16_t c = 1; c <= h.compCount; ++c) {
    if (outlineOf(c)) continue;
    const Comp comp = current(c);
    const int n = smdLayer(c, comp);
    if (DebugMode) {
      const char *name = NameStr(comp.name);
      OutFormat("CompCreateOutlines: creating outline for %s", name ? name : "");
    }
    if (n) {
      const std::string name = levName(n);
      // An outline for a pad on TOP or BOT moves to AST or ASB; on a layer of another name it
      // stays on the pad's own layer.
      int layer = n;
      if (name == "TOP") layer = LevFind("AST");
      if (name == "BOT") layer = LevFind("ASB");
      OutlineObstacle(comp, layer);
      continue;
    }
    // Without an SMD layer, AST and ASB get one outline each, but only if both exist; otherwise a
    // single one goes on layer 0.
    const int16_t a = LevFind("AST"), b = LevFind("ASB");
    if (a && b) {
      OutlineObstacle(comp, a);
      OutlineObstacle(comp, b);
    } else {
      OutlineObstacle(comp, 0);
    }
  }
  if (DebugMode) OutStr("CompCreateOutlines: Done");
}

namespace {

bool hasRefText(int16_t c) {
  for (int16_t t = TextCompFirst(c); t; t = TextNext(t)) {
    Text rec;
    TextGet(t, &rec);
    if (rec.type == 1) return true;
  }
  return false;
}

void putText(const Text &text, int layer) {
  Text t = text;
  t.layer = uint8_t(layer);
  TextPut(TextCreate(), &t);
}

} // namespace

void CompCreateRefText() {
  Db h;
  DbGet(&h);
  for (int16_t c = 1; c <= h.compCount; ++c) {
    // A component that has its reference text takes the value 0 and is skipped just like one
    // without an outline.
    const int16_t outline = hasRefText(c) ? 0 : outlineOf(c);
    if (!outline) continue;
    const Comp comp = current(c);
    auto o = std::make_unique<Obs>();
    ObsGet(outline, o.get());
    Text t;
    DbDefault(KIND_TEXT, &t, 0);
    // Differences and sums are taken in 64 bits, as two 32-bit extremes could overflow.
    const int64_t w = int64_t(o->xmax) - o->xmin, hgt = int64_t(o->ymax) - o->ymin;
    int64_t x = (int64_t(o->xmin) + o->xmax) / 2, y = (int64_t(o->ymin) + o->ymax) / 2;
    int64_t height = 0;
    // The text runs along the longer side and is half the shorter side high. An outline 400 wide
    // and 100 high gives height 50, rotation 0 and a start 25 left of and 25 below the centre.
    // Turned text starts 25 to the right instead. A square outline takes the turned branch.
    if (hgt < w) {
      height = hgt / 2;
      t.rotation = 0;
      x -= height / 2;
    } else {
      height = w / 2;
      t.rotation = 5400;
      x += height / 2;
    }
    y -= height / 2;
    t.x = int32_t(x);
    t.y = int32_t(y);
    t.H = int32_t(std::min<int64_t>(height, INT32_MAX));
    t.name = comp.name;
    std::strcpy(t.string, "&N");
    t.type = 1;
    // The negative number ties the text to this one component, while the outline belongs to the
    // footprint.
    t.owner = int16_t(-c);
    t.W = UserDiv();
    t.flags = kTextFlagRefdes;
    // The side of pin 1's pad chooses the silkscreen and assembly layers.
    const char *silk = nullptr, *assembly = nullptr;
    if (o->layer == 0) {
      silk = "SST";
      assembly = "AST";
    } else if (const int16_t thru = pinOneThru(comp)) {
      const int top = LayerForRole("TOP"), bot = LayerForRole("BOT");
      // TOP is tested first, so a pad defined on both sides gets the top pair.
      if (top > 0 && ThruIsDefined(thru, int16_t(top))) {
        silk = "SST";
        assembly = "AST";
      } else if (bot > 0 && ThruIsDefined(thru, int16_t(bot))) {
        silk = "SSB";
        assembly = "ASB";
      }
    }
    // Both layers are needed for the two copies. If either is missing, or pin 1 gave no side, one
    // text goes on the outline's own layer.
    const int a = silk ? LayerForRole(silk) : 0, b = assembly ? LayerForRole(assembly) : 0;
    if (a && b) {
      putText(t, a);
      putText(t, b);
    } else {
      putText(t, o->layer);
    }
  }
}

} // namespace pdif
