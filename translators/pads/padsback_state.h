// The PADS back-annotator's run state and its steps: the PADS file copied
// section by section to the output, the part lines written anew from the
// board's placement, and one route section written from the board's
// connections. One run per process: the state lives in one record.
//
// Positions go back to thousandths of an inch, or to BASIC units for a
// file written in them; a board that the extractor scaled from BASIC units
// gets back what the scaling dropped, from its remainder attributes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "boarddb/core/records.h"

namespace padsback {

struct Run {
  Db header;               // as loaded
  int32_t basicFactor = 0; // user divisor / 38100
  int32_t unitsMode = 0;   // 1: the board was scaled from BASIC units
  bool basicUnits = false, explicitUnits = false, newRouteFormat = false;
  std::vector<bool> compRemainder, symRemainder; // index 1.. count
  int maxLayer = 0, innerLimit = 16, innerCounter = 0;
  int16_t layerOf[31] = {}; // board layer of each PADS layer
  FILE *out = nullptr;
  bool routesWritten = false;
  bool failed = false; // a section could not be copied
};

Run &R();

int buildLayerMap();
int PadsLayerOf(int boardLayer);
int RewritePart();
int WriteRoutes();
// The footprint whose attributes and name a component's footprint stands
// for: the one it was copied from when the board gave each component its
// own copy.
int16_t SourceFootprint(int16_t footprint);
// The position (x, y) turned by a component's rotation (sixtieths of a
// degree), truncated toward zero.
void RotateByAngle(int32_t angle, int64_t x, int64_t y, int64_t &ox, int64_t &oy);
// The value of the last attribute of the key, 0 when none.
int32_t LastAttr(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub);

int RunPadsBack();

} // namespace padsback
