// The layer-map reader.
#include "frame/layermap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/lev.h"

namespace frame {
namespace {

void noteIntRange(NoteIntRangeHook hook, const std::string &word) {
  if (hook) hook(word.c_str());
}

// A layer from lookup; results of 0 or below are none.
int16_t lookUp(LayerLookup lookup, const std::string &word) {
  // Zero and negative results both become 0, so callers can test a layer with a plain comparison
  // against 0.
  int16_t lev = lookup ? lookup(word.c_str()) : LevFind(word.c_str());
  return lev > 0 ? lev : 0;
}

int16_t layerCount() {
  Db hdr;
  DbGet(&hdr);
  return hdr.layerCount;
}

void logUnmatched(const std::string &word) {
  char line[kv::kTempBufSize];
  std::snprintf(line, sizeof line, "nickName %s not matched", word.c_str());
  LogStr(line);
}

// Resolves the words of one value into line.
void readWords(const LayerMapOptions &o, std::string value, LayerMapLine &line) {
  // value is the function's own copy, so the caller's text stays as written. ETCH, COPPER and ALL
  // are compared exactly, so without this step a lower-case "etch" is looked up as a layer name.
  if (o.upperCaseValue)
    for (char &c : value)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  std::string_view rest(value);
  std::string word;
  int nickWords = 0;
  while (NextLayerMapWord(rest, word)) {
    if (o.routingWords && (word == "ETCH" || word == "COPPER")) {
      line.routing = true;
      continue;
    }
    uint32_t handle = NameCreate(word.c_str());
    // Routing words have left the loop by now, so in "ETCH TOP" the word TOP counts as 1 and
    // becomes firstNick, even when it matches no layer.
    ++nickWords;
    if (kv::DebugLines()) OutFormat("Nick %d %s", o.countNickWords ? nickWords : 0, word.c_str());
    int16_t single = 0, low = 0, high = 0;
    if (!checkLayerNickNames(handle, &single, &low, &high, o.lookup, o.noteIntRange))
      logUnmatched(word);
    // This also voids a half-matched range: with low 3 and high 0 the swap gives low 0, and the
    // test of low below then adds nothing.
    if (high < low) std::swap(low, high);
    if (single <= o.lastMaskLayer) line.mask |= LayerBit(single);
    // With 40 board layers and lastMaskLayer 30, "ALL" gives low 1 and high 40, cut here to bits 0
    // to 29.
    if (low) line.mask |= LayerRangeBits(low, std::min<int>(high, o.lastMaskLayer));
    if (nickWords == 1) line.firstNick = handle;
  }
}

struct TableContext {
  std::vector<LayerMapEntry> *table;
};

// The slot is ignored because entries simply follow line order. line.key is left out because it
// points into the reader's buffer; the handles stand in for it.
void storeInTable(int, const LayerMapLine &line, void *context) {
  static_cast<TableContext *>(context)->table->push_back({line.name, line.mask, line.firstNick});
}

} // namespace

uint32_t LayerBit(int n) { return n >= 1 && n <= 32 ? uint32_t(1) << (n - 1) : 0; }

uint32_t LayerRangeBits(int low, int high) {
  uint32_t bits = 0;
  if (low <= 0) return 0;
  // Layers 2 to 4 give 2 | 4 | 8 = 14; a high below low gives 0.
  for (int n = low; n <= high && n <= 32; ++n)
    bits |= LayerBit(n);
  return bits;
}

bool NextLayerMapWord(std::string_view &rest, std::string &word) {
  if (rest.empty()) return false;
  size_t sep = rest.find_first_of(" ,");
  word.assign(rest.substr(0, sep));
  if (sep == std::string_view::npos) {
    rest = {};
  } else {
    rest.remove_prefix(sep + 1);
    // Only blanks are skipped, so "A, B" gives A and B, while "A ,B" gives A, an empty word and B.
    // A trailing separator leaves rest empty and yields no further word.
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
  }
  return true;
}

int checkLayerNickNames(uint32_t word, int16_t *single, int16_t *low, int16_t *high,
                        LayerLookup lookup, NoteIntRangeHook noteInt) {
  int16_t count = layerCount();
  *single = *low = *high = 0;
  std::string text = NameStr(word);
  if (text == "ALL") {
    *low = 1;
    *high = count;
    return 1;
  }
  // A range such as "INT1-INT3" reaches the hook three times: whole here, then once for each half.
  if (text.rfind("INT", 0) == 0) noteIntRange(noteInt, text);
  size_t hyphen = text.find('-');
  if (hyphen == std::string::npos) {
    *single = lookUp(lookup, text);
    return *single != 0;
  }
  std::string first = text.substr(0, hyphen);
  size_t second = text.find_first_not_of(' ', hyphen + 1);
  std::string last = second == std::string::npos ? "" : text.substr(second);
  noteIntRange(noteInt, first);
  noteIntRange(noteInt, last);
  if (kv::DebugLines()) OutFormat("checkLayerNickNames: %s %s", first.c_str(), last.c_str());
  *low = lookUp(lookup, first);
  *high = lookUp(lookup, last);
  return *low != 0 && *high != 0;
}

void MarkRoutingLayers(uint32_t mask) {
  int16_t count = layerCount();
  for (int n = 1; n <= count; ++n) {
    // Mask bits above the layer count are never visited, so no record is fetched for a layer the
    // board lacks.
    if (!(mask & LayerBit(n))) continue;
    Lev lev;
    LevGet(n, &lev);
    lev.flags = LEV_FLAG_ETCH;
    LevPut(n, &lev);
  }
}

// On success the file stays open, placed at the section's lines, and the caller must end with
// LayerMapClose; on failure nothing is left open.
int LayerMapOpen(const char *section) {
  if (!ComIniOpen()) {
    LogStr("Can't find INI file");
    return 0;
  }
  char name[kv::kTextMax + 1];
  while (ComIniSection(name, sizeof name))
    if (std::strcmp(name, section) == 0) return 1;
  ComIniClose();
  LogStr("INI file has no LayerMapping section");
  return 0;
}

int LayerMapClose() {
  if (ComIniClose()) return 1;
  if (kv::DebugLines()) OutStr("Error reading INI");
  return 0;
}

int ReadLayerMap(const LayerMapOptions &o) {
  if (!LayerMapOpen(o.section)) return 0;
  char key[kv::kTextMax + 1], value[kv::kTextMax + 1];
  int lines = o.linesBefore;
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    if (o.skipEmptyValue && !*value) continue;
    LstrToUpper(key, sizeof key, key);
    int slot = o.keySlot ? o.keySlot(key, o.context) : 0;
    // Passed-over lines leave before the count, so they don't use up the limit.
    if (slot < 0) continue;
    // The check comes before the store: with linesBefore 148 and maxLines 150, two more lines fit
    // and the third is fatal.
    if (o.maxLines > 0 && ++lines > o.maxLines) SwError("%s", LangStr(o.overflowMessage));

    // key is overwritten by the next line, so a store callback must copy the text if it keeps it.
    LayerMapLine line{key, NameCreate(key), 0, 0, false};
    line.routing = o.isPhysicalLayer && o.isPhysicalLayer(line.name) != 0;
    readWords(o, value, line);
    // Marking waits for the whole value, since ETCH may stand after the layers it applies to.
    if (line.routing) MarkRoutingLayers(line.mask);
    if (o.store) o.store(slot, line, o.context);
    if (kv::DebugLines() && o.entryDebugFormat) OutFormat(o.entryDebugFormat, key, long(line.mask));
  }
  // Lines stored before a read error stay stored, even though the result is then 0.
  return LayerMapClose();
}

int BuildLayermap(std::vector<LayerMapEntry> &table, const char *section) {
  LayerMapOptions o;
  o.section = section;
  return BuildLayermap(table, o);
}

int BuildLayermap(std::vector<LayerMapEntry> &table, const LayerMapOptions &options) {
  TableContext context{&table};
  LayerMapOptions o;
  o.section = options.section;
  o.noteIntRange = options.noteIntRange;
  o.isPhysicalLayer = options.isPhysicalLayer;
  o.maxLines = kLayerMapMax;
  // Starting from the table's size makes several reads into one table share the limit.
  o.linesBefore = int(table.size());
  o.store = &storeInTable;
  o.context = &context;
  return ReadLayerMap(o);
}

} // namespace frame
