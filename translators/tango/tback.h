// The Tango back-annotator's run-wide state and the record handlers that
// share it: the reader of the Tango file, the output, the layer map read
// from TANGOBMAPPING, and the tables that tie the file's component and net
// numbers to the board's components and nets.
//
// Board objects that the extractor made from a record (a text, an arc, a
// polygon or a line of a component) are matched to the records in board
// order; a matched object is marked used here, never on the board, so that
// the next record of the same component takes the next object and no object
// is written twice.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/records.h"
#include "translators/common/pt_reader.h"

namespace tangoback {

inline constexpr int kTangoLayers = 23;
inline constexpr int kMaskLayers = 26;
inline constexpr uint16_t kBadToken = 40120;
inline constexpr int kBoardLayer = 14, kConnsLayer = 15;

struct Back {
  tr::PtReader reader;
  FILE *out = nullptr;
  int variant = 20; // 20: the file begins with ";", 17: with "VERSION"
  std::string keyword;
  bool broken = false; // the copy stopped before the end of the file

  Db hdr{};
  int32_t div = 1;
  int32_t refX = 0, refY = 0;
  uint32_t layerMap[kTangoLayers] = {};

  // By board component (entry 0 unused).
  std::vector<int32_t> tangoOfComp, xShift, yShift;
  std::vector<bool> hasTango;
  // The board components of a Tango number, in index order.
  std::unordered_map<int32_t, std::vector<int16_t>> compsOfTango;
  std::vector<int32_t> tangoOfNet; // by board net, entry 0: no net
  // The components no COMP record named, by the Tango position of pad 1.
  std::unordered_map<uint64_t, int16_t> unnamedCompAt;
  bool unnamedIndexed = false;
  int32_t freePads = 0; // free PAD records off the planes read so far

  std::vector<std::pair<int32_t, int32_t>> planePads;
  std::unordered_set<uint64_t> planePadSet;
  std::string planeName1, planeName2;
  // The plane nets of a variant 20 file: Tango number and plane word.
  int32_t planeNumber[2] = {0, 0};
  std::string planeWord[2];
  bool planesRead = false;

  // Board objects by owner, in index order, and what has been matched.
  std::unordered_map<int16_t, std::vector<int16_t>> obsOfOwner, textsOfOwner;
  std::vector<bool> obsUsed, textUsed;
  std::unordered_map<int16_t, std::vector<bool>> padUsed; // by component, pad 1..n
};

Back &B();
void ResetBack();

// Tokens of the current line.
int32_t ReadInt();
std::string ReadString();
std::string ReadWord();
// Leaves the current line and takes the first token of the next non-empty
// one; at the end of the file the token is empty.
void NextRecord();
bool SameKeyword();
void Write(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The output keyword of lines and texts, by the file variant.
const char *LineKeyword();
const char *TextKeyword();

// A board position or size in Tango units, truncated toward zero.
int32_t TangoX(int32_t x);
int32_t TangoY(int32_t y);
int32_t TangoSize(int64_t v);

// Layer map (tback_run.cpp).
int BuildLayermap();
int TangoLayerOfMask(uint32_t mask);
int MirrorTangoLayer(int index);
uint32_t LayerBit(int layer);

// The Tango component of a record: the first board component of that
// number, 0 when none.
int16_t CompOfTango(int32_t number);
// Indexes the board's obstacles and texts by owner.
void IndexBoardObjects();

// Components, pads and nets (tback_records.cpp).
void BuildCompMap();
void RewritePads();
void RewriteNet();
void CompBox(int16_t comp, const Comp &c, int32_t &bx1, int32_t &by1, int32_t &bx2, int32_t &by2);
// Turns (x, y) by rotation (sixtieths of a degree): exact quarter turns,
// otherwise truncated toward zero.
void TurnPoint(int64_t &x, int64_t &y, int16_t rotation);

// Texts, arcs, polygons and lines (tback_moved.cpp).
void parseText();
void ParseArc();
void RewritePoly();
void RewriteLine();
void TextBoxTurn(int64_t &x1, int64_t &y1, int64_t &x2, int64_t &y2, int16_t rotation,
                 uint16_t compFlags);

// Routes, connections and outlines (tback_board.cpp).
void CollectBoardPieces();
void writeTrace();
void writeconn();
void writeOutlineobs();
bool IsPlanePadAt(int32_t x, int32_t y);
int32_t ViaDrill(int16_t thru);

} // namespace tangoback
