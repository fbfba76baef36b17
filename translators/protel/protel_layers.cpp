// The Protel layer numbering of both file versions, the layer map read from
// PROTELXMAPPING, and the set-up of the template board for the file: its
// units, the masks of the non-copper layers, and the padstacks of vias and
// plane connections.
#include <cstdio>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/thru.h"
#include "frame/layermap.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// The position of a name is its layer number in the file. Other functions use these numbers as
// literals, such as 9 and 10 for GND and PWR, so the order must not change.
const char *const kNames4[kProtelLayers] = {
    "",    "TOP", "MID 1", "MID 2",   "MID 3", "MID 4", "BOT", "TSILK", "BSILK",
    "GND", "PWR", "BOARD", "KEEPOUT", "MULTI", "",      "",    "",      "",
    "",    "",    "",      "",        "",      "",      "",    "",      "",
    "",    "",    "",      "",        "",      "",      "",    ""};
// Same rule for version 6: BOT is 16, the planes are 23 to 26 and MULTI is 34, and the range tests
// and mask lookups below depend on it.
const char *const kNames6[kProtelLayers] = {
    "",        "TOP",     "MID 1",   "MID 2",   "MID 3",   "MID 4",        "MID 5",
    "MID 6",   "MID 7",   "MID 8",   "MID 9",   "MID 10",  "MID 11",       "MID 12",
    "MID 13",  "MID 14",  "BOT",     "TSILK",   "BSILK",   "TPASTE",       "BPASTE",
    "TSOLDER", "BSOLDER", "PLANE 1", "PLANE 2", "PLANE 3", "PLANE 4",      "DRILLGUIDE",
    "KEEPOUT", "MECH 1",  "MECH 2",  "MECH 3",  "MECH 4",  "DRILLDRAWING", "MULTI"};
// Version 4 numbers as version 6 numbers (1 to 13).
const int kV4ToV6[14] = {0, 1, 2, 3, 4, 5, 16, 17, 18, 23, 24, 0, 28, 34};

int g_mapErrorLine = 17; // the layer map's own series of report lines

const char *const *ownTable() { return St().version >= 6 ? kNames6 : kNames4; }
const char *const *otherTable() { return St().version >= 6 ? kNames4 : kNames6; }

// Gives -1 for an unknown name, because 0 is a position in the table too.
int findIn(const char *const *table, const char *name) {
  for (int i = 0; i < kProtelLayers; ++i)
    if (std::strcmp(table[i], name) == 0) return i;
  return -1;
}

void logLayerMapError(const char *key) {
  char text[256];
  kv::MsgFormat<58414>(text, sizeof text, key);
  tr::StatusNext(g_mapErrorLine, text);
  tr::StatusNext(g_mapErrorLine, "");
  LogStr(text);
}

// Both failures give -1, but only a name unknown to both versions is reported. In a version 4 file
// MID 5 is passed over silently, as version 6 has it.
int keySlot(const char *key, void *) {
  const int n = ProtelLayerIndex(key);
  if (n == -1) logLayerMapError(key);
  return n < 0 ? -1 : n;
}

void storeLine(int slot, const frame::LayerMapLine &line, void *) {
  St().layerMap[slot] = {line.name, line.mask};
}

// The board's own layers come before the library's, and a negative result counts as not found.
int16_t lookupLayer(const char *word) {
  int16_t l = LevFind(word);
  if (l == 0) l = LevLibFind(word);
  return l > 0 ? l : 0;
}

// half is the radius, stored in every extent, so 20 mils make a pad 40 mils across.
PadShape roundPad(int32_t half) {
  PadShape p{};
  p.shape = PAD_ROUND;
  for (auto &e : p.extent)
    e = half;
  return p;
}

// Loads the record into t, overwriting what t held, and changes the name only in memory. The
// caller sets the pads after this call and then stores t with ThruPut.
void renameThru(int16_t index, const char *name, Thru &t) {
  ThruGet(index, &t);
  t.name = NameCreate(name);
}

} // namespace

int16_t LayerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

// The file's own version is searched first, since a shared name can have two numbers: BOT is 6 in
// version 4 and 16 in version 6. A name only the other version has gives -2, an unknown one -1.
int ProtelLayerIndex(const char *name) {
  const int n = findIn(ownTable(), name);
  if (n >= 0) return n;
  return findIn(otherTable(), name) >= 0 ? -2 : -1;
}

