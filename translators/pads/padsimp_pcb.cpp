// The *PCB* section, the board set-up it leads to, and the scaling of a
// board read in BASIC units down to database units after the last section.
#include <cstdio>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {

// Narrows a 64-bit value by saturating it instead of letting it wrap. The lower bound is
// -INT32_MAX, not INT32_MIN, so a result can be negated without overflow.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < -INT32_MAX) return -INT32_MAX;
  return int32_t(v);
}

namespace {

// One keyword line of *PCB*.
void readPcbLine(const std::string &line) {
  Run &g = R();
  // The word can be no longer than the line, so a buffer of the line's size plus the terminator
  // holds whatever the unbounded %s copies.
  std::vector<char> word(line.size() + 1);
  int v = 0, w = 0;
  int n = std::sscanf(line.c_str(), "%s %d %d", word.data(), &v, &w);
  if (n < 2) return;
  const std::string k = word.data();
  // Size keywords need both numbers, height first; with only one they are ignored. Outside BASIC
  // units a user grid above 100 is cut to 100, and the pour space and hatch grid are taken in
  // BASIC units only, so basicUnits has to be settled before this section is read.
  if (k == "UNITS")
    g.unitsCode = int16_t(v);
  else if (k == "USERGRID")
    g.userGrid = !g.basicUnits && v > 100 ? 100 : v;
  else if (k == "MAXIMUMLAYER")
    g.maxLayer = v;
  else if (k == "PADTOPAD")
    g.padToPad = v;
  else if (k == "PADTOTRACK")
    g.padToTrack = v;
  else if (k == "TRACKTOTRACK")
    g.trackToTrack = v;
  else if (k == "TEXTSIZE" && n == 3)
    g.textHeight = v, g.textWidth = w;
  else if (k == "REFNAMESIZE" && n == 3)
    g.refHeight = v, g.refWidth = w;
  else if (k == "COPPOURSPACE" && g.basicUnits)
    g.pourSpace = v;
  else if (k == "HATCHGRID" && g.basicUnits)
    g.hatchGrid = v;
}

} // namespace

// Reads keyword lines until LineIn returns a nonzero code or the reader closes, then fills in
// defaults and derives the unit fields. Returns 0 on an interrupt, before anything is derived, -1
// if the reader's error count is nonzero at the end, and otherwise the code that ended the loop.
int ParsePcb() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  // Zero stands for "not given" in the checks after the loop, so these fields must be cleared
  // before the first line is read.
  g.textHeight = g.textWidth = g.refHeight = g.refWidth = 0;
  g.padToPad = g.padToTrack = g.trackToTrack = 0;
  g.maxLayer = 0;
  rd.errorCount = 0;
  LogStr(LangStr(41810));
  int r = 0;
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    r = pads::LineIn();
    if (r != 0 || !rd.open) break;
    readPcbLine(rd.current);
  }
  // A setting written as 0 in the file counts as missing too.
  if (!g.userGrid || !g.maxLayer || !g.padToPad || !g.padToTrack || !g.trackToTrack)
    pads::LogLineError("%s", LangStr(g.basicUnits ? 41893 : 41890));
  // Text defaults to 10 wide and 100 high in user units, which is 381000 by 3810000 in BASIC
  // units. The reference name sizes inherit from the text sizes, so those must be settled first.
  const int32_t unit = g.basicUnits ? 38100 : 1;
  if (!g.textWidth) g.textWidth = 10 * unit;
  if (!g.textHeight) g.textHeight = 100 * unit;
  if (!g.refHeight) g.refHeight = g.textHeight;
  if (!g.refWidth) g.refWidth = g.textWidth;
  g.metric = g.unitsCode == 1;
  // Outside BASIC units a user unit becomes 60 database units, so a user grid of 25 gives 1500.
  // BASIC values stay as read, 38100 to the unit, until ScaleBasicBoard.
  g.coordinateFactor = g.basicUnits ? 1 : 60;
  g.displayGrid = g.basicUnits ? 38100 : 60;
  g.grid = g.basicUnits ? g.userGrid : Clamp32(int64_t(60) * g.userGrid);
  return rd.errorCount ? -1 : r;
}

