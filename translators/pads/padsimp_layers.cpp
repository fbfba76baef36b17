// The extractor's layer map (settings section PADSXMAPPING): the board
// layers each PADS layer number stands for, and the lookups by PADS layer
// and by role word that the sections place their items with.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/records.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {
namespace {

// Tells an inner-layer word: anything beginning with "IN", or one of I10, I11 and I12.
// BuildLayermap advances the inner counter by it and InnerLayerMask picks slots by it, so a
// changed rule shifts both.
bool isInnerWord(const std::string &w) {
  return w.rfind("IN", 0) == 0 || w == "I10" || w == "I11" || w == "I12";
}

int16_t lookupLayer(const char *word) { return ResolveLayerWord(word); }

} // namespace

// Tries LevFind, then LevLibFind, then the nicknames; 0 means that none of them knows the word.
// The nickname step writes to the store: for "IN12" it finds the layer nicknamed "I12" and changes
// that nickname to "IN12".
int16_t ResolveLayerWord(const char *text) {
  int16_t lev = LevFind(text);
  if (lev > 0) return lev;
  lev = LevLibFind(text);
  if (lev > 0) return lev;
  // "IN10" to "IN16" are nicknamed "I10" to "I16" on a template; the layer
  // found takes the name as the map writes it.
  if (std::strlen(text) == 4 && std::strncmp(text, "IN1", 3) == 0 && text[3] >= '0' &&
      text[3] <= '6') {
    char nick[4] = {'I', '1', text[3], '\0'};
    lev = LevNickFind(nick);
    if (lev > 0) {
      Lev l;
      LevGet(lev, &l);
      l.nickname = NameCreate(text);
      LevPut(lev, &l);
      return lev;
    }
  }
  return 0;
}

int BuildLayermap() {
  Run &g = R();
  if (!frame::LayerMapOpen("PADSXMAPPING")) return 0;
  char key[256], value[256];
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    if (!*value) continue;
    int n = pads::LayerKeyNumber(key);
    if (n > 30) SwError("%s", LangStr(41014));
    LayerSlot &slot = g.map[n];
    // A key given twice starts afresh here, so its last line with a value wins.
    slot = LayerSlot{};
    slot.key = NameCreate(key);
    for (char *c = value; *c; ++c)
      *c = char(std::toupper(static_cast<unsigned char>(*c)));
    std::string_view rest = value;
    std::string word;
    uint32_t mask = 0;
    bool routing = false;
    int count = 0;
    while (frame::NextLayerMapWord(rest, word)) {
      // ETCH and COPPER are flags, not layers: they are not counted and take effect after the
      // loop, so their place in the line makes no difference.
      if (word == "ETCH" || word == "COPPER") {
        routing = true;
        continue;
      }
      if (word == "DEFAULT")
        pads::DefaultLayerName(word, n, g.maxLayer, g.innerCounter, g.innerCount);
      else if (isInnerWord(word))
        ++g.innerCounter;
      uint32_t handle = NameCreate(word.c_str());
      ++count;
      OutFormat("Nick %d %s", count, word.c_str());
      int16_t lev = 0, lo = 0, hi = 0;
      if (frame::checkLayerNickNames(handle, &lev, &lo, &hi, &lookupLayer) != 1) {
        char text[300];
        std::snprintf(text, sizeof text, "nickName %.255s not matched", word.c_str());
        LogStr(text);
      }
      if (lo > hi) std::swap(lo, hi);
      if (lev) mask |= frame::LayerBit(lev);
      if (lo) mask |= frame::LayerRangeBits(lo, hi);
      // The first layer word becomes the slot's nickname, which the lookups below go by; later
      // words only add to the mask.
      if (count == 1) slot.nick = handle;
    }
    slot.mask = mask;
    if (routing) frame::MarkRoutingLayers(mask);
    OutFormat("BuildLayermap: layer %s =  %ld", key, long(mask));
  }
  return frame::LayerMapClose();
}

uint32_t PadsLayerMask(int n) { return n >= 1 && n <= 30 ? R().map[n].mask : 0; }

// The board layer of a PADS layer that stands for exactly one: -1 for a number outside 1 to 30, 0
// for no layer or several. m & (m - 1) clears the lowest set bit, so a nonzero rest means several.
// Mask 0x8 is shifted three times and gives layer 4.
int PadsLayerLev(int n) {
  if (n < 1 || n > 30) return -1;
  uint32_t m = R().map[n].mask;
  if (m == 0 || (m & (m - 1))) return 0;
  int lev = 1;
  while (!(m & 1)) {
    m >>= 1;
    ++lev;
  }
  return lev;
}

uint32_t AllMappedLayers() {
  uint32_t m = 0;
  for (int n = 1; n <= 30; ++n)
    m |= R().map[n].mask;
  return m;
}

namespace {
std::string nickText(int n) {
  uint32_t h = R().map[n].nick;
  return h ? NameStr(h) : "";
}
} // namespace

uint32_t InnerLayerMask() {
  uint32_t m = 0;
  for (int n = 1; n <= 30; ++n)
    if (R().map[n].nick && isInnerWord(nickText(n))) m |= R().map[n].mask;
  return m;
}

// The first slot whose nickname is word. Without one, "TOP" falls back to slot 1 and any other
// word to slot maxLayer.
int TopBotSlot(const char *word) {
  for (int n = 1; n <= 30; ++n)
    if (R().map[n].nick && nickText(n) == word) return n;
  return std::strcmp(word, "TOP") == 0 ? 1 : R().maxLayer;
}

int MapSlotByKey(const char *text) {
  for (int n = 1; n <= 30; ++n)
    if (R().map[n].key && std::strcmp(NameStr(R().map[n].key), text) == 0) return n;
  return 0;
}

// Finds the board layer for a role word, or 0. When LevFind does not know the word itself, the way
// leads through the map: role to key, key to slot, slot's nickname to layer. The order of the
// roles array fixes the keys: "SST" is entry 4, so its key is "LAYER 22".
int PadsLayerFind(std::string_view role) {
  const std::string text(role);
  int16_t lev = LevFind(text.c_str());
  if (lev > 0) return lev;
  std::string key;
  if (text == "TOP")
    key = "LAYER 1";
  else if (text == "BOT") {
    int top = R().maxLayer;
    if (top >= 1 && top <= 30 && R().map[top].key) key = NameStr(R().map[top].key);
  } else {
    static const char *const roles[] = {"SMT", "SMB", "SPT", "SPB", "SST", "SSB", "AST", "ASB"};
    for (int i = 0; i < 8; ++i)
      if (text == roles[i]) key = "LAYER " + std::to_string(18 + i);
  }
  if (key.empty()) return 0;
  int slot = MapSlotByKey(key.c_str());
  if (!slot || !R().map[slot].nick) return 0;
  lev = LevFind(nickText(slot).c_str());
  return lev > 0 ? lev : 0;
}

bool LevIsRouting(int lev) {
  Lev l;
  LevGet(int16_t(lev), &l);
  return (l.flags & LEV_FLAG_ETCH) != 0;
}

} // namespace padsimp
