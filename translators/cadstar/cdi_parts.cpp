// The library parts (".CMP") and the components that place them (".COM").
//
// A library part becomes a footprint named "L n" with its pads, outlines,
// texts and copper shapes. A component placed on one side of the board, or
// mirrored, or both, gets a variant of its part's footprint (made once,
// found by name later): a side variant keeps only that side's outer pads, a
// mirrored one has its pads and details mirrored in x.
#include <cctype>
#include <cstring>
#include <map>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_import.h"
#include "translators/cadstar/cdi_partlist.h"

namespace cadstar {
namespace {

// Turns library part lines into footprints and component lines into placed components. parseLib
// has to run before parseCom, because a component finds its part by the footprint name that
// parseLib stored, and a component whose part isn't found is skipped. While parts are read, g_part
// tells the outline, text and copper readers which footprint owns their records and which origin
// to subtract. The readers share the line reader's pending flag: clearing it consumes the line,
// and leaving it set hands the line to the caller. Footprint variants and their padstacks are made
// when a component first needs them and are then reused.
Sym g_sym, g_sym2;
// Callers build a shape in g_obs while storeObstacle fills g_obs2, so the two must stay separate
// records.
Obs g_obs, g_obs2;

int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

bool startsWith(const char *line, const char *word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

bool isCornerStart(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

// The current part of the section: its footprint and origin.
struct CurrentPart {
  // 0 means that no part has been read yet, and runSubSection then refuses the section.
  int16_t footprint = 0;
  int16_t ox = 0, oy = 0;
};
// Stays set after a part's pads are read, so that sub-sections following the pads still go to that
// part.
CurrentPart g_part;

// Stores shape as a new obstacle on layer; the new record keeps the name
// the library gives it unless named is set.
int16_t storeObstacle(const Obs &shape, int16_t layer, bool namedByIndex) {
  const int16_t index = ObsCreate();
  // The default record is made only to get the new record's own id and name. The copy of shape
  // overwrites both, so they are saved first and put back after it.
  DbDefault(KIND_OBS, &g_obs2, index);
  const uint32_t name = g_obs2.name;
  const int32_t id = g_obs2.id;
  std::memcpy(&g_obs2, &shape, sizeof(Obs));
  g_obs2.id = id;
  g_obs2.name = name;
  if (namedByIndex) {
    char text[16];
    // The record with index 57, for example, gets the name "57".
    std::snprintf(text, sizeof text, "%d", index);
    g_obs2.name = NameCreate(text);
  }
  g_obs2.layer = uint8_t(layer);
  ObsPut(index, &g_obs2);
  return index;
}

void resetObs(Obs &o) { DbDefault(KIND_OBS, &o, 0); }

// Adds a corner to o; false (warned once per shape) past the record's limit.
bool addCorner(Obs &o, int32_t x, int32_t y, uint16_t direction, bool &overflow) {
  // Once overflow is set the whole shape is given up: finishOutline and ParseCompCopper store
  // nothing for it, rather than a shape with corners cut off.
  if (o.corners >= OBS_MAX_CORNERS) {
    if (!overflow) LineWarning(Msg<5234>().c_str());
    overflow = true;
    return false;
  }
  ObsCorner &c = o.corner[o.corners++];
  c.x = x;
  c.y = y;
  c.direction = direction;
  c.Width = 0;
  return true;
}

// ---- ".OUT": footprint outlines ------------------------------------------

void finishOutline(Obs &o, int16_t width, bool &overflow) {
  if (o.corners > 0 && !overflow) {
    o.width = int32_t(width) * kUnit;
    o.type = 7;
    o.owner = g_part.footprint;
    for (const char *w : {"SST", "AST"}) {
      const int16_t layer = boardLayerOf(w);
      // A layer that the board doesn't map is passed over, so an outline may end up on one layer
      // or on none.
      if (layer <= 0) continue;
      const int16_t index = storeObstacle(o, layer, false);
      frame::StatusPrintf(9, "%s", Msg<5415>(int(index)).c_str());
    }
  }
  resetObs(o);
  // Cleared with the shape, so that the next shape can warn again.
  overflow = false;
}

void parseCompOutline() {
  Reader &r = TheReader();
  Import &im = TheImport();
  // The width used until a ".COD" line gives another one.
  int16_t width = 10;
  bool overflow = false;
  int16_t px = 0, py = 0; // the previous corner, thousandths from the origin
  resetObs(g_obs);
  while (nextDataLine()) {
    const char *p = Current();
    if (p[0] == '.') {
      // The open shape is finished before the code is read, because it belongs to the width that
      // was in force when it was drawn.
      finishOutline(g_obs, width, overflow);
      if (!startsWith(p, ".COD")) return;
      r.pending = false;
      int16_t code = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, code, ok, errors);
      // A bad code only warns, and the width in force stays.
      if (ok != 1 || code < 0 || code > 7)
        LineWarning(Msg<5419>().c_str());
      else
        width = im.outlineWidth[code];
      continue;
    }
    r.pending = false;
    const bool starts = p[0] == '/';
    if (!starts && !isCornerStart(p[0])) {
      LogLineError(Msg<5417>().c_str());
      continue;
    }
    // A "/" line closes the previous shape before its own coordinates are read, so the old shape
    // is stored even if the new line is faulty.
    if (starts) finishOutline(g_obs, width, overflow);
    int16_t x = 0, y = 0, ok = 0;
    int32_t errors = 0;
    const char *q = ParseDec2Mils(p + (starts ? 1 : 0), x, ok, errors);
    q = ParseDec2Mils(q, y, ok, errors);
    if (errors) {
      LogLineError(Msg<5417>().c_str());
      continue;
    }
    q = skipWhite(q);
    // Fields after the coordinates make the line an arc that ends at x, y. The first is the
    // direction, and the centre may follow it.
    if (!starts && *q) {
      int16_t dir = 0, cx = 0, cy = 0;
      q = readInt(q, dir, ok, errors);
      q = skipWhite(q);
      if (*q) {
        q = ParseDec2Mils(q, cx, ok, errors);
        ParseDec2Mils(q, cy, ok, errors);
      } else {
        // With no centre given, the arc is a half circle about the midpoint of its two ends: from
        // x 100 to x 300 the centre is at 200. Both ends are still in file coordinates here, and
        // the origin is subtracted only when the corner is stored.
        cx = int16_t((px + x) / 2);
        cy = int16_t((py + y) / 2);
      }
      // The centre goes in as a corner of its own before the end point. Its direction is 1 for a
      // file value of 0 and 2 for any other value, while plain corners have 0.
      addCorner(g_obs, (cx - g_part.ox) * kUnit, (cy - g_part.oy) * kUnit, dir == 0 ? 1 : 2,
                overflow);
    }
    addCorner(g_obs, (x - g_part.ox) * kUnit, (y - g_part.oy) * kUnit, 0, overflow);
    px = x;
    py = y;
  }
  resetObs(g_obs);
}

// ---- ".CTX": footprint texts ---------------------------------------------

void makeFootprintText(const std::string &content, const char *placement, int16_t height,
                       int16_t width) {
  int16_t x = 0, y = 0, rotation = 0, mirror = 0, ok = 0;
  int32_t errors = 0;
  const char *q = ParseDec2Mils(placement, x, ok, errors);
  q = ParseDec2Mils(q, y, ok, errors);
  q = readInt(q, rotation, ok, errors);
  readInt(q, mirror, ok, errors);
  // Unreadable placement fields only cause a warning, and the text is still made.
  if (errors) LineWarning(Msg<5433>().c_str());
  for (const char *w : {"SST", "AST"}) {
    const int16_t layer = boardLayerOf(w);
    if (layer <= 0) continue;
    const int16_t index = TextCreate();
    Text t;
    DbDefault(KIND_TEXT, &t, index);
    lstrCpy(t.string, sizeof t.string, content.c_str());
    // The file counts rotation in steps that are stored as 5400 each, so 3 becomes 16200.
    t.rotation = int16_t(rotation * 5400);
    t.owner = g_part.footprint;
    t.layer = uint8_t(layer);
    t.x = (x - g_part.ox) * kUnit;
    t.y = (y - g_part.oy) * kUnit;
    t.W = int32_t(width) * kUnit;
    t.H = int32_t(height) * kUnit;
    t.type = 6;
    if (mirror == 1) t.flags |= 0x1;
    TextPut(index, &t);
  }
}

// Reads texts as pairs of lines, the content first and its placement second. A ".COD" line before
// a pair sets the size for that pair and for those after it, until the next code.
void ParseCompString() {
  Reader &r = TheReader();
  int16_t height = 0, width = 0;
  while (nextDataLine()) {
    const char *p = Current();
    if (startsWith(p, ".CCP") || startsWith(p, ".PAD") || startsWith(p, ".OUT") ||
        startsWith(p, ".CTX"))
      return;
    // A text may itself begin with a dot, so such a line ends the section only when a known
    // section name follows the dot.
    if (p[0] == '.' && !startsWith(p, ".COD") && isCadstarSection(p + 1)) return;
    r.pending = false;
    if (startsWith(p, ".COD")) {
      int16_t code = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, code, ok, errors);
      if (ok != 1 || code < 0 || code >= kTextCodes) {
        LineWarning(Msg<5445>().c_str());
        // A bad code falls back to code 1, so the text still gets a size from the table.
        code = 1;
      }
      height = textSize(code, &width);
      if (!nextDataLine()) return;
      r.pending = false;
    }
    // Copied into a string because reading the placement line replaces the current line.
    const std::string content = Current();
    if (!nextDataLine()) return;
    r.pending = false;
    makeFootprintText(content, Current(), height, width);
  }
}

// ---- ".CCP": footprint copper --------------------------------------------

void storeCopper(Obs &o, int code, int cadLayer) {
  uint32_t mask = 0;
  if (cadLayer == 0) {
    const int16_t count = layerCount();
    for (int16_t n = 1; n <= count && n <= kMapLayers; ++n)
      if (LevFlags(n) & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED)) mask |= LayerBit26(n);
  } else {
    mask = TheImport().layerMask[cadLayer];
  }
  o.type = 0;
  o.owner = g_part.footprint;
  for (int16_t n = 1; n <= kMapLayers; ++n) {
    if (!(mask & LayerBit26(n))) continue;
    // The width can differ from layer to layer for the same code, so it is looked up inside the
    // loop. A negative result is reported and replaced by 10.
    int16_t w = trackWidth(code, n);
    if (w < 0) {
      LogLineError(Msg<5410>(int(n)).c_str());
      w = 10;
    }
    o.width = int32_t(w) * kUnit;
    const int16_t index = storeObstacle(o, n, true);
    frame::StatusPrintf(9, "%s", Msg<5415>(int(index)).c_str());
  }
}

// A shape starts at a "/" line and may run over several lines, one corner on each. The corner
// followed by "L" and a layer number ends it, and only then is it stored, since the layer isn't
// known earlier.
void ParseCompCopper() {
  Reader &r = TheReader();
  int16_t code = 0;
  while (nextDataLine()) {
    const char *p = Current();
    if (p[0] == '.') {
      if (!startsWith(p, ".COD")) return;
      r.pending = false;
      int16_t v = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, v, ok, errors);
      // An unreadable or out-of-range code selects code 0 rather than keeping the previous one.
      code = ok == 1 && v >= 0 && v < kTrackCodes ? v : 0;
      continue;
    }
    r.pending = false;
    if (p[0] != '/') continue;
    resetObs(g_obs);
    bool overflow = false, bad = false;
    const char *q = p + 1;
    for (;;) {
      int16_t x = 0, y = 0, ok = 0;
      int32_t errors = 0;
      q = ParseDec2Mils(q, x, ok, errors);
      q = ParseDec2Mils(q, y, ok, errors);
      // Reading goes on after a bad coordinate, so that the rest of the shape's lines are used up.
      // The flag then stops it from being stored.
      if (errors) bad = true;
      addCorner(g_obs, (x - g_part.ox) * kUnit, (y - g_part.oy) * kUnit, 0, overflow);
      q = skipWhite(q);
      if (*q == 'L') {
        int16_t layer = 0;
        readInt(q + 1, layer, ok, errors);
        if (errors || layer < 0 || layer > kCadLayers) {
          LineWarning(Msg<5411>().c_str());
        } else if (!bad && !overflow) {
          storeCopper(g_obs, code, layer);
        }
        break;
      }
      // The shape goes on on the next line; a section or shape line ends
      // it unfinished.
      if (!nextDataLine()) break;
      q = Current();
      if (q[0] == '.' || q[0] == '/') {
        // This line is left pending, so the outer loop can take it as the next shape or as the end
        // of the section.
        LineWarning(Msg<5411>().c_str());
        break;
      }
      r.pending = false;
    }
    resetObs(g_obs);
  }
}