// Carries what ParsePcb left in the run state into the header, the layer spacings and the via
// names. A layer count outside 1 to 16 returns 0 before the database is touched.
int dbArrayInit() {
  Run &g = R();
  if (g.maxLayer < 1 || g.maxLayer > 16) {
    pads::LogLineError("%s", LangStr(41341));
    return 0;
  }
  Db h;
  DbGet(&h);
  h.UserDiv = g.basicUnits ? 38100 : g.coordinateFactor;
  h.DisplayGrid = g.basicUnits ? 38100 : g.displayGrid;
  // A grid finer than a thousandth would vanish when a BASIC board is
  // scaled; the board's grid is at least its user unit.
  const int32_t grid = g.grid >= h.UserDiv ? g.grid : h.UserDiv;
  h.Grid = h.ViaGrid = grid;
  h.PlaceGrid[0] = h.PlaceGrid[1] = h.DetailGrid[0] = h.DetailGrid[1] = grid;
  // A user unit is a thousandth of an inch: with UserDiv 60, one database unit is 1/60000 inch.
  h.InchFactor = 0.001 / h.UserDiv;
  h.DisplayPrecision = h.UserDiv;
  std::memset(h.View, 0, sizeof h.View);
  std::memset(h.stretchRange, 0, sizeof h.stretchRange);
  std::memset(h.reserved188, 0, sizeof h.reserved188);
  h.flags |= DB_FLAG_NO_OBS_EDIT | DB_FLAG_NO_COMP_EDIT;
  if (g.unitsCode == 0)
    h.displayUnit = DB_UNIT_MIL;
  else if (g.unitsCode == 1)
    h.displayUnit = DB_UNIT_MM;
  else if (g.unitsCode == 2)
    h.displayUnit = DB_UNIT_INCH;
  if (g.metric) h.flags |= DB_FLAG_METRIC;
  h.Origin[0] = h.Origin[1] = 0;
  // Marks no template via as taken yet. ViaForLayers hands out the slots above viaSlots by raising
  // this number.
  g.lastViaPadstack = g.viaSlots;
  OutFormat("dbArrayInit: GridDiv %ld", long(h.Grid));
  DbPut(&h);
  DbGet(&h);
  const int64_t f = g.basicUnits ? 1 : g.coordinateFactor;
  for (int16_t l = 1; l <= h.layerCount; ++l) {
    Lev lev;
    LevGet(l, &lev);
    // Three clearances from the file fill six fields. With the factor 60, a pad-to-pad value of 8
    // is stored as 480; the 64-bit factor keeps the product from overflowing before it is clamped.
    lev.PP = lev.VV = lev.VP = Clamp32(g.padToPad * f);
    lev.TP = lev.TV = Clamp32(g.padToTrack * f);
    lev.TT = Clamp32(g.trackToTrack * f);
    LevPut(l, &lev);
  }
  for (int16_t v = 1; v <= h.viaCount; ++v) {
    Thru t;
    ThruGet(v, &t);
    char name[32];
    std::snprintf(name, sizeof name, "Via %d", v);
    t.name = NameCreate(name);
    ThruPut(v, &t);
  }
  return 1;
}

