// The technology section ".ASS": grid, units, spacing rules and the code
// tables through which later sections give widths and sizes by number; and
// the pads, vias and layer pairs it defines, which become padstacks.
#include <algorithm>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_import.h"

namespace cadstar {
namespace {

// Fills the import tables and the database from the technology records. parseAss hands each line
// to readRecord, which picks a reader by its first three letters. A pad becomes a padstack at
// once, while vias and layer pairs wait in the Import tables until Padstacks joins them.
// InitDataBase has to run before that, because it sets up the padstacks that Padstacks fills.
// Later sections get widths and sizes by code through trackWidth, neckWidth and textSize.
int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

// The pad and via numbers the tables take in this file's version.
int padNumberLimit() { return TheImport().version >= 12 ? 256 : 128; }

// After the keyword: "-" (all layers, *layer -1) or a layer number.
const char *readLayerField(const char *p, int16_t &layer, int16_t &ok, int32_t &errors) {
  p = skipWhite(p);
  // The mark is not taken as a sign: "- 0.2" gives layer -1 and leaves " 0.2" for the next reader.
  if (*p == '-') {
    layer = -1;
    ok = 1;
    return p + 1;
  }
  return readInt(p, layer, ok, errors);
}

void setSpacing(int layer, int32_t value, void (*apply)(Lev &, int32_t)) {
  const int16_t count = layerCount();
  uint32_t mask = 0;
  // Layer 0 selects the board's etch, plane and unused layers; other numbers go through the layer
  // map, whose mask can name several board layers.
  if (layer == 0) {
    for (int16_t n = 1; n <= count; ++n)
      if (LevFlags(n) & (LEV_FLAG_ETCH | LEV_FLAG_PLANE | LEV_FLAG_UNUSED)) mask |= 1u << (n - 1);
  } else {
    mask = TheImport().layerMask[layer];
  }
  for (int16_t n = 1; n <= count && n <= 30; ++n) {
    if (!(mask & (1u << (n - 1)))) continue;
    Lev l;
    LevGet(n, &l);
    apply(l, value * kUnit);
    LevPut(n, &l);
  }
}

void readSpacing(const char *p, const char *warning, void (*apply)(Lev &, int32_t)) {
  int16_t layer = 0, ok = 0, value = 0;
  int32_t errors = 0;
  p = readLayerField(p, layer, ok, errors);
  // A written 0 and "-" mean the same here.
  if (layer == -1) layer = 0;
  ParseDec2Mils(p, value, ok, errors);
  if (ok != 1) return LineWarning(warning);
  if (layer < 0 || layer > kCadLayers) return LineWarning(Msg<5083>().c_str());
  if (apply == nullptr) return;
  setSpacing(layer, value, apply);
}

void applyTts(Lev &l, int32_t v) {
  l.TT = v;
  if (DebugMode) OutFormat("setTts: layer %d value %d", 0, int(v));
}
void applyTps(Lev &l, int32_t v) { l.TP = l.TV = v; }
void applyPps(Lev &l, int32_t v) { l.PP = l.VP = l.VV = v; }

// TRA and NKW: code, "-" or a layer, width.
void readWidth(const char *p, WidthEntry (*table)[kMapLayers + 1], bool trackFlags,
               const char *layerWarning, const char *recordWarning) {
  // Records apply in file order: "-" fills the code's entry on all kMapLayers layers, and a later
  // record for one layer overrides just the board layers mapped to it. For tracks, trackCodeFlag
  // turns true when a record names a layer and false again at a "-".
  Import &im = TheImport();
  int16_t code = 0, ok = 0, layer = 0, width = 0;
  int32_t errors = 0;
  p = readInt(p, code, ok, errors);
  p = skipWhite(p);
  uint32_t mask = 0;
  if (*p == '-') {
    ++p;
    mask = (1u << kMapLayers) - 1;
    // The code is checked here before it serves as an index, as the check of the whole record
    // comes only after the width.
    if (trackFlags && code >= 0 && code < kTrackCodes) im.trackCodeFlag[code] = false;
  } else {
    p = readInt(p, layer, ok, errors);
    // An unreadable layer is left to the record warning below, so the line gets one warning and
    // not two.
    if (errors == 0 && (layer < 1 || layer > kCadLayers)) return LineWarning(layerWarning);
    if (errors == 0) mask = im.layerMask[layer];
    if (trackFlags && errors == 0 && code >= 0 && code < kTrackCodes) im.trackCodeFlag[code] = true;
  }
  ParseDec2Mils(p, width, ok, errors);
  // A negative width would read as "none stored" and draw nothing sound.
  if (errors || code < 0 || code >= kTrackCodes || width < 0) return LineWarning(recordWarning);
  // The set mark is kept apart from the width, so a width of 0 counts as given.
  for (int n = 1; n <= kMapLayers; ++n)
    if (mask & LayerBit26(n)) table[code][n] = {true, width};
}

void readTextSize(const char *p) {
  int16_t code = 0, ok = 0, height = 0, width = 0;
  int32_t errors = 0;
  p = readInt(p, code, ok, errors);
  p = ParseDec2Mils(p, height, ok, errors);
  ParseDec2Mils(p, width, ok, errors);
  // Nothing is stored unless all fields are good, so a bad record leaves an earlier size in force.
  if (errors || code < 0 || code >= kTextCodes || height < 0 || width < 0)
    return LineWarning("ASS - TEX");
  TheImport().textSize[code] = {true, height, width};
}

void readCodeWidth(const char *p, int16_t *table, const char *warning) {
  int16_t code = 0, ok = 0, width = 0;
  int32_t errors = 0;
  p = readInt(p, code, ok, errors);
  ParseDec2Mils(p, width, ok, errors);
  if (errors || code < 0 || code > 7 || width < 0) return LineWarning(warning);
  table[code] = width;
}

void readGrid(const char *p) {
  int16_t grid = 0, ok = 0;
  int32_t errors = 0;
  ParseDec2Mils(p, grid, ok, errors);
  // A board grid is a positive step.
  if (errors || grid <= 0) return LineWarning("ASS - GRI");
  // Caps the step: 0.25 reads as 250, becomes 100 and is stored as 6000 units, while 0.025 is
  // stored as 1500.
  if (grid > 100) grid = 100;
  Db h;
  DbGet(&h);
  h.Grid = int32_t(grid) * kUnit;
  DbPut(&h);
}

void readCursor(const char *p) {
  // The ten numbers are checked but not kept; the sixth must be 0 to 7. After a failed read p
  // stays on the same field, so the remaining reads fail too, yet the line gets a single warning.
  int32_t errors = 0;
  for (int i = 0; i < 10; ++i) {
    int16_t v = 0, ok = 0;
    p = readInt(p, v, ok, errors);
    if (i == 5 && ok == 1 && (v < 0 || v > 7)) ++errors;
  }
  if (errors) LineWarning("ASS - CUR");
}

void readDisplay(const char *p) {
  p = skipWhite(p);
  if (std::strncmp(p, "MET", 3) != 0) return;
  int16_t v = 0, ok = 0;
  int32_t errors = 0;
  readInt(skipWord(p), v, ok, errors);
  if (ok != 1 || (v != 0 && v != 1)) return;
  Db h;
  DbGet(&h);
  h.displayUnit = v == 0 ? DB_UNIT_MIL : DB_UNIT_MM;
  DbPut(&h);
}

void readRecord(const char *line) {
  // A line shorter than a keyword leaves p on its terminator instead of beyond it. Unknown
  // keywords fall through below without a message.
  const char *p = line + std::min<size_t>(3, std::strlen(line));
  if (std::strncmp(line, "GRI", 3) == 0) return readGrid(p);
  if (std::strncmp(line, "CUR", 3) == 0) return readCursor(p);
  if (std::strncmp(line, "DIS", 3) == 0) return readDisplay(p);
  if (std::strncmp(line, "MAX", 3) == 0) {
    int16_t v = 0, ok = 0;
    int32_t errors = 0;
    readInt(p, v, ok, errors);
    if (errors) LogLineError(Msg<5045>().c_str());
    return;
  }
  if (std::strncmp(line, "PAD", 3) == 0) return void(readPad(p));
  if (std::strncmp(line, "VIA", 3) == 0) return void(readVIA(p));
  if (std::strncmp(line, "LPR", 3) == 0) return void(ReadLPR(p));
  if (std::strncmp(line, "TTS", 3) == 0) return readSpacing(p, Msg<5079>().c_str(), &applyTts);
  if (std::strncmp(line, "PPS", 3) == 0) return readSpacing(p, Msg<5080>().c_str(), &applyPps);
  if (std::strncmp(line, "TPS", 3) == 0) return readSpacing(p, Msg<5082>().c_str(), &applyTps);
  Import &im = TheImport();
  if (std::strncmp(line, "TRA", 3) == 0)
    return readWidth(p, im.track, true, Msg<5041>().c_str(), "ASS - TRA");
  if (std::strncmp(line, "NKW", 3) == 0)
    return readWidth(p, im.neck, false, Msg<5040>().c_str(), "ASS - NEC");
  if (std::strncmp(line, "TEX", 3) == 0) return readTextSize(p);
  if (std::strncmp(line, "OUT", 3) == 0) return readCodeWidth(p, im.outlineWidth, "ASS - OUT");
  if (std::strncmp(line, "FIG", 3) == 0) return readCodeWidth(p, im.figureWidth, "ASS - FIG");
}

// Layer -1 asks for the widest entry set for the code, or 0 when there is none; a real layer
// without an entry gives -1. With 10 on layer 1 and 12 on layer 2 only, layer -1 returns 12, layer
// 1 returns 10 and layer 3 returns -1. readWidth refuses negative widths, so -1 cannot be mistaken
// for one.
int16_t widthOf(const WidthEntry (*table)[kMapLayers + 1], int code, int layer) {
  if (code < 0 || code >= kTrackCodes) return layer == -1 ? 0 : -1;
  if (layer == -1) {
    int16_t most = 0;
    bool any = false;
    for (int n = 1; n <= kMapLayers; ++n)
      if (table[code][n].set && (!any || table[code][n].width > most)) {
        most = table[code][n].width;
        any = true;
      }
    return most;
  }
  if (layer < 1 || layer > kMapLayers || !table[code][layer].set) return -1;
  return table[code][layer].width;
}

} // namespace

int parseAss() {
  Reader &r = TheReader();
  while (nextDataLine()) {
    const char *line = Current();
    if (line[0] == '.') {
      // Comparing the whole line works because nextDataLine has trimmed its end. Any other point
      // line stays pending for the next section reader.
      if (std::strcmp(line, ".REM") == 0 || std::strcmp(line, ".COD") == 0 ||
          std::strcmp(line, ".REF") == 0) {
        r.pending = false;
        continue;
      }
      return 1;
    }
    r.pending = false;
    readRecord(line);
  }
  return 1;
}

int16_t trackWidth(int code, int layer) { return widthOf(TheImport().track, code, layer); }

int16_t trackWidthAt(int code, int layer) {
  // Shuts out -1, so the widest-entry answer that trackWidth can give does not come back here.
  if (layer < 1) return -1;
  return widthOf(TheImport().track, code, layer);
}

int16_t neckWidth(int code, int layer) { return widthOf(TheImport().neck, code, layer); }

// width is written in both cases and must not be null; an unknown code gives 0 for both sizes.
int16_t textSize(int code, int16_t *width) {
  if (code < 0 || code >= kTextCodes || !TheImport().textSize[code].set) {
    *width = 0;
    return 0;
  }
  *width = TheImport().textSize[code].width;
  return TheImport().textSize[code].height;
}

// ---- Pads, vias and layer pairs ------------------------------------------

int InitDataBase() {
  // Sets the scale, 60 units to a thousandth of an inch, and sets up the via padstacks. The
  // version must be known by now, since it decides whether padstacks are set aside for layer
  // pairs.
  Db h;
  DbGet(&h);
  h.UserDiv = kUnit;
  h.DisplayGrid = kUnit;
  h.InchFactor = 0.001 / kUnit;
  h.flags |= DB_FLAG_NO_OBS_EDIT | DB_FLAG_NO_COMP_EDIT;
  for (int32_t &v : h.View)
    v = 0;
  h.DisplayPrecision = kUnit;
  h.ViaGrid = 0;
  // Stored before any padstack is created, since the later DbGet calls replace h.
  DbPut(&h);
  if (DebugMode) OutFormat("Grid %d, User %d", int(h.Grid), int(h.UserDiv));
  // Files with layer pairs route their vias through padstacks 1 to 16,
  // which the pads made later must not take.
  if (TheImport().version >= 12) {
    while (h.thruCount < kLayerPairs) {
      const int16_t t = ThruCreate();
      Thru rec;
      DbDefault(KIND_THRU, &rec, t);
      ThruPut(t, &rec);
      // h is a copy, so the loop condition sees the new count only after another read.
      DbGet(&h);
    }
  }
  // Files with layer pairs route their vias through padstacks 1 to 16,
  // which the pads made later must neither take nor be found by name.
  int16_t vias = h.viaCount;
  if (TheImport().version >= 12) {
    while (h.thruCount < kLayerPairs) {
      const int16_t t = ThruCreate();
      Thru rec;
      DbDefault(KIND_THRU, &rec, t);
      ThruPut(t, &rec);
      DbGet(&h);
    }
    vias = std::max<int16_t>(vias, kLayerPairs);
  }
  for (int16_t i = 1; i <= vias && i <= h.thruCount; ++i) {
    Thru t;
    ThruGet(i, &t);
    char name[32];
    // Names count from 0, so padstack 1 is VIA0, as padstackOfPad and Padstacks expect. Pads are
    // looked up under plain numbers and so do not match these names.
    std::snprintf(name, sizeof name, "VIA%d", i - 1);
    t.name = NameCreate(name);
    ThruPut(i, &t);
    if (DebugMode) OutFormat("InitDataBase: via %d", int(i));
  }
  return 1;
}

namespace {

// One pad or via record as read, with width, drill, left and right still in thousandths.
struct PadFields {
  int16_t number = 0, layer = 0, width = 0, shape = 0, drill = 0;
  int16_t direction = 0, left = 0, right = 0;
  uint32_t mask = 0;
};

// The fields every pad and via record starts with; errors counts the
// unreadable ones.
const char *readPadHead(const char *p, PadFields &f, int32_t &errors) {
  int16_t ok = 0;
  p = readInt(p, f.number, ok, errors);
  p = readLayerField(p, f.layer, ok, errors);
  p = ParseDec2Mils(p, f.width, ok, errors);
  p = readInt(p, f.shape, ok, errors);
  return ParseDec2Mils(p, f.drill, ok, errors);
}

const char *readPadTail(const char *p, PadFields &f, int32_t &errors) {
  int16_t ok = 0;
  p = readInt(p, f.direction, ok, errors);
  p = ParseDec2Mils(p, f.left, ok, errors);
  return ParseDec2Mils(p, f.right, ok, errors);
}

// The layers of a record's layer field; false (warned) when it is out of range.
bool padLayers(PadFields &f, const std::string &warning) {
  if (f.layer == -1) {
    f.mask = allPadLayers(-1);
    return true;
  }
  if (f.layer < 1 || f.layer > kCadLayers) {
    LineWarning(warning.c_str());
    return false;
  }
  f.mask = TheImport().layerMask[f.layer];
  return true;
}

// All four extents start at half the width, and just shapes 0 and 4 go on to the lengthening.
// There left and right are added in full to one extent each, and direction picks which: 1 puts
// left on extent 1 and right on extent 3, 3 swaps them, 2 uses extents 2 and 0, and other values
// use 0 and 2.
PadShape shapedPad(const PadFields &f) {
  const int32_t h = HalfSize(f.width);
  const int32_t a = h + kUnit * f.left, b = h + kUnit * f.right;
  PadShape p{};
  p.extent[0] = p.extent[1] = p.extent[2] = p.extent[3] = h;
  switch (f.shape) {
  case 1:
  case 3:
    p.shape = PAD_ROUND;
    return p;
  case 2:
    p.shape = PAD_SQUARE;
    return p;
  case 5:
    p.shape = PAD_UNDEF;
    return p;
  case 0:
    p.shape = PAD_OBLONG;
    break;
  case 4:
    p.shape = PAD_RECT;
    break;
  default:
    p.shape = PAD_RECT;
    return p;
  }
  switch (f.direction & 0xff) {
  case 1:
    p.extent[1] = a, p.extent[3] = b;
    break;
  case 2:
    p.extent[2] = a, p.extent[0] = b;
    break;
  case 3:
    p.extent[3] = a, p.extent[1] = b;
    break;
  default:
    p.extent[0] = a, p.extent[2] = b;
    break;
  }
  return p;
}

int16_t padstackOfPad(int16_t number) {
  char name[32];
  // Up to version 11, pad 0 is tied to padstack 1 under the name VIA0 instead of being looked up
  // by its number.
  if (TheImport().version <= 11 && number == 0) {
    std::snprintf(name, sizeof name, "%s%d", "VIA", 0);
    Db h;
    DbGet(&h);
    if (h.thruCount < 1) ThruCreate();
    return 1;
  }
  std::snprintf(name, sizeof name, "%d", number);
  // A number seen before gets its padstack back, so several PAD records can build up one padstack.
  int16_t t = ThruFind(name);
  return t ? t : ThruCreate();
}

} // namespace

int readPad(const char *line) {
  PadFields f;
  int32_t errors = 0;
  const char *p = readPadHead(line, f, errors);
  if (f.width == 0 && f.shape == 0) f.shape = 1;
  // Folds the record's shape numbers into those shapedPad draws: 4 and 5 become 2, 6 and 7 become
  // 4.
  if (f.shape == 4 || f.shape == 5)
    f.shape = 2;
  else if (f.shape == 6 || f.shape == 7)
    f.shape = 4;
  // From here on 5 marks a pad with neither width nor drill. It is set after the folding above,
  // which would turn it into 2.
  if (f.width == 0 && f.shape == 1 && f.drill == 0) f.shape = 5;
  if (f.shape == 0 || f.shape == 4) readPadTail(p, f, errors);
  if (errors == 0 && !padLayers(f, Msg<5030>())) return 0;
  if (errors || f.number < 0 || f.number >= padNumberLimit()) {
    LineWarning("ASS - PAD");
    return 0;
  }
  Import &im = TheImport();
  const int16_t index = padstackOfPad(f.number);
  Thru t;
  // The stored record is loaded first, so pads set by earlier records for other layers are kept.
  ThruGet(index, &t);
  char name[32];
  if (im.version <= 11 && f.number == 0)
    std::snprintf(name, sizeof name, "%s%d", "VIA", 0);
  else
    std::snprintf(name, sizeof name, "%d", f.number);
  t.name = NameCreate(name);
  im.padNumber[0][f.number] = index;
  im.padNumberOfThru[index] = f.number;
  const PadShape shaped = shapedPad(f);
  for (int16_t n = 1; n <= kMapLayers; ++n) {
    if (!(f.mask & LayerBit26(n))) continue;
    // A drill layer takes a round hole of the drill size, whatever the pad's shape.
    if (IsDrillLayer(n)) {
      PadShape drill{};
      drill.shape = PAD_ROUND;
      drill.extent[0] = drill.extent[1] = drill.extent[2] = drill.extent[3] = HalfSize(f.drill);
      t.pad[n] = drill;
    } else {
      t.pad[n] = shaped;
    }
  }
  ThruPut(index, &t);
  frame::StatusPrintf(5, "%s", Msg<5035>(int(f.number)).c_str());
  return 1;
}

// Unlike readPad, this makes no padstack: the pads stay in im.via, by number and layer, until
// Padstacks picks them for a layer pair.
int readVIA(const char *line) {
  PadFields f;
  int32_t errors = 0;
  const char *p = readPadHead(line, f, errors);
  if (f.shape == 0 || f.shape == 6 || f.shape == 7) {
    readPadTail(p, f, errors);
    // A via entry holds a single half size, so the lengthening goes into the width: 0.04 with 0.01
    // for left and right becomes 60.
    f.width = int16_t(f.width + f.left + f.right);
  }
  if (f.width == 0 && f.shape == 0) f.shape = 1;
  if (f.shape == 0 || f.shape == 1 || f.shape == 3)
    f.shape = 1;
  else if (f.shape >= 2 && f.shape <= 7)
    f.shape = 2;
  if (f.width == 0 && f.shape == 1 && f.drill == 0) f.shape = 5;
  if (errors == 0 && !padLayers(f, Msg<5032>())) return 0;
  if (errors || f.number < 0 || f.number >= padNumberLimit()) {
    LineWarning("ASS - VIA");
    return 0;
  }
  // Keeps the pad at least as wide as its hole.
  if (f.drill > f.width) f.width = f.drill;
  Import &im = TheImport();
  for (int16_t n = 1; n <= kMapLayers; ++n) {
    if (!(f.mask & LayerBit26(n))) continue;
    const int32_t half = IsDrillLayer(n) ? HalfSize(f.drill) : HalfSize(f.width);
    im.via[f.number][n] = {true, half, uint8_t(f.shape), f.number, n};
  }
  return 1;
}

int ReadLPR(const char *line) {
  LayerPair lp;
  int16_t ok = 0, first = 0, second = 0;
  int32_t errors = 0;
  const char *p = readInt(line, lp.number, ok, errors);
  p = readInt(p, first, ok, errors);
  p = readInt(p, second, ok, errors);
  p = readInt(p, lp.enabled, ok, errors);
  p = skipWhite(p);
  // The via number is optional: without a digit here lp.via keeps its initial value, and one that
  // cannot be read becomes 0 without failing the record.
  if (*p >= '0' && *p <= '9') {
    int32_t ignored = 0;
    readInt(p, lp.via, ok, ignored);
    if (ok != 1) lp.via = 0;
  }
  if (errors || lp.number < 0 || lp.number >= kLayerPairs) {
    LineWarning("ASS - LPR");
    return 0;
  }
  lp.first = singleBoardLayer(first);
  lp.second = singleBoardLayer(second);
  TheImport().pair[lp.number] = lp;
  frame::StatusPrintf(6, "%s", Msg<5036>(int(lp.number + 1)).c_str());
  return 1;
}

// Joins the pairs from ReadLPR with the pads from readVIA: pair k fills padstack k + 1, named VIA
// and k. Both tables must be complete by then. Each run also creates a note per pair, so a second
// run would add them again.
void Padstacks() {
  Import &im = TheImport();
  if (im.version < 12) return;
  frame::StatusPrintf(7, "%s", Msg<5839>().c_str());
  frame::StatusPrintf(8, "%s", Msg<5841>().c_str());
  const int16_t drd = LevFind("DRD"), drl = LevFind("DRL");
  int16_t noted = 0;
  for (int k = 0; k < kLayerPairs; ++k) {
    Thru t;
    ThruGet(int16_t(k + 1), &t);
    const LayerPair &lp = im.pair[k];
    // Both fields must be 0 for the pair to count as empty; one that names a via is built even
    // when not enabled.
    if (lp.enabled == 0 && lp.via == 0) {
      for (int n = 1; n <= kMapLayers; ++n)
        t.pad[n] = PadShape{};
      noted = 0;
    } else {
      bool taken = false;
      const int via = lp.via >= 0 && lp.via < kPadNumbers ? lp.via : -1;
      for (int16_t n = 1; n <= kMapLayers; ++n) {
        // With first 1 and second 4, layers 1 to 4 can take a pad, and so can DRD and DRL wherever
        // they lie. Layer 5 becomes undefined unless it is one of those two.
        const bool inRange = (lp.first <= n && n <= lp.second) || n == drd || n == drl;
        if (!inRange) {
          t.pad[n].shape = PAD_UNDEF;
          continue;
        }
        // Without a via entry the layer keeps what the padstack held before.
        if (via < 0 || !im.via[via][n].set) continue;
        const ViaEntry &e = im.via[via][n];
        t.pad[n].extent[0] = t.pad[n].extent[1] = t.pad[n].extent[2] = t.pad[n].extent[3] = e.half;
        t.pad[n].shape = e.shape == 1 || e.shape == 3 ? PAD_ROUND
                         : e.shape == 2               ? PAD_SQUARE
                                                      : PAD_UNDEF;
        taken = true;
      }
      // A pair whose via has no pad on its layers notes no via.
      noted = taken ? lp.via : 0;
    }
    char text[64];
    // Pair 2 with via 7 is noted as "VIA 2 7", or as "VIA 2 0" when no pad was taken; the
    // padstack's own name has no blanks, VIA2.
    std::snprintf(text, sizeof text, "%s %d %d", "VIA", k, int(noted));
    NoteCreate(text);
    std::snprintf(text, sizeof text, "%s%d", "VIA", k);
    t.name = NameCreate(text);
    ThruPut(int16_t(k + 1), &t);
  }
}

} // namespace cadstar