// ---- ".CMP": the parts ---------------------------------------------------

int16_t sharedEmptyThru() {
  Import &im = TheImport();
  // The padstack is made on first use and its index kept in the import, so all parts without pads
  // share it.
  if (!im.emptyThru) {
    im.emptyThru = ThruCreate();
    Thru t;
    DbDefault(KIND_THRU, &t, im.emptyThru);
    ThruPut(im.emptyThru, &t);
  }
  return im.emptyThru;
}

// The name is the key by which components find the part: number 12 gives "L 12". readComponent
// builds the same text for its search, so the two formats must stay alike.
void nameFootprint(Sym &s, int16_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "L %d", number);
  s.hdr.name = NameCreate(name);
}

void runSubSection(const char *p) {
  TheReader().pending = false;
  // Checked after the section line is consumed, so the caller's search moves on to the next line
  // instead of meeting this one again.
  if (g_part.footprint == 0) {
    LineWarning(Msg<5418>().c_str());
    return;
  }
  if (startsWith(p, ".OUT"))
    parseCompOutline();
  else if (startsWith(p, ".CTX"))
    ParseCompString();
  else
    ParseCompCopper();
}

bool isSubSection(const char *p) {
  return startsWith(p, ".OUT") || startsWith(p, ".CTX") || startsWith(p, ".CCP");
}

