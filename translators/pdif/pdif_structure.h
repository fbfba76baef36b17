// The outer structure of a PDIF file: COMPONENT, its ENVIRONMENT (version,
// database type, layer list, physical layers, polygon aperture), DISPLAY,
// the aperture tables and DETAIL, whose sections go to their readers.
#pragma once

#include <cstdint>

namespace pdif {

// 1 when DETAIL was read; 0 when the run stops (the interrupt key after the
// layer map, or COMPONENT ended without DETAIL).
int ParsePdif();
int ParseEnvironment();
int ParseLyrstr();
int parseLyrphid();
void ParseApertureTable();

// One FL item of a pad picture, as a pad: its halves, its padstack shape and
// its rotation.
struct Flash {
  int32_t halfWidth = 0, halfHeight = 0;
  uint8_t shape = 0;
  int16_t rotation = 0;
};
Flash ApertureShape();

void parseDetail();
void ParseSubcomp();

} // namespace pdif
