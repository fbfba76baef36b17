// The component repair passes. Both passes walk the components in index
// order and store every change through the stores' own Put, so boxes, ids
// and names are derived as for any edit.
#include "boarddb/repair/comp_repair.h"

#include <cstdio>
#include <memory>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr uint8_t kCompOutline = 10;
constexpr uint8_t kObsGenerated = 0x1;
constexpr uint8_t kTextRefDesFlag = 0x2;
constexpr int32_t kOutlineMargin = 15; // user units around the component's box

// The current board; without one the pass ends in its own fatal error,
// whose value tells the passes apart in the log.
const Database &currentBoard(int32_t code, int16_t value) {
  if (!CurrentDb()) ComErrInt(code, value);
  return *CurrentDb();
}

// The first component outline among comp's obstacles (its own, then its
// footprint's); 0 when none.
int16_t outlineOf(int16_t comp) {
  for (int16_t o = ObsCompFirst(comp); o != 0; o = ObsNext(o)) {
    const ObsSlot &slot = ObsGetRef(o);
    if (slot.stored && slot.head.type == kCompOutline) return o;
  }
  return 0;
}

// Stores comp once, so that its box is derived from its present pads, and
// reads it back.
Comp refreshed(int16_t comp) {
  Comp c;
  CompGet(comp, &c);
  CompPut(comp, &c);
  CompGet(comp, &c);
  return c;
}

// An outline of a surface-mount part lies on the outermost layer on which
// its first pin has a pad, documentation layers aside; others lie on all.
uint8_t outlineLayer(const Database &db, const Comp &c, int16_t comp) {
  if (c.footprint <= 0 || SymPads(c.footprint) < 1 || !ThruIsSMT(comp, 1)) return 0;
  SymPad pin1;
  SymGetPad(&c, 1, &pin1);
  for (int16_t lev = db.hdr.layerCount; lev >= 1; --lev)
    if (!(LevRef(lev).flags & LEV_FLAG_DOC) && ThruIsDefined(pin1.thru, lev)) return uint8_t(lev);
  return 0;
}

void createOutline(const Database &db, int16_t comp, Obs &rec) {
  const Comp c = refreshed(comp);
  const uint8_t layer = outlineLayer(db, c, comp);
  const int16_t obs = ObsCreate();
  ObsGet(obs, &rec);
  rec.name = c.name;
  rec.type = kCompOutline;
  rec.owner = c.footprint;
  rec.net = OBS_NO_NET;
  rec.layer = layer;
  rec.flags = kObsGenerated;
  // Grown in 64 bits and held to the coordinate range: a part at the edge
  // of the range gets an outline cut at it, not one that wraps around.
  const int64_t m = int64_t(kOutlineMargin) * db.hdr.UserDiv;
  const int32_t x0 = ClampCoord(c.xmin - m), y0 = ClampCoord(c.ymin - m);
  const int32_t x1 = ClampCoord(c.xmax + m), y1 = ClampCoord(c.ymax + m);
  const int32_t pts[5][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  rec.corners = 5;
  for (int k = 0; k < 5; ++k) {
    rec.corner[k] = ObsCorner{};
    rec.corner[k].x = pts[k][0];
    rec.corner[k].y = pts[k][1];
  }
  // Into the footprint's frame: undo the placement, the move first.
  ObsRotate(&rec, -c.x, -c.y, 0);
  ObsRotate(&rec, 0, 0, int16_t(-c.rotation));
  ObsPut(obs, &rec);
}

void createRefDesText(const Database &db, int16_t comp, const Obs &outline) {
  const Comp c = refreshed(comp);
  const int16_t t = TextCreate();
  Text rec;
  TextGet(t, &rec);
  rec.type = TEXT_REFDES;
  rec.name = c.name;
  rec.owner = int16_t(-comp);
  rec.W = db.hdr.UserDiv;
  const int16_t silk = LevFind((c.flags & COMP_FLAG_MIRRORED) ? "SSB" : "SST");
  rec.layer = silk > 0 ? uint8_t(silk) : outline.layer;
  rec.flags = kTextRefDesFlag;
  std::snprintf(rec.string, sizeof rec.string, "%s", "&Comp");
  const int64_t w = int64_t(outline.xmax) - outline.xmin, h = int64_t(outline.ymax) - outline.ymin;
  const int64_t cx = outline.xmin + w / 2, cy = outline.ymin + h / 2;
  const int64_t height = (h < w ? h : w) / 2;
  rec.rotation = h < w ? 0 : 5400;
  rec.H = ClampCoord(height);
  rec.x = ClampCoord(h < w ? cx - height / 2 : cx + height / 2);
  rec.y = ClampCoord(cy - height / 2);
  TextPut(t, &rec);
}

} // namespace

void CompCreateOutlines() {
  const Database &db = currentBoard(5230222, 579);
  auto rec = std::make_unique<Obs>();
  for (int16_t comp = 1; comp <= db.hdr.compCount; ++comp) {
    if (outlineOf(comp) != 0) continue;
    // An outline belongs to a footprint; a component without one has no
    // frame to keep it in.
    if (CompRef(comp).footprint <= 0) continue;
    createOutline(db, comp, *rec);
  }
}

void CompCreateRefDes() {
  const Database &db = currentBoard(5230231, 683);
  auto outline = std::make_unique<Obs>();
  SymTextCopies known;
  for (int16_t comp = 1; comp <= db.hdr.compCount; ++comp) {
    if (TextCompFirst(comp) != 0) continue;
    CompCopySymTexts(comp, &known);
    if (TextCompFirst(comp) != 0) continue;
    const int16_t o = outlineOf(comp);
    if (o == 0) continue;
    ObsGet(o, outline.get());
    createRefDesText(db, comp, *outline);
  }
}

void CompCopySymTexts(int16_t comp, SymTextCopies *known) {
  const Database &db = currentBoard(5230237, 949);
  const Comp &c = *static_cast<const Comp *>(AltGetRef(KIND_COMP, comp));
  const int16_t sym = c.footprint;
  if (sym <= 0) return;
  Text t;
  SymTextCopies own;
  SymTextCopies &found = known ? *known : own;
  if (found.known.size() <= size_t(sym)) {
    found.known.resize(size_t(sym) + 1);
    found.of.resize(size_t(sym) + 1);
  }
  std::vector<int16_t> &texts = found.of[size_t(sym)];
  if (!found.known[size_t(sym)]) {
    for (int16_t i = TextSymFirst(sym); i != 0; i = TextNext(i)) {
      TextGet(i, &t);
      if (t.type != TEXT_SYMDETAIL) texts.push_back(i);
    }
    found.known[size_t(sym)] = true;
  }
  AltPush();
  AltHeader h;
  for (const int16_t i : texts) {
    TextGet(i, &t);
    t.owner = int16_t(-comp);
    t.id = 0; // a copy is an object of its own
    const int16_t index = int16_t(db.hdr.textCount + AltCount() + 1);
    const int16_t n = AltPut(KIND_TEXT, index, 0, &t);
    AltLoad(n, &h, &t);
    h.flags |= ALT_CREATE;
    AltStore(&h, &t);
  }
  AltPop(1);
}

} // namespace kv