// The pads of a part after its ".PAD" line; false when the part is abandoned.
bool readPads(int16_t number, int16_t pads) {
  Import &im = TheImport();
  Reader &r = TheReader();
  for (int16_t j = 1; j <= pads; ++j) {
    if (!nextDataLine()) return false;
    r.pending = false;
    int16_t x = 0, y = 0, pad = 0, ok = 0;
    int32_t errors = 0;
    const char *q = ParseDec2Mils(Current(), x, ok, errors);
    q = ParseDec2Mils(q, y, ok, errors);
    // The pad number has its own error count, so it gets its own warning even when the coordinates
    // on the line are also bad.
    int32_t padErrors = 0;
    readInt(q, pad, ok, padErrors);
    // The range of pad numbers depends on the file version: 200 is accepted from version 12 on and
    // refused before that.
    const int limit = im.version >= 12 ? 256 : 128;
    // A zero entry in padNumber means that no padstack is known for this number, and the part is
    // abandoned.
    if (padErrors || pad < 0 || pad >= limit || im.padNumber[0][pad] == 0) {
      LineWarning(Msg<5440>().c_str());
      return false;
    }
    if (errors) return false;
    g_sym.pad[j].x = (x - g_part.ox) * kUnit;
    g_sym.pad[j].y = (y - g_part.oy) * kUnit;
    g_sym.pad[j].thru = im.padNumber[0][pad];
    if (im.debugLib && DebugMode)
      OutFormat("  [%d, %d] padstack [%d] = %d, line->%s", int(x), int(y), int(pad),
                int(g_sym.pad[j].thru), Current());
  }
  (void)number;
  return true;
}

