// The extractor's layer map: which board layers each CadStar layer number
// stands for, from the settings section CADSTARXMAPPING, and the layer
// questions the readers ask of the board.
#include <cctype>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "translators/cadstar/cdi_import.h"

namespace cadstar {
namespace {

int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

// The first run of decimal digits of key, -1 when it holds none.
int keyNumber(const char *key) {
  const char *p = key;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
    ++p;
  if (!*p) return -1;
  int n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) && n <= 32767)
    n = n * 10 + (*p++ - '0');
  return n;
}

int keySlot(const char *key, void *) {
  const int n = keyNumber(key);
  char text[300];
  std::snprintf(text, sizeof text, "buildLayerMap: layer %s %d", key, n);
  LogStr(text);
  // A key without a number says nothing about a layer: it maps none.
  if (n < 0) return -1;
  if (n > kCadLayers) SwError("%s", Msg<5870>(n).c_str());
  return n;
}

void store(int slot, const frame::LayerMapLine &line, void *) {
  Import &im = TheImport();
  im.layerKey[slot] = line.name;
  im.layerMask[slot] = line.mask;
  char text[300];
  std::snprintf(text, sizeof text, "BuildLayermap: layer %s =  %ld", line.key, long(line.mask));
  LogStr(text);
}

} // namespace

uint32_t LayerBit26(int layer) { return layer >= 1 && layer <= kMapLayers ? 1u << (layer - 1) : 0; }

uint16_t LevFlags(int16_t layer) {
  Lev l;
  LevGet(layer, &l);
  return l.flags;
}

const char *LevNick(int16_t layer, std::string &buffer) {
  Lev l;
  LevGet(layer, &l);
  buffer = l.nickname ? NameStr(l.nickname) : "";
  return buffer.c_str();
}

bool IsDrillLayer(int16_t layer) {
  std::string nick;
  LevNick(layer, nick);
  return (LevFlags(layer) & LEV_FLAG_DRILL) || nick == "DRD" || nick == "DRL";
}

int buildLayerMap() {
  Import &im = TheImport();
  im.layerMask[0] = 0;
  im.layerKey[0] = 0;
  frame::LayerMapOptions o;
  o.section = "CADSTARXMAPPING";
  o.lastMaskLayer = kMapLayers;
  o.keySlot = &keySlot;
  o.store = &store;
  o.entryDebugFormat = nullptr;
  const int result = frame::ReadLayerMap(o);
  // Without a key 0, layer 0 stands for the etch layers, those the map has
  // just made routing layers among them.
  if (!im.layerKey[0]) {
    const int16_t count = layerCount();
    for (int16_t n = 1; n <= kMapLayers && n <= count; ++n)
      if (LevFlags(n) & LEV_FLAG_ETCH) im.layerMask[0] |= LayerBit26(n);
  }
  return result;
}

int16_t boardLayerOf(const char *word) {
  static const char *const kWords[] = {"TOP", "BOT", "SST", "SSB", "DRD", "AST", "ASB"};
  for (const char *w : kWords)
    if (std::strcmp(w, word) == 0) return LevFind(word);
  return 0;
}

int16_t singleBoardLayer(int number) {
  if (number < 1 || number > kCadLayers) return -1;
  const uint32_t mask = TheImport().layerMask[number];
  for (int n = 1; n <= kMapLayers; ++n)
    if (mask == LayerBit26(n)) return int16_t(n);
  return 0;
}

uint32_t allPadLayers(int arg) {
  if (arg != -1) return 0;
  uint32_t mask = 0;
  const int16_t count = layerCount();
  for (int16_t n = 1; n <= count && n <= kMapLayers; ++n) {
    std::string nick;
    LevNick(n, nick);
    const bool keptDoc = nick == "DRD" || nick == "DRL" || nick == "SMT" || nick == "SMB";
    if ((LevFlags(n) & LEV_FLAG_DOC) && !keptDoc) continue;
    mask |= LayerBit26(n);
  }
  return mask;
}

} // namespace cadstar
