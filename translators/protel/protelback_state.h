// The Protel back-annotator's run state and its steps: the Protel file
// copied record by record to the output, the component blocks written with
// the board's placement, the free copper dropped and written again from the
// board's connections, and the net definitions written from the board's
// nets. One run per process: the state lives in one record.
//
// Every output coordinate is (board coordinate - reference point) / scale,
// truncated toward zero; the sub-version is held in thousandths, so that a
// threshold such as 2.55 compares exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"
#include "translators/common/pt_reader.h"

namespace protelback {

// Token kinds, one bit each; a mask of accepted kinds ORs them.
inline constexpr int kText = 1, kInt = 2, kName = 4, kChar = 8, kReal = 16, kEnd = 32;
inline constexpr int kAny = 63, kIntOrEnd = 0x22, kNumberOrEnd = 0x32;
inline constexpr int kLayers = 35; // Protel layer numbers 0 to 34

struct Token {
  int kind = kEnd;
  std::string text;
  int32_t intValue = 0;
  float realValue = 0;
};

// What the file's NETDEF of a board net held.
struct NetEntry {
  int16_t order = 0; // position of its NETDEF in the file, from 1; 0: none
  int32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0;
  int32_t startComp = 0, startPin = 0, endComp = 0, endPin = 0;
  int32_t t3 = 0, u1 = 0, u2 = 0, u3 = 0;
};

struct Junction {
  int16_t conn;
  int32_t x, y;
  int32_t number;
};

struct Run {
  tr::PtReader reader;
  Token tok;
  FILE *out = nullptr;
  Db header{};
  int16_t version = 6;
  int32_t sub = 1000; // the sub-version in thousandths
  int32_t traceCount = 0;
  int32_t scale = 1;
  bool hasChecksumNote = false;

  uint32_t layerMask[kLayers] = {};
  uint32_t pairMask[9] = {}; // pair 1 to 8

  std::vector<int16_t> compNumber; // Protel component number of each board component
  std::vector<NetEntry> nets;      // per board net, 0 collecting the nets the board lacks
  std::vector<int16_t> netOrder;   // board net of the k-th NETDEF (entry 0 unused)
  std::vector<std::pair<int32_t, int32_t>> polygons; // layer and net of each polygon
  std::vector<std::vector<Junction>> junctions;      // per board net
  std::vector<std::pair<int16_t, int16_t>> nodes;    // board component and pin
  // Via corners dropped as duplicates: connection << 16 | corner.
  std::unordered_map<uint32_t, bool> droppedVia;

  int32_t freePad = 0;
  int32_t viaCount = 0;
  int16_t compCounter = 0;
  bool routesWritten = false, netsWritten = false;
  bool endOfFile = false;
  bool headerFailed = false;
};

Run &R();

// Reference-point-relative output coordinates.
int32_t OutX(int32_t boardX);
int32_t OutY(int32_t boardY);
inline bool Sub(int32_t thousandths) { return R().sub >= thousandths; }
// A sub-version text as thousandths: "2.55" is 2550, "2.555" 2555; digits
// past the third decimal are cut.
int32_t ParseSubVersion(const std::string &text);

// The tokenizer.
bool NextToken(int mask);
bool ReadLine();
void LineError(unsigned message);
void LogLayerMapError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The layer map.
int BuildLayermap();
void SetPairMasks();
int ProtelLayerOfMask(uint32_t mask);
int FlipLayer(int index);
int LayerIndexOf(const char *name);

// A record's values: v[i] is value #i+1, f[i] its real where it has one.
struct Values {
  int32_t v[32] = {};
  float f[32] = {};
  std::string text;
  bool shortLine = false;
};
// Version 4: n integers from the next line.
void ReadValues4(Values &r, int n);
// Version 6: n values from the next line on, continuing over lines; reals
// marks the positions that hold reals (bit i for value #i+1).
void ReadValues6(Values &r, int n, uint32_t reals, bool integerRealsZero = false);
std::string ReadTextLine();
std::string ReadNameLine();

// The records.
enum class Rec { Fill, Arc, Pad, String, Track, Via };
void ReadRecord(Rec kind, Values &r);
void WriteRecord(Rec kind, Values &r, bool component);
void HandleRecord();
void HandlePolygon();
void CopyDefaultsSection();
void EndPcb();
void WriteEndComp();

// The pad slots of version 6 (the from-2.555 order).
enum PadSlot {
  P1,
  P2,
  PX,
  PY,
  TXS,
  TYS,
  TSH,
  MXS,
  MYS,
  MSH,
  BXS,
  BYS,
  BSH,
  HOLE,
  PLANE,
  PLAYER,
  PNET,
  P18,
  P19
};

void p_comp();
void p_net();
void WriteNetDefs();
void WriteNetDefs4();
int32_t JunctionNumber(int16_t net, int16_t conn, int32_t x, int32_t y);

void PrepareRoutes();
void WriteRoutes();
void WriteTrace();
bool IsPlanePadstack(int16_t thru, bool format6);
int PinNode(const Conn &c, int end);
int AddNode(int16_t comp, int16_t pin);

int RunProtelBack();

} // namespace protelback