// One part from its part line; the line is consumed.
void readPart(const char *line) {
  Reader &r = TheReader();
  int16_t number = 0, pads = 0, ok = 0;
  int32_t errors = 0;
  const char *q = readInt(line + 1, number, ok, errors);
  readInt(q, pads, ok, errors);
  if (errors) return LineWarning(Msg<5420>().c_str());
  if (pads < 0 || pads > SYM_MAX_PADS) return LineWarning(Msg<5425>().c_str());
  const int16_t fp = SymCreate();
  SymGet(fp, &g_sym);
  // Set at once, so that sub-sections after a part with no pads go to this footprint with origin
  // 0, 0.
  g_part = {fp, 0, 0};
  if (pads == 0) {
    g_sym.hdr.pads = 1;
    // The pad keeps the name the library gives it: the board holds no pad
    // without one.
    const uint32_t padName = g_sym.pad[1].name;
    g_sym.pad[1] = SymPad{};
    g_sym.pad[1].name = padName;
    g_sym.pad[1].thru = sharedEmptyThru();
    nameFootprint(g_sym, number);
    if (DebugMode) OutStr("parseLib: no pads");
    SymPut(fp, &g_sym);
    return;
  }
  if (!nextDataLine()) return;
  r.pending = false;
  int16_t ox = 0, oy = 0, other = 0;
  q = ParseDec2Mils(Current(), ox, ok, errors);
  q = ParseDec2Mils(q, oy, ok, errors);
  q = ParseDec2Mils(q, other, ok, errors);
  ParseDec2Mils(q, other, ok, errors);
  if (errors) return LineWarning(Msg<5430>().c_str());
  // The origin must be known before any sub-section is read, as outlines, texts, copper and pads
  // all subtract it. With an origin x of 500, a pad at 620 is stored at 120 units.
  g_part = {fp, ox, oy};
  while (findLineStart(".")) {
    const char *p = Current();
    if (startsWith(p, ".PAD")) {
      r.pending = false;
      break;
    }
    if (startsWith(p, ".COD")) {
      r.pending = false;
      continue;
    }
    if (isSubSection(p)) {
      runSubSection(p);
      continue;
    }
    // An unexpected section is consumed and ends the part before its pads are read.
    r.pending = false;
    return LineWarning(Msg<5435>().c_str());
  }
  // The sub-section readers stored their records: the footprint is read
  // again so that its pads go into what it holds now.
  SymGet(fp, &g_sym);
  if (!readPads(number, pads)) return;
  // The pad count and name are set only after every pad was read, and the name is what makes the
  // part findable.
  g_sym.hdr.pads = pads;
  nameFootprint(g_sym, number);
  SymPut(fp, &g_sym);
  if (DebugMode) OutFormat("Lib %c %d, pads %d, symbol %d", 'L', int(number), int(pads), int(fp));
  frame::StatusPrintf(10, "%s", Msg<5450>(int(fp)).c_str());
}

} // namespace