// Scaling a BASIC board: lengths are (v / div) * mul, positions the same
// (the board is not shifted); the unset value stays.
namespace {

// Divides before multiplying, so whatever is short of a whole div is dropped toward zero: with mul
// 60 and div 38100, 57150 becomes 60 and -57150 becomes -60.
int32_t len(int32_t v, int32_t mul, int32_t div) {
  if (v == COORD_UNSET) return v;
  return Clamp32(int64_t(v / div) * mul);
}

void storeRemainder(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub, int32_t uid,
                    int32_t v, int32_t div) {
  // Keeps the part that len drops, with the sign of v: 100000 with div 38100 leaves 23800. An
  // exact multiple stores no attribute.
  const int32_t rest = v - (v / div) * div;
  if (rest == 0) return;
  Attr a;
  AttrGet(kind, ownerKind, owner, sub, &a);
  a.secondKind = KIND_NOATTR;
  a.string = 0;
  a.Uid = uid;
  a.value = rest;
  AttrPut(&a);
}

void scaleHeader(int32_t mul, int32_t div) {
  Db h;
  DbGet(&h);
  // Goes the opposite way to the lengths, since larger units mean more inches per unit:
  // 0.001/38100 scaled by 60/38100 becomes 0.001/60.
  h.InchFactor *= double(div) / double(mul);
  for (int32_t *v :
       {&h.UserDiv, &h.Grid, &h.ViaGrid, &h.DisplayPrecision, &h.DotGrid[0], &h.DotGrid[1],
        &h.PlaceGrid[0], &h.PlaceGrid[1], &h.DetailGrid[0], &h.DetailGrid[1], &h.Origin[0],
        &h.Origin[1], &h.refPoint[0], &h.refPoint[1], &h.stretchRange[0], &h.stretchRange[1]})
    *v = len(*v, mul, div);
  h.DisplayGrid = int16_t(len(h.DisplayGrid, mul, div));
  // The first eight bytes of reserved188 are handled as two 32-bit lengths, copied out and back so
  // that the raw block is not accessed through an int32_t pointer.
  int32_t between[2];
  std::memcpy(between, h.reserved188, sizeof between);
  for (int32_t &v : between)
    v = len(v, mul, div);
  std::memcpy(h.reserved188, between, sizeof between);
  h.extent[0] = h.extent[1] = COORD_UNSET;
  h.extent[2] = h.extent[3] = -COORD_UNSET;
  OutFormat("headerShift: DbView.boardShift=[%ld,%ld], gridDiv %ld", long(h.refPoint[0]),
            long(h.refPoint[1]), long(h.Grid));
  // A view whose fourth value is zero counts as not set, which is how dbArrayInit leaves it.
  if (h.View[3] != 0)
    for (int32_t &v : h.View)
      v = len(v, mul, div);
  h.DrlChartLoc[0] = len(h.DrlChartLoc[0], mul, div);
  h.DrlChartLoc[1] = len(h.DrlChartLoc[1], mul, div);
  h.DrlChartTextHeight = len(h.DrlChartTextHeight, mul, div);
  h.DrlChartLineWidth = len(h.DrlChartLineWidth, mul, div);
  h.drillCount = 0;
  for (int32_t &v : h.Resume)
    v = COORD_UNSET;
  h.displayScale = 0;
  DbPut(&h);
}

void scaleLayersAndPadstacks(const Db &h, int32_t mul, int32_t div) {
  // Layer records are scaled from 0, whereas the pads of a padstack start at layer 1.
  for (int16_t l = 0; l <= h.layerCount; ++l) {
    Lev lev;
    LevGet(l, &lev);
    for (int32_t *v : {&lev.PP, &lev.TP, &lev.TT, &lev.VV, &lev.VP, &lev.TV, &lev.Stair})
      *v = len(*v, mul, div);
    LevPut(l, &lev);
  }
  for (int16_t t = 1; t <= h.thruCount; ++t) {
    Thru thru;
    ThruGet(t, &thru);
    for (int l = 1; l <= h.layerCount; ++l)
      for (int32_t &e : thru.pad[l].extent)
        e = len(e, mul, div);
    ThruPut(t, &thru);
  }
}

void scaleFootprints(const Db &h, int32_t mul, int32_t div) {
  Sym &s = SymBuffer();
  for (int16_t f = 1; f <= h.symCount; ++f) {
    SymGet(f, &s);
    for (int16_t p = 1; p <= s.hdr.pads; ++p) {
      // The remainders must be taken before x and y are overwritten, because they come from the
      // unscaled values.
      storeRemainder(ATTR_PADS_FP_XMOD, KIND_SYM, f, p, s.hdr.id, s.pad[p].x, div);
      storeRemainder(ATTR_PADS_FP_YMOD, KIND_SYM, f, p, s.hdr.id, s.pad[p].y, div);
      s.pad[p].x = len(s.pad[p].x, mul, div);
      s.pad[p].y = len(s.pad[p].y, mul, div);
    }
    SymPut(f, &s);
  }
}

void scaleComponents(const Db &h, int32_t mul, int32_t div) {
  for (int16_t c = 1; c <= h.compCount; ++c) {
    Comp comp;
    CompGet(c, &comp);
    // The old position is kept aside because the remainders are stored after the scaled component.
    const int32_t x = comp.x, y = comp.y;
    comp.x = len(x, mul, div);
    comp.y = len(y, mul, div);
    CompPut(c, &comp);
    storeRemainder(ATTR_PADS_COMP_XMOD, KIND_COMP, c, 0, comp.id, x, div);
    storeRemainder(ATTR_PADS_COMP_YMOD, KIND_COMP, c, 0, comp.id, y, div);
  }
}

void scaleConnections(const Db &h, int32_t mul, int32_t div) {
  std::vector<char> buf(sizeof(Conn));
  Conn &conn = *reinterpret_cast<Conn *>(buf.data());
  for (int16_t i = 1; i <= h.connCount; ++i) {
    ConnGet(i, &conn);
    // Only positions are scaled. The width packed into a corner's info was already divided by
    // 38100 when the route was read.
    for (int k = 0; k < conn.corners; ++k) {
      conn.corner[k].x = len(conn.corner[k].x, mul, div);
      conn.corner[k].y = len(conn.corner[k].y, mul, div);
    }
    ConnPut(i, &conn);
  }
}

void scaleObstaclesAndTexts(const Db &h, int32_t mul, int32_t div) {
  std::vector<char> buf(sizeof(Obs));
  Obs &obs = *reinterpret_cast<Obs *>(buf.data());
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    if (!ObsGet(i, &obs)) continue;
    obs.width = len(obs.width, mul, div);
    for (int k = 0; k < obs.corners; ++k) {
      obs.corner[k].x = len(obs.corner[k].x, mul, div);
      obs.corner[k].y = len(obs.corner[k].y, mul, div);
      obs.corner[k].Width = int16_t(len(obs.corner[k].Width, mul, div));
    }
    ObsPut(i, &obs);
  }
  for (int16_t i = 1; i <= h.textCount; ++i) {
    Text t;
    TextGet(i, &t);
    t.x = len(t.x, mul, div);
    t.y = len(t.y, mul, div);
    t.W = len(t.W, mul, div);
    t.H = len(t.H, mul, div);
    TextPut(i, &t);
  }
}

} // namespace

// Scales the stored board in place, so a second call would shrink it again. The header goes first
// and is read back for the record counts that drive the other steps.
void ScaleBasicBoard(int32_t mul, int32_t div) {
  OutFormat("DbScale * %ld / %ld + [%ld,%ld]", long(mul), long(div), 0L, 0L);
  scaleHeader(mul, div);
  Db h;
  DbGet(&h);
  // At 1/1 these two steps would change nothing, while the header step still resets the extent,
  // drill count and resume values.
  if (mul != 1 || div != 1) {
    scaleLayersAndPadstacks(h, mul, div);
    scaleFootprints(h, mul, div);
  }
  scaleComponents(h, mul, div);
  scaleConnections(h, mul, div);
  scaleObstaclesAndTexts(h, mul, div);
}

} // namespace padsimp
