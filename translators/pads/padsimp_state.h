// The PADS extractor's run state and the steps that read each section of a
// PADS ASCII file into the board. One run per process: the state lives in
// one record, started over by ResetRun.
//
// Coordinates of a file in thousandths of an inch are multiplied by the
// coordinate factor (60) as they are read; a file in BASIC units (38100 to
// the thousandth) keeps its values until the whole board is scaled after
// the last section (ScaleBasicBoard), which keeps what the division drops
// in remainder attributes for the back-annotator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"

namespace padsimp {

// One decal read from *PARTDECAL*, by footprint index.
struct Decal {
  int16_t mirrored = 0; // the bottom-side copy, 0 until one is made
  bool noTerminals = false;
  std::string name; // the decal's name, whole
};

struct PartType {
  uint32_t name = 0;
  int16_t decal[4] = {}; // footprint of each decal position, 0 for none
  int32_t pinNames = 0;  // pins are referred to by name when above 0
};

struct LayerSlot {
  uint32_t key = 0;  // the settings key as written
  uint32_t mask = 0; // bit n-1 for board layer n
  uint32_t nick = 0; // the first layer word
};

struct Run {
  // The header's units.
  bool basicUnits = false, unitsNoted = false, newRouteFormat = false;
  int viaSlots = 2;
  // *PCB* values.
  int16_t unitsCode = 0;
  int32_t userGrid = 0, maxLayer = 0, padToPad = 0, padToTrack = 0, trackToTrack = 0;
  int32_t textHeight = 0, textWidth = 0, refHeight = 0, refWidth = 0;
  int32_t pourSpace = 0, hatchGrid = 0;
  int32_t coordinateFactor = 60, displayGrid = 60, grid = 0;
  bool metric = false;
  // Vias, decals, part types, components.
  int lastViaPadstack = 0;
  int viaCounter = 0, decalCounter = 0;
  int16_t lastPadstack = 0; // the padstack last made in *PARTDECAL*
  std::vector<Decal> decals;
  std::unordered_map<std::string, int16_t> decalByName; // the first footprint of a decal
  std::vector<PartType> partTypes;
  std::unordered_map<std::string, int> partTypeByName; // the first part type of a name
  std::unordered_map<int16_t, int> firstUser;          // the first part type of a footprint
  std::unordered_map<int16_t, int16_t> mirroredThru;   // padstack -> its mirror image
  std::vector<int32_t> compPartType;                   // part type of each component, -1 for none
  // Routes.
  bool routeMode = false;
  bool viaAsked = false, viaDropped = false;
  std::unordered_map<std::string, int16_t> netByName; // the last net of a name
  bool netsIndexed = false;
  // *LINES*.
  bool linesVersion3 = true, boardOutlineSeen = false;
  // The layer map and its inner-layer count.
  LayerSlot map[31];
  int innerCounter = 0, innerCount = 0;
};

Run &R();
void ResetRun();

// Layer map and lookups.
int BuildLayermap();
uint32_t PadsLayerMask(int n);
int PadsLayerLev(int n);
uint32_t AllMappedLayers();
uint32_t InnerLayerMask();
int TopBotSlot(const char *word);
int MapSlotByKey(const char *text);
int PadsLayerFind(std::string_view text);
bool LevIsRouting(int lev);
int16_t ResolveLayerWord(const char *text);

// Sections, each a handler of the section table.
int ParsePcb();
int dbArrayInit();
int ParseVia();
int ParseDec();
int ParsePartType();
int ParsePart();
int ParseConnection();
int ParseRoute();
int parseLine();
int ParseText();
int ParsePour();
int SectionError();
int SkipSection();
int EndSection();

// Steps the sections share.
int16_t NewPadThru(const Thru &buffer);
int16_t CompMir(int16_t footprint);
int16_t NetByName(const char *name);
int16_t ViaForLayers(int l1, int l2);
int16_t ViaByName(const char *name);
int16_t AngleFromText(const char *text);
void ScaleBasicBoard(int32_t mul, int32_t div);

// Numbers read from the file are 32-bit; products of them are made in 64
// bits and brought back into range here.
int32_t Clamp32(int64_t v);

// The footprint record the sections fill, shared to keep it off the stack.
Sym &SymBuffer();

// The run of the extractor: the frame's run function.
int RunPadsImport();

} // namespace padsimp

namespace padsimp {

// One corner line of a piece: its point, and the arc it may open (the
// delta angle and the arc's box). values counts what the line gave.
struct CornerLine {
  int32_t x = 0, y = 0, delta = 0, box[4] = {};
  int values = 0;
};
CornerLine ReadCornerLine(const std::string &line);

// The words of a line, each in a buffer as long as the line, so that a
// "%s" of sscanf always fits.
struct LineWords {
  explicit LineWords(const std::string &line, int count = 4);
  char *operator[](int i) { return words[i].data(); }
  std::vector<std::vector<char>> words;
};

// Pads of a padstack on the board layers of a PADS stack level.
void SetPadOnLevels(Thru &buffer, uint8_t shape, int level, const int32_t extent[4],
                    int32_t drillHalf);
uint8_t PadShapeOf(const char *word);
// Makes one obstacle per board layer of mask from piece, named after its
// number; a layer that is not a routing layer takes no net.
void CreateObstacles(uint32_t mask, Obs &piece, bool dropNetOffRouting);
void CircleToArc(Obs &obs);

} // namespace padsimp
