// The back-annotator's layer map from PROTELBMAPPING: the board layers of
// each Protel layer, the Protel layer a board layer is written as, the
// layers on the other side of a mirrored component, and the layer pairs of
// blind vias.
#include <cstring>

#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "translators/protel/protel_state.h"
#include "translators/protel/protelback_state.h"

namespace protelback {

void ResetLayerMapErrors();

namespace {

int keySlot(const char *key, void *) {
  const int n = LayerIndexOf(key);
  if (n == -1) LogLayerMapError(LangStr(59321), key);
  return n < 0 ? -1 : n;
}

void storeLine(int slot, const frame::LayerMapLine &line, void *) {
  R().layerMask[slot] = line.mask;
}

int16_t lookupLayer(const char *word) {
  int16_t l = LevFind(word);
  if (l == 0) l = LevLibFind(word);
  return l > 0 ? l : 0;
}

} // namespace

// The names are the extractor's: both programs number the layers alike.
int LayerIndexOf(const char *name) {
  protel::St().version = R().version;
  return protel::ProtelLayerIndex(name);
}

int BuildLayermap() {
  ResetLayerMapErrors();
  for (auto &m : R().layerMask)
    m = 0;
  frame::LayerMapOptions o;
  o.section = "PROTELBMAPPING";
  o.skipEmptyValue = false;
  o.upperCaseValue = false;
  o.routingWords = false;
  o.lookup = &lookupLayer;
  o.keySlot = &keySlot;
  o.store = &storeLine;
  o.countNickWords = false;
  o.entryDebugFormat = "BuildLayermap: layer %s = %ld";
  return frame::ReadLayerMap(o);
}

void SetPairMasks() {
  static const char *const kPairs[8][2] = {
      {"TOP", "MID 1"},   {"MID 2", "MID 3"},   {"MID 4", "MID 5"},   {"MID 6", "MID 7"},
      {"MID 8", "MID 9"}, {"MID 10", "MID 11"}, {"MID 12", "MID 13"}, {"MID 14", "BOT"}};
  Run &g = R();
  for (int p = 0; p < 8; ++p) {
    g.pairMask[p + 1] = 0;
    for (const char *name : kPairs[p]) {
      const int n = LayerIndexOf(name);
      if (n > 0) g.pairMask[p + 1] |= g.layerMask[n];
    }
  }
}

int ProtelLayerOfMask(uint32_t mask) {
  for (int i = 0; i < kLayers; ++i)
    if (R().layerMask[i] == mask) return i;
  return -1;
}

int FlipLayer(int index) {
  if (R().version < 6) {
    if (index < 0 || index > 13) return 0;
    switch (index) {
    case 1:
      return 6;
    case 6:
      return 1;
    case 7:
      return 8;
    case 8:
      return 7;
    default:
      return index;
    }
  }
  if (index < 0 || index > 34) return 0;
  static const int kSwaps[][2] = {{1, 16}, {17, 18}, {19, 20}, {21, 22}};
  for (const auto &s : kSwaps) {
    if (index == s[0]) return s[1];
    if (index == s[1]) return s[0];
  }
  return index;
}

} // namespace protelback