// A number out of range gives an empty mask, so callers can combine results without checking.
uint32_t LayerMask(int layer) {
  return layer >= 0 && layer < kProtelLayers ? St().layerMap[layer].mask : 0;
}

int MappedLayerIndex(const char *name) {
  const uint32_t handle = NameFind(name);
  // A zero handle must stop here, or it could match a slot that BuildLayerMap cleared.
  if (handle == 0) return 0;
  for (int i = 1; i < kProtelLayers; ++i)
    if (St().layerMap[i].name == handle) return i;
  return 0;
}

bool IsKeepoutLayer(int layer) {
  if (layer < 0 || layer >= kProtelLayers) return false;
  return std::strcmp(kNames4[layer], "KEEPOUT") == 0 || std::strcmp(kNames6[layer], "KEEPOUT") == 0;
}

bool IsDocumentLayer(int layer) {
  if (St().version >= 6) return layer >= 17 && layer <= 34;
  // BOARD has no version 6 number in kV4ToV6, so it is tested by itself. The others are
  // translated: 7 becomes 17 and counts, 6 becomes 16 and does not.
  if (layer == 11) return true;
  const int v6 = layer >= 1 && layer <= 13 ? kV4ToV6[layer] : 0;
  return v6 >= 17 && v6 <= 34;
}

int BuildLayerMap() {
  g_mapErrorLine = 17;
  // Cleared first so that no slot keeps a mask from an earlier map.
  for (auto &e : St().layerMap)
    e = {};
  frame::LayerMapOptions o;
  o.section = "PROTELXMAPPING";
  o.skipEmptyValue = false;
  o.upperCaseValue = false;
  o.routingWords = false;
  o.lookup = &lookupLayer;
  o.keySlot = &keySlot;
  o.store = &storeLine;
  o.countNickWords = false;
  o.entryDebugFormat = nullptr;
  return frame::ReadLayerMap(o);
}

// Converts the spacings of each layer from the template's units to the file's. It has to run
// before SetBoardUnits, which overwrites the UserDiv that is the old scale here.
void RescaleLevels() {
  Db h;
  DbGet(&h);
  const int32_t factor = St().version >= 6 && SubAtLeast(2.0) ? 6000 : 60;
  const int32_t div = h.UserDiv > 0 ? h.UserDiv : 1;
  for (int16_t n = 1; n <= h.layerCount; ++n) {
    Lev l;
    LevGet(n, &l);
    // The division comes first and keeps whole mils only: 1250 at 100 units to a mil gives 12,
    // then 72000 at 6000.
    for (int32_t *s : {&l.PP, &l.TP, &l.TT, &l.VV, &l.VP, &l.TV, &l.Stair})
      *s = *s / div * factor;
    LevPut(n, &l);
  }
}

void SetBoardUnits() {
  State &s = St();
  Db h;
  DbGet(&h);
  h.flags |= DB_FLAG_COMP_INNER_NEED | DB_FLAG_NO_OBS_EDIT | DB_FLAG_NO_COMP_EDIT;
  s.templateViaCount = h.viaCount;
  h.UserDiv = 60;
  if (s.version >= 6 && SubAtLeast(2.0)) {
    h.UserDiv = 6000;
    s.unitFactor = 6;
  }
  h.DisplayGrid = h.UserDiv;
  // DisplayGrid is one mil at this point, so this is the length of one unit in inches.
  h.InchFactor = 0.001 / h.DisplayGrid;
  h.Grid = 25 * h.UserDiv;
  for (auto &v : h.View)
    v = 0;
  h.DisplayPrecision = h.UserDiv;
  DbPut(&h);
  // Read back after storing, so that userDiv is the value the database holds.
  DbGet(&h);
  s.userDiv = h.UserDiv;
}

// Needs the map from BuildLayerMap, and has to come before CreatePlanePadstacks, which picks pad
// sizes by these masks.
void SetSpecialLayerMasks() {
  State &s = St();
  s.documentationMask = s.drillMask = s.planeMask = 0;
  for (const char *name : {"TSILK", "BSILK", "MECH 1", "MECH 2", "TPASTE", "BPASTE"})
    if (int n = MappedLayerIndex(name)) s.documentationMask |= LayerMask(n);
  for (const char *name : {"DRILLGUIDE", "DRILLDRAWING"})
    if (int n = MappedLayerIndex(name)) s.drillMask |= LayerMask(n);
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n) {
    Lev l;
    LevGet(n, &l);
    // Bit n - 1 stands for board layer n, so a mask has room for 32 layers.
    if (l.flags & LEV_FLAG_PLANE) s.planeMask |= 1u << (n - 1);
  }
}

