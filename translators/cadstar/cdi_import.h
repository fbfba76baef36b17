// The CadStar extractor's reading: its state and its section readers.
//
// The board section of a CadStar file is read section by section by
// parseCdiSections; each reader takes the lines of its section through the
// line reader and returns with the line that ended it pending. The tables
// that later sections read by number (pads, vias, layer pairs, track, neck
// and text codes, the layer map) are filled by the earlier ones and live in
// the one Import state; every number the file gives is checked against the
// table it indexes before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"
#include "boarddb/services/msgfmt.h"
#include "translators/cadstar/cdi_reader.h"

namespace cadstar {

inline constexpr int kMapLayers = 26;   // board layers a layer mask can hold
inline constexpr int kCadLayers = 32;   // CadStar layers 1 to 32 (0: the etch layers)
inline constexpr int kPadNumbers = 256; // pad and via numbers of the tables
inline constexpr int kTrackCodes = 10;
inline constexpr int kTextCodes = 8;
inline constexpr int kLayerPairs = 16;

struct WidthEntry {
  bool set = false;
  int16_t width = 0;
};

struct ViaEntry {
  bool set = false;
  int32_t half = 0;
  uint8_t shape = 0;
  int16_t number = 0;
  int16_t layer = 0;
};

struct LayerPair {
  int16_t number = 0, first = 0, second = 0, enabled = 0, via = 0;
};

struct TextSize {
  bool set = false;
  int16_t height = 0, width = 0;
};

struct Import {
  int16_t version = 0;
  std::string cspText;
  // Debug switches of the reader groups.
  uint8_t debugCom = 0, debugCon = 0, debugLib = 0, debugAss = 0, debugRou = 0;

  // The layer map by CadStar layer 0 to 32.
  uint32_t layerMask[kCadLayers + 1] = {};
  uint32_t layerKey[kCadLayers + 1] = {};

  // Technology tables.
  WidthEntry track[kTrackCodes][kMapLayers + 1];
  WidthEntry neck[kTrackCodes][kMapLayers + 1];
  bool trackCodeFlag[kTrackCodes + 1] = {};
  TextSize textSize[kTextCodes];
  int16_t outlineWidth[8] = {};
  int16_t figureWidth[8] = {};

  // Pads, vias and layer pairs. Row 0 of padNumber holds the padstack of a
  // pad number, rows 1 to 3 its top, bottom and outer-layer variants.
  int16_t padNumber[4][kPadNumbers] = {};
  std::unordered_map<int16_t, int> padNumberOfThru; // padstack -> pad number
  ViaEntry via[kPadNumbers][kMapLayers + 1];
  LayerPair pair[kLayerPairs];
  int16_t emptyThru = 0;

  // Nets and connections of the last ".CON" section.
  int16_t lastConn = 0;
  bool interrupted = false;
};

Import &TheImport();
void ResetImport();

// Layers (the layer map of the settings file).
int buildLayerMap();
int16_t boardLayerOf(const char *word);
int16_t singleBoardLayer(int number);
uint32_t allPadLayers(int arg);
uint32_t LayerBit26(int layer);
uint16_t LevFlags(int16_t layer);
const char *LevNick(int16_t layer, std::string &buffer);
bool IsDrillLayer(int16_t layer);

// Technology, pads and vias.
int parseAss();
int16_t trackWidth(int code, int layer);
int16_t trackWidthAt(int code, int layer);
int16_t neckWidth(int code, int layer);
int16_t textSize(int code, int16_t *width);
int InitDataBase();
int readPad(const char *line);
int readVIA(const char *line);
int ReadLPR(const char *line);
void Padstacks();

// Library parts and components.
void parseLib();
void parseCom();

// Nets, connections and routes.
void parseCon();
void parseRou();

// Outline, figures, copper and texts.
void ParseBoa();
void ParseFIG();
void fixBoaOutLine();
void ParseCop();
void parseTex();
void parseDtx();

// The sections.
void skipToNextSection();
int parseCdiSections(const char *name);

// A message of the catalogue formatted with its arguments.
template <unsigned Id, typename... Args> std::string Msg(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  return text;
}

// The half size in database units of a width in thousandths.
inline int32_t HalfSize(int32_t thousandths) { return (kUnit * thousandths + 1) / 2; }

} // namespace cadstar
