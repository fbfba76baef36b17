// The Tango layers, the layer map read from TANGOXMAPPING, and the masks
// that pads, vias and lines are drawn on.
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "translators/tango/tango_state.h"

namespace tango {
namespace {

// Maps Tango layer names to masks of board layers and answers which layers pads, vias and lines
// are drawn on. BuildLayermap fills the shared map through the callbacks keySlot and storeLine and
// must run before the mask functions are used; a layer it leaves out has mask 0, for which some of
// them fall back on the board's own layers. The position of a name in kNames is its Tango layer
// number, and isCopper and PadThruLayers use those numbers directly, so the order must not change.
const char *const kNames[kTangoLayers] = {"TOP",   "BOTTOM", "POWER", "GROUND", "MID_1",  "MID_2",
                                          "MID_3", "MID_4",  "TSILK", "BSILK",  "TSMASK", "BSMASK",
                                          "TASSY", "BASSY",  "BOARD", "CONNS",  "DRLDWG", "KEEPOUT",
                                          "TITLE", "MID_5",  "MID_6", "MID_7",  "MID_8"};

int keySlot(const char *key, void *) {
  const int n = TangoLayerIndex(key);
  if (n < 0) tr::LogLineError(St().reader, LangStr(49012), key);
  return n;
}

void storeLine(int slot, const frame::LayerMapLine &line, void *) {
  St().layerMap[slot] = {line.name, line.mask};
}

int16_t lookupLayer(const char *word) {
  int16_t l = LevFind(word);
  if (l == 0) l = LevLibFind(word);
  return l > 0 ? l : 0;
}

// Layer 1 is bit 0, so layer 3 gives 4. A layer outside the mask's range gives 0 instead of an
// invalid shift.
uint32_t bitOf(int16_t layer) { return layer >= 1 && layer <= kMaskLayers ? 1u << (layer - 1) : 0; }

uint32_t layersWithFlags(uint16_t flags) {
  uint32_t mask = 0;
  ForEachLayer(~0u, [&](int16_t n) {
    Lev l;
    LevGet(n, &l);
    if (l.flags & flags) mask |= 1u << (n - 1);
  });
  return mask;
}

} // namespace

int16_t LayerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

int TangoLayerIndex(const char *name) {
  for (int i = 0; i < kTangoLayers; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i;
  return -1;
}

uint32_t TangoLayerMask(int index) {
  return index >= 0 && index < kTangoLayers ? St().layerMap[index].mask : 0;
}

int BuildLayermap() {
  // Clearing first keeps entries of an earlier map from showing through.
  for (auto &e : St().layerMap)
    e = {};
  frame::LayerMapOptions o;
  o.section = "TANGOXMAPPING";
  o.skipEmptyValue = true;
  o.upperCaseValue = false;
  o.routingWords = true;
  o.lastMaskLayer = kMaskLayers;
  o.lookup = &lookupLayer;
  o.keySlot = &keySlot;
  o.store = &storeLine;
  o.countNickWords = false;
  o.entryDebugFormat = "BuildLayermap: layer %s = %ld";
  return frame::ReadLayerMap(o);
}

uint32_t LayerMaskByName(const char *name) {
  const int i = TangoLayerIndex(name);
  // A map line settles the mask even when that mask is 0; only an unmapped name is looked up among
  // the board's layers.
  if (i >= 0 && St().layerMap[i].name != 0) return St().layerMap[i].mask;
  return bitOf(LevFind(name));
}

uint32_t LayerWordMask(const std::string &word) {
  if (word == "AL") return layersWithFlags(LEV_FLAG_ETCH | LEV_FLAG_PLANE | LEV_FLAG_UNUSED);
  if (word == "TL") return LayerMaskByName("TOP");
  if (word == "BL") return LayerMaskByName("BOTTOM");
  return 0;
}

uint32_t DocumentationMask() {
  uint32_t mask = 0;
  for (const char *name : {"TSILK", "BSILK", "TASSY", "BASSY", "DRLDWG"})
    mask |= LayerMaskByName(name);
  return mask | bitOf(LevFind("SPT")) | bitOf(LevFind("SPB"));
}

uint32_t DrillLayers() {
  // Layer 16 is DRLDWG. Its mapping wins, and only without one are the board layers searched by
  // nickname.
  if (uint32_t mask = TangoLayerMask(16)) return mask;
  uint32_t mask = 0;
  ForEachLayer(~0u, [&](int16_t n) {
    Lev l;
    LevGet(n, &l);
    const char *nick = l.nickname ? NameStr(l.nickname) : "";
    if (std::strcmp(nick, "DRL") == 0 || std::strcmp(nick, "DRD") == 0) mask |= 1u << (n - 1);
  });
  return mask;
}

uint32_t PlaneLayers() {
  if (uint32_t mask = TangoLayerMask(2) | TangoLayerMask(3)) return mask;
  return layersWithFlags(LEV_FLAG_PLANE);
}

} // namespace tango
