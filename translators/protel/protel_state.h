// The Protel extractor's run-wide state and the record handlers that share
// it. One instance for the run: the reader, the header's version and units,
// the layer map, the tables that tie file numbers to board objects, the
// pending polygon and the current component block.
//
// Tables grow as the file needs; the end points of free copper tracks are
// not searched (the library files pieces by net).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"
#include "translators/common/pt_reader.h"
#include "translators/protel/protel_token.h"

namespace protel {

inline constexpr int kProtelLayers = 35; // Protel layer numbers 0 to 34
inline constexpr int16_t kNoNet = OBS_NO_NET;

struct LayerMapEntry {
  uint32_t name = 0; // handle of the settings key that mapped it
  uint32_t mask = 0; // bit n - 1 for board layer n
};

struct PolygonEntry {
  int16_t layer, net;
};

struct PendingPolygon {
  std::unique_ptr<Obs> obs = std::make_unique<Obs>();
  int16_t layer = 0, net = 0;
  bool pending = false;
  int arcsExpected = -1;
  bool insertingArcs = false;
};

struct State {
  tr::PtReader reader;
  Token tok; // the last token read

  int16_t version = 4;
  std::string subversionText;
  float subversion = 1.0f;
  int16_t unitFactor = 60; // database units per file unit
  int32_t userDiv = 60;    // database units per mil
  bool switchR = false;

  LayerMapEntry layerMap[kProtelLayers];
  uint32_t documentationMask = 0, drillMask = 0, planeMask = 0;
  int16_t templateViaCount = 0, planePadstackCount = 0;

  std::vector<int16_t> netNumbers; // board net of the n-th NETDEF (entry 0 unused)
  std::vector<int16_t> components; // board component of the n-th COMP (entry 0 unused)
  std::vector<PolygonEntry> polygons;
  PendingPolygon polygon;

  int16_t curSym = 0, curComp = 0;
  int32_t originX = 0, originY = 0;
  float rotation = 0;

  // Padstacks after the vias by a hash of their pads, and obstacles without
  // a net by their end points: indexed up to the counts given, so that a
  // pad or a net node finds its match without a scan of them all.
  std::unordered_map<uint64_t, std::vector<int16_t>> padstacksByPads;
  int16_t padstacksIndexed = 0;
  std::unordered_map<uint64_t, std::vector<int16_t>> netlessByEnd;
  int16_t obstaclesIndexed = 0;
  // The net of each pin a net node named, by component and pad: loose
  // copper that reaches such pins belongs to their net.
  std::unordered_map<uint32_t, int16_t> netOfPin;

  int16_t nonCompSym = 0, nonComp = 0, nonCompPads = 0;
  int16_t traceCount = 0;
  int32_t rangeReportedLine = -1; // the last line whose value was out of range
  int32_t v6Tracks = 0, copperTracks = 0;
  bool firstVia = true;
};

// The run's one state.
State &St();
// Starts the state over for a run.
void ResetState();

// The subversion compared as the 32-bit value it is read into.
inline bool SubAtLeast(double v) { return double(St().subversion) >= v; }

// The farthest a coordinate of the file may lie from the origin: half the
// 32-bit range, so that a size or radius added to it, and a board's span,
// still fit the range the board is kept in.
inline constexpr int32_t kCoordLimit = 1 << 30;

// Reports, once per line, a value of the file beyond kCoordLimit.
void ReportOutOfRange();

// A file value in database units; values too large for a coordinate stop
// at its range, with a line error.
inline int32_t ToDb(int64_t v) {
  const int64_t r = v * St().unitFactor;
  if (r > kCoordLimit || r < -kCoordLimit) {
    ReportOutOfRange();
    return r > 0 ? kCoordLimit : -kCoordLimit;
  }
  return int32_t(r);
}
// A line width in database units: a negative width of the file draws as
// none.
inline int32_t WidthDb(int64_t v) { return v < 0 ? 0 : ToDb(v); }
// a - b within the coordinate range.
inline int32_t Minus(int32_t a, int32_t b) {
  const int64_t r = int64_t(a) - b;
  return r > kCoordLimit ? kCoordLimit : r < -kCoordLimit ? -kCoordLimit : int32_t(r);
}
// A value in database units halved, as pad extents are.
inline int32_t HalfDb(int64_t v) { return ToDb(v) / 2; }
// An angle in degrees as sixtieths of a degree in 0 to 21599.
int16_t AngleOf(float degrees);

// Token reading on the state's reader and token.
bool Next(int mask);
// The next value of a record whose values run across line ends: an end of
// line reads the next line and is not a value. False at the end of input.
bool NextValue(int mask);
// Reads the next line of the file; false at the end.
bool NextLine();
// The next line read whole as one text.
std::string NextTextLine();

// A name of the file as the board can hold it: cut to the longest board
// name, with a line error when report is set. Every lookup of a name of the
// file goes through it too, so that the cut name finds what it named.
std::string BoardNameText(const std::string &name, bool report);

// A net number of the file as a board net: 0 outside the table.
int16_t NetByNumber(int32_t number);

// Layer map and board set-up.
int BuildLayerMap();
void RescaleLevels();
void SetBoardUnits();
void SetSpecialLayerMasks();
void CreatePlanePadstacks();
int ProtelLayerIndex(const char *name);
uint32_t LayerMask(int layer);
int MappedLayerIndex(const char *name);
bool IsKeepoutLayer(int layer);
bool IsDocumentLayer(int layer);
uint32_t DrillLayers();
uint32_t PlaneLayers();
uint32_t PasteSolderMask(int layer, int kind);
int16_t LayerCount();

// Record handlers: each starts on its keyword line and ends on its last
// data line.
void p_comp();
void EndComponent();
void ParseStringRecord();
void ParsePadRecord();
void ParseTrackRecord();
void ParseViaRecord();
void ParsePolygonRecord();
void ParseFillRecord();
void ParseArcRecord();
void ProcessPolygon();
void p_net();
void p_defautl();
void EndBoard();

// Padstack thru was given other pads: the index of padstacks by their pads
// is built anew when next used.
void PadstackChanged(int16_t thru);

// Hands a via on padstack thru at (x, y) to the library.
void AddVia(int32_t x, int32_t y, int16_t thru, int16_t net);

// Shared by pads and vias: the user attribute holding a padstack's hole.
void SetHoleAttribute(int16_t thru, int32_t holeSize);
// Whether two padstacks have equal pads on every board layer (shape and the
// four extents).
bool SamePads(const Thru &a, const Thru &b);

// The distance rule of the defaults record.
int32_t ParseDistance(const char *word);
int RepeatedFraction(const char *digits, int count, int *kind);

// Each board layer of mask, in rising order.
template <class F> void ForEachLayer(uint32_t mask, F &&f) {
  for (int n = 1; n <= 30; ++n)
    if (mask & (1u << (n - 1))) f(int16_t(n));
}

} // namespace protel