// Looks for lines that begin with "L" or a dot. Any dot line that isn't a pad, code or sub-section
// line ends the section and stays pending for the caller.
void parseLib() {
  Reader &r = TheReader();
  g_part = {};
  while (!frame::AskInterrupt()) {
    if (!findLineStart("L.")) return;
    const char *p = Current();
    if (TheImport().debugLib && DebugMode) OutFormat("Searching next LIB->%s", p);
    if (startsWith(p, ".PAD") || startsWith(p, ".COD")) {
      r.pending = false;
      continue;
    }
    if (isSubSection(p)) {
      runSubSection(p);
      continue;
    }
    if (p[0] == '.') return;
    r.pending = false;
    // The text is copied because readPart moves the reader on to further lines.
    const std::string line = p;
    readPart(line.c_str());
  }
  // Reached only when the user interrupts, since the other ways out return from inside the loop.
  TheImport().interrupted = true;
}

// ---- ".COM": the components ----------------------------------------------

namespace {

// Indexed by the component's side, 0 to 3. Side 1 of part 12 is looked up as "L 12TOP".
const char *kSideSuffix[4] = {"", "TOP", "BTM", "OUT"};
// Each entry must equal the side suffix followed by "-M", because createMirrorLib builds the name
// that way from the side variant. Otherwise a variant would never be found again and would be made
// anew for each component.
const char *kMirrorSuffix[4] = {"-M", "TOP-M", "BTM-M", "OUT-M"};

std::map<int16_t, int16_t> g_mirrorThru; // padstack -> its mirror image

// Leads from a padstack back to its pad number in the file, or gives -1 when the padstack didn't
// come from one.
int padNumberOf(int16_t thru) {
  auto it = TheImport().padNumberOfThru.find(thru);
  return it == TheImport().padNumberOfThru.end() ? -1 : it->second;
}

// Gives the padstack that keeps only the outer pads of the side: 1 the top, 2 the bottom, 3 both.
// The result is cached by side and pad number, so parts that use the same pad share it. With -1
// the caller keeps the padstack it has.
int16_t boardSidePad(int16_t thru, int side) {
  Import &im = TheImport();
  if (side < 1 || side > 3) return -1;
  const int n = padNumberOf(thru);
  if (n < 0) return -1;
  if (im.padNumber[side][n]) return im.padNumber[side][n];
  const int16_t top = boardLayerOf("TOP"), bot = boardLayerOf("BOT");
  Thru t;
  ThruGet(im.padNumber[0][n], &t);
  for (int16_t l = 1; l <= kMapLayers; ++l) {
    // Inner layers are cleared for every side. For side 1 only the first half can be true, for
    // side 2 only the second, and for side 3 either.
    const bool kept = (side != 2 && l == top) || (side != 1 && l == bot);
    if (!kept) t.pad[l] = PadShape{};
  }
  const int16_t index = ThruCreate();
  Thru fresh;
  ThruGet(index, &fresh);
  // The copied padstack carries the id of its source, so the new record's own id is put in its
  // place.
  t.id = fresh.id;
  char name[16];
  // The name is one less than the index, so index 41 is named "40".
  std::snprintf(name, sizeof name, "%d", index - 1);
  t.name = NameCreate(name);
  ThruPut(index, &t);
  im.padNumber[side][n] = index;
  // The variant is entered too, so padNumberOf leads from it back to the same pad number.
  im.padNumberOfThru[index] = n;
  if (im.debugCom && DebugMode) OutFormat("New Pad index %d, boardside %d", int(index), side);
  return index;
}

int16_t namedFootprint(const std::string &name) { return SymFind(name.c_str()); }

std::string footprintName(int16_t fp) {
  SymHeader h;
  SymGetHeader(fp, &h);
  return h.name ? NameStr(h.name) : "";
}

// Copies the header and pads under a new name and swaps each padstack for its side variant.
// Outlines and texts are separate records, which copyDetails brings over.
int16_t createBoardSideLib(int16_t fp, int side) {
  SymGet(fp, &g_sym2);
  for (int j = 1; j <= g_sym2.hdr.pads; ++j) {
    const int16_t v = boardSidePad(g_sym2.pad[j].thru, side);
    // A pad with no side variant keeps its full padstack.
    if (v > 0) g_sym2.pad[j].thru = v;
  }
  const std::string name = footprintName(fp) + kSideSuffix[side];
  const int16_t index = SymCreate();
  g_sym2.hdr.name = NameCreate(name.c_str());
  g_sym2.hdr.id = 0;
  Sym fresh;
  (void)fresh;
  SymHeader h;
  // The new record's id is fetched before the put, because g_sym2 came from another footprint and
  // would overwrite it.
  SymGetHeader(index, &h);
  g_sym2.hdr.id = h.id;
  SymPut(index, &g_sym2);
  return index;
}

// Compares layer by layer with extents 0 and 2 exchanged and extents 1 and 3 unchanged. Extents 5,
// 3, 10, 3 are thus the mirror of 10, 3, 5, 3, and a padstack whose extents 0 and 2 are equal on
// each layer mirrors itself.
bool isMirrorOf(const Thru &a, const Thru &p, int16_t layers) {
  for (int16_t l = 1; l <= layers && l < LEV_SLOTS; ++l) {
    const PadShape &x = a.pad[l], &y = p.pad[l];
    if (x.shape != y.shape || x.extent[0] != y.extent[2] || x.extent[2] != y.extent[0] ||
        x.extent[1] != y.extent[1] || x.extent[3] != y.extent[3])
      return false;
  }
  return true;
}

// Tries the cache first, then the padstacks already on the board, and makes a new one only when
// neither has a match. A symmetrical padstack therefore doesn't lead to a new record.
int16_t mirrorThru(int16_t thru) {
  auto it = g_mirrorThru.find(thru);
  if (it != g_mirrorThru.end()) return it->second;
  Db h;
  DbGet(&h);
  Thru p, a;
  ThruGet(thru, &p);
  int16_t found = 0;
  for (int16_t i = 1; i <= h.thruCount && !found; ++i) {
    ThruGet(i, &a);
    if (isMirrorOf(a, p, h.layerCount)) found = i;
  }
  if (!found) {
    found = ThruCreate();
    ThruGet(found, &a);
    for (int16_t l = 1; l <= h.layerCount && l < LEV_SLOTS; ++l) {
      a.pad[l] = p.pad[l];
      std::swap(a.pad[l].extent[0], a.pad[l].extent[2]);
    }
    const std::string name = std::string(p.name ? NameStr(p.name) : "") + "-M";
    a.name = NameCreate(name.c_str());
    ThruPut(found, &a);
  }
  // Matches found on the board are remembered as well as new ones, which saves the search through
  // all padstacks for the next pad.
  g_mirrorThru[thru] = found;
  return found;
}

int16_t createMirrorLib(int16_t fp) {
  SymGet(fp, &g_sym2);
  for (int j = 1; j <= g_sym2.hdr.pads; ++j) {
    // Turning over x moves the pad, and the mirrored padstack turns the pad's own shape. Both are
    // needed when a pad reaches further to one side than to the other.
    g_sym2.pad[j].x = -g_sym2.pad[j].x;
    g_sym2.pad[j].thru = mirrorThru(g_sym2.pad[j].thru);
  }
  const std::string name = footprintName(fp) + "-M";
  const int16_t index = SymCreate();
  SymHeader h;
  SymGetHeader(index, &h);
  g_sym2.hdr.id = h.id;
  g_sym2.hdr.name = NameCreate(name.c_str());
  SymPut(index, &g_sym2);
  return index;
}

// Moves the two top detail layers to their bottom partners. A layer stays as it is when the board
// has no such partner, and so does any other layer.
int16_t otherSideLayer(int16_t layer) {
  const int16_t sst = boardLayerOf("SST"), ast = boardLayerOf("AST");
  if (layer == sst && sst > 0) return boardLayerOf("SSB") > 0 ? boardLayerOf("SSB") : layer;
  if (layer == ast && ast > 0) return boardLayerOf("ASB") > 0 ? boardLayerOf("ASB") : layer;
  return layer;
}

// The footprint details of the library footprint copied to the new one.
void copyDetails(int16_t to, int16_t from, bool flipSide, bool mirrored) {
  // The indices are gathered first, so the walk along the chains is over before new records are
  // added.
  std::vector<int16_t> obstacles, texts;
  for (int16_t o = ObsSymFirst(from); o; o = ObsNext(o))
    obstacles.push_back(o);
  for (int16_t t = TextSymFirst(from); t; t = TextNext(t))
    texts.push_back(t);
  for (int16_t o : obstacles) {
    ObsGet(o, &g_obs);
    // Type 7 is what finishOutline stores. Copper shapes have type 0 and aren't copied.
    if (g_obs.type != 7) continue;
    if (mirrored)
      for (int k = 0; k < g_obs.corners; ++k) {
        g_obs.corner[k].x = -g_obs.corner[k].x;
        // A mirrored arc turns the other way round its centre.
        if (g_obs.corner[k].direction == 1)
          g_obs.corner[k].direction = 2;
        else if (g_obs.corner[k].direction == 2)
          g_obs.corner[k].direction = 1;
      }
    g_obs.owner = to;
    storeObstacle(g_obs, flipSide ? otherSideLayer(g_obs.layer) : g_obs.layer, false);
  }
  for (int16_t t : texts) {
    Text rec;
    TextGet(t, &rec);
    if (rec.type != 6) continue;
    const int16_t index = TextCreate();
    Text copy;
    DbDefault(KIND_TEXT, &copy, index);
    const uint32_t name = copy.name;
    const int32_t id = copy.id;
    copy = rec;
    // The copy needs its own name and id, so those of the new record replace the ones taken over
    // from the source.
    copy.name = name;
    copy.id = id;
    copy.owner = to;
    if (flipSide) copy.layer = uint8_t(otherSideLayer(copy.layer));
    if (mirrored) {
      copy.x = -copy.x;
      copy.flags |= 0x1;
    }
    TextPut(index, &copy);
  }
}

// The footprint of a component of library footprint lib on side s, mirrored m.
int16_t componentFootprint(int16_t lib, int s, int m, uint32_t compName) {
  const std::string base = footprintName(lib);
  // A side outside 1 to 3 counts as no side, which also keeps the suffix index within its table.
  if (s < 1 || s > 3) s = 0;
  if (s == 0 && m == 0) return lib;
  int16_t side = lib;
  if (s != 0) {
    side = namedFootprint(base + kSideSuffix[s]);
    if (!side) {
      side = createBoardSideLib(lib, s);
      if (m == 0) copyDetails(side, lib, s == 2, false);
      updatePinName(side, compName);
    }
    if (m == 0) return side;
  }
  int16_t mirrored = namedFootprint(base + kMirrorSuffix[s]);
  if (!mirrored) {
    mirrored = createMirrorLib(side);
    // Details move to the bottom layers for side 2, and also for a mirrored part with no side.
    // With side 1 or 3 they are mirrored but keep their layers.
    copyDetails(mirrored, lib, s == 0 || s == 2, true);
    updatePinName(mirrored, compName);
  }
  return mirrored;
}

uint32_t refDesLayers(int s, int m) {
  // The same rule as for the mirrored footprint details, so the reference text lies on the same
  // side as the outline.
  const bool bottom = s == 2 || (s == 0 && m == 1);
  uint32_t mask = 0;
  mask |= LayerBit26(boardLayerOf(bottom ? "SSB" : "SST"));
  mask |= LayerBit26(boardLayerOf(bottom ? "ASB" : "AST"));
  return mask;
}

// Makes one text for each reference layer, placed by the component line's own text fields.
// Mirroring negates x and exchanges rotations 1 and 3, while 0 and 2 stay the same.
void makeRefText(int16_t comp, const std::string &name, int16_t rotation, int16_t tx, int16_t ty,
                 int s, int m) {
  int16_t width = 0;
  const int16_t height = textSize(0, &width);
  const uint32_t mask = refDesLayers(s, m);
  for (int16_t l = 1; l <= kMapLayers; ++l) {
    if (!(mask & LayerBit26(l))) continue;
    const int16_t index = TextCreate();
    Text t;
    DbDefault(KIND_TEXT, &t, index);
    lstrCpy(t.string, sizeof t.string, name.c_str());
    t.type = 1;
    // A component owner is stored as a negative index, which tells it apart from the footprint
    // texts with their positive owner.
    t.owner = int16_t(-comp);
    t.H = int32_t(height) * kUnit;
    t.W = int32_t(width) * kUnit;
    t.x = int32_t(tx) * kUnit;
    t.y = int32_t(ty) * kUnit;
    int16_t r = rotation;
    if (m == 1) {
      t.x = -t.x;
      r = r == 1 ? 3 : r == 3 ? 1 : r;
      t.flags |= 0x1;
    }
    t.rotation = int16_t(r * 5400);
    t.layer = uint8_t(l);
    TextPut(index, &t);
  }
}

// Nothing is created until the whole line has been read and checked, so a faulty line leaves only
// a warning behind. The fields are the name, an optional text placement, then the part, side,
// rotation, position, fixed flag and mirror flag.
void readComponent(const char *line) {
  if (!std::isalpha(static_cast<unsigned char>(line[0]))) return LineWarning(Msg<5315>().c_str());
  const char *end = skipWord(line);
  std::string name(line, end);
  if (name.size() > 255) {
    name.resize(255);
    LineWarning(Msg<5320>().c_str());
  }
  const char *p = skipWhite(end);
  int16_t trot = 0, tx = 0, ty = 0, unused = 0, ok = 0;
  int32_t errors = 0;
  // The text placement may be left out, in which case the part field follows the name directly and
  // the text values stay 0.
  if (*p != 'L') {
    p = readInt(p, trot, ok, errors);
    p = ParseDec2Mils(p, tx, ok, errors);
    p = ParseDec2Mils(p, ty, ok, errors);
    p = readInt(p, unused, ok, errors);
    if (errors) return LineWarning(Msg<5325>().c_str());
    p = skipWhite(p);
  }
  if (!std::isalpha(static_cast<unsigned char>(*p))) return LineWarning(Msg<5330>().c_str());
  // Skips the letters before the part number, so "L12" gives part 12.
  while (std::isalpha(static_cast<unsigned char>(*p)))
    ++p;
  int16_t part = 0, side = 0, rot = 0, x = 0, y = 0, fixed = 0, mirror = 0;
  p = readInt(p, part, ok, errors);
  if (errors) return LineWarning(Msg<5335>().c_str());
  p = readInt(p, side, ok, errors);
  if (errors) return LineWarning(Msg<5340>().c_str());
  p = readInt(p, rot, ok, errors);
  p = ParseDec2Mils(p, x, ok, errors);
  p = ParseDec2Mils(p, y, ok, errors);
  p = readInt(p, fixed, ok, errors);
  // The placement must be read whole: a component placed at a made-up
  // position would be saved as if the file had said so.
  if (errors) return LineWarning(Msg<5346>().c_str());
  int32_t mirrorErrors = 0;
  // Mirror has an error count of its own, so that a bad value gets a different warning from a bad
  // placement.
  readInt(p, mirror, ok, mirrorErrors);
  if (mirrorErrors || (mirror != 0 && mirror != 1)) return LineWarning(Msg<5345>().c_str());
  char libName[32];
  std::snprintf(libName, sizeof libName, "L %d", part);
  const int16_t lib = SymFind(libName);
  if (!lib) return;
  const uint32_t compName = NameCreate(name.c_str());
  // Must come before the variants are made, since they copy their pads, names included, from this
  // footprint.
  updatePinName(lib, compName);
  const int16_t fp = componentFootprint(lib, side, mirror, compName);
  const int16_t comp = CompCreate();
  Comp c;
  CompGet(comp, &c);
  c.name = compName;
  c.x = int32_t(x) * kUnit;
  c.y = int32_t(y) * kUnit;
  // Only the lowest two bits count, so a rotation of 5 is taken as 1 and stored as 5400.
  c.rotation = int16_t((rot & 3) * 5400);
  c.footprint = fp;
  if (mirror == 1) c.flags |= COMP_FLAG_MIRRORED;
  if (fixed == 1) c.flags |= COMP_FLAG_FIXED;
  CompPut(comp, &c);
  CompGet(comp, &c);
  if (TheImport().debugCom && DebugMode) {
    OutFormat("COM line ->%s", line);
    OutFormat("  Lib name %s, # %d, [%ld, %ld] rot %d, symbol %d", libName, int(part), long(c.x),
              long(c.y), int(c.rotation), int(fp));
  }
  makeRefText(comp, name, trot, tx, ty, side, mirror);
  frame::StatusPrintf(11, "%s", Msg<5370>(int(comp)).c_str());
}

} // namespace

// Handles one component on each line. ".REM" lines are skipped, and any other dot line ends the
// section and stays pending for the caller.
void parseCom() {
  Reader &r = TheReader();
  if (DebugMode) OutStr("ParseCom");
  while (!frame::AskInterrupt()) {
    if (!nextDataLine()) return;
    const char *p = Current();
    if (p[0] == '.') {
      if (!startsWith(p, ".REM")) return;
      r.pending = false;
      continue;
    }
    r.pending = false;
    const std::string line = p;
    readComponent(line.c_str());
  }
  TheImport().interrupted = true;
}

} // namespace cadstar
