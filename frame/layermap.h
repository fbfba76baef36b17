// The layer map: which board layers each layer of a foreign design stands
// for, read from a section of the settings file that the board translators
// share in both directions (PCADXMAPPING, PADSBMAPPING, ...).
//
// A line maps one foreign layer, the key; its value lists board layers in
// words separated by a blank or a comma (blanks after a separator are
// skipped, so "A,,B" holds an empty word). A word is
//   "ETCH" or "COPPER"  the foreign layer is a routing layer;
//   "ALL"               every board layer from 1 to the layer count;
//   "A-B"               every board layer from A to B, in either order, A
//                       and B layer names or nicknames, no blank before the
//                       hyphen ("IN1 - IN4" is three words);
//   a layer name or nickname, looked up by name first.
// A word that matches nothing is logged ("nickName %s not matched") and adds
// nothing. A mask sets bit n - 1 for board layer n.
//
// ReadLayerMap is the one reader; its options give each translator its
// section, the key handling, the words it knows and where a line is stored.
// BuildLayermap is its plainest use: every line, in order, into a table of
// at most 150. Translators whose lines hold one word (a board layer per
// key), or that replace words of their own before resolving them, or keep
// their keys as written, build on the pieces: LayerMapOpen,
// NextLayerMapWord, checkLayerNickNames, LayerBit, LayerRangeBits,
// MarkRoutingLayers, LayerMapClose.
//
// The PDIF extractor hooks into the reader through its options: NoteIntRange
// sees every word that begins with "INT" and both halves of every range,
// IsPhysicalLayer tells whether the design declared a key a physical layer
// (which makes the line a routing layer). Without hooks neither does
// anything. The hooks travel with each read, so one translator's hooks never
// reach another's reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// Hooks of the PDIF extractor.
using NoteIntRangeHook = void (*)(const char *word);
using IsPhysicalLayerHook = int (*)(uint32_t name);

// Looks a board layer up by one word: a layer number above 0, else none.
using LayerLookup = int16_t (*)(const char *word);

// The bit of board layer n (1 to 32); 0 for any other n.
uint32_t LayerBit(int n);
// The bits of the layers low to high (taken in order); 0 when low is 0.
uint32_t LayerRangeBits(int low, int high);

// Cuts the next word off rest; false when no text is left.
bool NextLayerMapWord(std::string_view &rest, std::string &word);

// Resolves the word behind the name handle: "ALL" gives low 1 and high the
// layer count; a range gives low and high (0 where a half was not found); a
// name gives single (0 when not found). 1 when the word resolved. lookup is
// LevFind when null; noteIntRange, when set, sees the "INT" words and the
// halves of a range.
int checkLayerNickNames(uint32_t word, int16_t *single, int16_t *low, int16_t *high,
                        LayerLookup lookup = nullptr, NoteIntRangeHook noteIntRange = nullptr);

// Makes each board layer of mask a routing layer: its flags become exactly
// the routing flag.
void MarkRoutingLayers(uint32_t mask);

// Opens the settings file at the first section called section. 0, logged
// ("Can't find INI file", "INI file has no LayerMapping section"), when the
// file or the section is missing.
int LayerMapOpen(const char *section);
// Closes the settings file: 1 when it was read without error, else 0.
int LayerMapClose();

// One line of the section as the reader resolved it.
struct LayerMapLine {
  const char *key;    // upper-cased
  uint32_t name;      // name handle of key
  uint32_t mask;      // the board layers of its words
  uint32_t firstNick; // handle of the first word other than ETCH and COPPER
  bool routing;       // ETCH or COPPER, or a physical layer
};

struct LayerMapOptions {
  const char *section = "PCADXMAPPING";
  // Lines counted past this are fatal with message overflowMessage; 0 for
  // no limit. Lines with an empty value are not counted when skipped.
  int maxLines = 0;
  int linesBefore = 0; // counted already (the count is kept across reads)
  uint16_t overflowMessage = 45207;
  bool skipEmptyValue = true;
  bool upperCaseValue = true; // else the words are used as written
  bool routingWords = true;   // ETCH and COPPER mark routing, else are words
  // Board layers above this have no bit in a mask, so they are neither
  // mapped nor made routing layers (26 in translators whose masks end there).
  int lastMaskLayer = 30;
  LayerLookup lookup = nullptr;
  // The slot a key fills, called before its words are read; below 0 the
  // line is passed over (the callback has said what it must).
  int (*keySlot)(const char *key, void *context) = nullptr;
  // Keeps a line; it has been resolved, and its routing layers marked.
  void (*store)(int slot, const LayerMapLine &line, void *context) = nullptr;
  void *context = nullptr;
  // Debug lines: "Nick %d %s" with the word's count among the line's layer
  // words, or with 0; then the line's key and mask in entryDebugFormat,
  // none when it is null.
  bool countNickWords = true;
  const char *entryDebugFormat = "BuildLayermap: layer %s =  %ld";
  // The PDIF extractor's hooks; null: nothing noted, no layer physical.
  NoteIntRangeHook noteIntRange = nullptr;
  IsPhysicalLayerHook isPhysicalLayer = nullptr;
};

// Reads the section's lines. 1 when the section was read to its end; 0 when
// the file or the section is missing or the file could not be read whole.
int ReadLayerMap(const LayerMapOptions &options);

// One entry of the plain table, numbered from 1 in the order of the lines.
struct LayerMapEntry {
  uint32_t name;      // the foreign layer: handle of the upper-cased key
  uint32_t mask;      // its board layers
  uint32_t firstNick; // handle of its first layer word, 0 when none
};

inline constexpr int kLayerMapMax = 150;

// Every line of section with a value, appended to table; fatal (message
// 45207) when the table would pass 150 entries. Result as ReadLayerMap.
int BuildLayermap(std::vector<LayerMapEntry> &table, const char *section = "PCADXMAPPING");
// The same with the section and the hooks of options; its limit, count and
// store are the plain table's.
int BuildLayermap(std::vector<LayerMapEntry> &table, const LayerMapOptions &options);

} // namespace frame
