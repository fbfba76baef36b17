// The Tango extractor's run-wide state and the record handlers that share
// it: the reader, the pass and file variant, the layer map, and the tables
// that tie the file's component and net numbers to board objects.
//
// The tables are keyed by the file's numbers and grow as the file needs, so
// a file may give its PAD records before their COMP record, any number of
// nets, and component numbers of any size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/records.h"
#include "translators/common/pt_reader.h"

namespace tango {

inline constexpr int kTangoLayers = 23; // Tango layer numbers 0 to 22
inline constexpr int kMaskLayers = 26;  // board layers a mask can hold
inline constexpr int32_t kUnit = 60;    // database units per Tango unit
inline constexpr uint16_t kBadToken = 49513;

struct LayerMapEntry {
  uint32_t name = 0; // handle of the settings key that set it
  uint32_t mask = 0; // bit n - 1 for board layer n
};

// What the file tells of one component number.
struct CompInfo {
  std::string footprintName; // base "-" number
  std::string refdes, type;
  int16_t footprint = 0; // built from its PAD records in pass 1
  int16_t comp = 0;      // created from its COMP record in pass 2
  int32_t x = 0, y = 0;  // the component's position, database units
  bool named = false;    // its COMP record was read in pass 2
  // PAD records of pass 2 read before the COMP record: tied to their nets
  // once the component exists.
  struct Pin {
    std::string name;
    int32_t x, y, net;
    int32_t line;
  };
  std::vector<Pin> pendingPins;
};

struct State {
  tr::PtReader reader;
  int pass = 1;
  int variant = 20; // 20: the file begins with ";", 17: with "VERSION"
  std::string keyword;

  LayerMapEntry layerMap[kTangoLayers];
  uint32_t documentationMask = 0;
  int16_t templateViaCount = 0, nextVia = 1;

  int32_t compRecords = 0, largestComp = 0;
  std::unordered_map<int32_t, CompInfo> comps;
  int16_t footprintsMade = 0;
  int16_t nonComp = 0;

  // Padstacks after the vias by a hash of their pads, so that a pad finds
  // an equal padstack without a scan of them all.
  std::unordered_map<uint64_t, std::vector<int16_t>> padstacksByPads;

  int32_t planeNet1 = 0, planeNet2 = 0;
  int32_t netRecords = 0;
  std::vector<int32_t> netNumbers;                  // Tango number of board net i (entry 0: 0)
  std::unordered_map<int32_t, int16_t> netOfNumber; // first board net of a Tango number
  int32_t traceCount = 0;
  bool obstaclePieces = false;
};

State &St();
void ResetState();

// The largest coordinate taken from the file: a board spanning it both
// ways can still be brought into its range, and sums of a few stay within
// 32 bits.
inline constexpr int32_t kCoordMax = (1 << 29) - 1;
// Reports a value of the current line cut to kCoordMax.
void CoordCut();
// A Tango value in database units, within the coordinate range.
inline int32_t Db60(int64_t v) {
  const int64_t r = v * kUnit;
  if (r <= kCoordMax && r >= -kCoordMax) return int32_t(r);
  CoordCut();
  return r > 0 ? kCoordMax : -kCoordMax;
}
inline int32_t Minus(int32_t a, int32_t b) {
  const int64_t r = int64_t(a) - b;
  return r > INT32_MAX ? INT32_MAX : r < -INT32_MAX ? -INT32_MAX : int32_t(r);
}

// Tokens of the current line.
bool Tok(int accepted);
int32_t ReadInt();
std::string ReadString();
std::string ReadWord(); // a name token; any other token is reported and given
// Leaves the current line, reads on to the next non-empty one and takes its
// first token; at the end of the file the token is empty.
void NextRecord();
// Whether the token in hand starts another record of the current keyword.
bool SameKeyword();
void SkipRecord();

// Layer map (tango_layers.cpp).
int BuildLayermap();
int TangoLayerIndex(const char *name);
uint32_t TangoLayerMask(int index);
uint32_t LayerMaskByName(const char *name);
uint32_t LayerWordMask(const std::string &word);
uint32_t DocumentationMask();
uint32_t DrillLayers();
uint32_t PlaneLayers();
int16_t LayerCount();

// Each board layer of mask from 1 to the layer count, in rising order.
template <class F> void ForEachLayer(uint32_t mask, F &&f) {
  const int16_t last = std::min<int16_t>(LayerCount(), kMaskLayers);
  for (int16_t n = 1; n <= last; ++n)
    if (mask & (1u << (n - 1))) f(n);
}

// Components, footprints and padstacks (tango_comp.cpp).
void CountComponents();
void parseCompName();
void ParseCompPads();
void AddPadNet();
void PadThruLayers(Thru &work, uint8_t shape, int32_t hx, int32_t hy, uint32_t mask, int planeType,
                   int32_t hd, const std::string &side);
int16_t FindViaCode(const Thru &work, int kind);
int PlaneKind(const std::string &word);
const CompInfo *CompOfNumber(int32_t number); // a component created on the board
void IndexTemplatePadstacks();

// Nets, routes and vias (tango_nets.cpp).
void ParseNetfile();
void ParseNets();
void parseTrace();
void parseOneVia();
int16_t NetOfNumber(int32_t number); // 0 when no NET record gave it
bool FinishConnectivity();

// Outline, keep-outs, polygons, arcs and texts (tango_graphics.cpp).
void ParseBoard();
void ParseFill();
void ParsePoly();
void ParseArcRecord();
void newParseOneText();
void StoreObstacle(const Obs &built, uint32_t mask);

} // namespace tango