// Padstack 1 is for vias and those from 2 on are for plane connections. Sizes are in mils times
// userDiv, so the units must be set already.
void CreatePlanePadstacks() {
  State &s = St();
  const int16_t layers = LayerCount();
  const int32_t mil = s.userDiv;
  // Must match the length of the v6 and v4 tables below, which are indexed up to it.
  const int count = s.version >= 6 ? 8 : 4;
  // A template with fewer padstacks than the plane connections need gets
  // the rest appended, so that any template carries the file.
  Db h;
  DbGet(&h);
  // With 3 padstacks in a version 6 template, six are added to reach the 9 needed.
  for (int i = h.thruCount; i < 1 + count; ++i)
    ThruCreate();
  char name[64];
  Thru t;
  kv::MsgFormat<58429>(name, sizeof name, 1);
  renameThru(1, name, t);
  for (int16_t n = 1; n <= layers; ++n) {
    const uint32_t bit = 1u << (n - 1);
    // Documentation layers are tested first, so a layer in both masks gets no pad.
    t.pad[n] = (s.documentationMask & bit) ? PadShape{}
               : (s.drillMask & bit)       ? roundPad(14 * mil)
                                           : roundPad(20 * mil);
  }
  ThruPut(1, &t);

  struct Plane {
    bool ground;
    long code;
  };
  const Plane v4[] = {{true, 2}, {true, 3}, {false, 4}, {false, 5}};
  const Plane v6[] = {{true, 1},  {true, 2},  {false, 4},  {false, 5},
                      {false, 7}, {false, 8}, {false, 10}, {false, 11}};
  const Plane *planes = s.version >= 6 ? v6 : v4;
  for (int i = 0; i < count; ++i) {
    if (planes[i].ground)
      kv::MsgFormat<58428>(name, sizeof name, planes[i].code);
    else
      kv::MsgFormat<58467>(name, sizeof name, planes[i].code);
    const int16_t index = int16_t(2 + i);
    renameThru(index, name, t);
    for (int16_t n = 1; n <= layers; ++n) {
      const uint32_t bit = 1u << (n - 1);
      // Version 6 sets the pad on every layer. Version 4 leaves documentation and plane layers as
      // renameThru loaded them, so the template's shapes survive there.
      if (s.version >= 6)
        t.pad[n] = (s.documentationMask & bit) ? PadShape{}
                   : (s.drillMask & bit)       ? roundPad(15 * mil)
                                               : roundPad(21 * mil);
      else if (!(s.documentationMask & bit) && !(s.planeMask & bit))
        t.pad[n] = roundPad(30 * mil);
    }
    ThruPut(index, &t);
  }
  s.planePadstackCount = int16_t(1 + count);
}

// Slots 27 and 33 are version 6 numbers that a version 4 key never reaches, so version 4 relies on
// the nicknames.
uint32_t DrillLayers() {
  uint32_t mask = LayerMask(27) | LayerMask(33);
  if (mask) return mask;
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n) {
    Lev l;
    LevGet(n, &l);
    const char *nick = l.nickname ? NameStr(l.nickname) : "";
    if (std::strcmp(nick, "DRL") == 0 || std::strcmp(nick, "DRD") == 0) mask |= 1u << (n - 1);
  }
  return mask;
}

uint32_t PlaneLayers() {
  uint32_t mask = St().version >= 6 ? LayerMask(23) | LayerMask(24) | LayerMask(25) | LayerMask(26)
                                    : LayerMask(9) | LayerMask(10);
  if (mask) return mask;
  // With no plane layer mapped, the layers flagged as planes on the board serve instead;
  // SetSpecialLayerMasks must have collected them.
  return St().planeMask;
}

// Takes version 6 layer numbers. On TOP and BOT kind 1 is solder and 2 is paste, while on MULTI
// kind 3 is paste and 4 is solder, for both sides at once. Other pairs give no layer.
uint32_t PasteSolderMask(int layer, int kind) {
  if (layer == 1 && kind == 1) return LayerMask(21);
  if (layer == 1 && kind == 2) return LayerMask(19);
  if (layer == 16 && kind == 1) return LayerMask(22);
  if (layer == 16 && kind == 2) return LayerMask(20);
  if (layer == 34 && kind == 3) return LayerMask(19) | LayerMask(20);
  if (layer == 34 && kind == 4) return LayerMask(21) | LayerMask(22);
  return 0;
}

} // namespace protel
