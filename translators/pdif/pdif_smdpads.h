// Pads drawn as graphics in a COMP_DEF picture (FR, R, L, POLY and C items
// on pad layers): the pin a shape covers gets a padstack with a pad of the
// shape's size, an existing one with exactly that pad or a new variant of
// its pad type named "12-A", "12-B", ...; a shape that covers no pin, or
// several, becomes an outline obstacle of the footprint.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/core/records.h"

namespace pdif {

// What a shape found: the pin (0 none) and its padstack.
struct PadHit {
  int pin = 0;
  int16_t thru = 0;
};

PadHit ParseSmdPad(int16_t footprint, Sym &rec, int k, int t0, int kind);
PadHit ParseSmdRect(int16_t footprint, Sym &rec, int k, int t0);
PadHit ParseSmdPoly(Sym &rec, int k, int t0);
// Sets the padstack of every pin at the circle's centre itself.
int16_t ParseSmdCircle(Sym &rec, int k, int t0);

int checkPinsWithinBox(const Sym &rec, int k, int32_t hx, int32_t hy, int32_t lx, int32_t ly);
// The code after code in the variant sequence: "A" ... "Z", "AA", "AB" ... "ZZ", "AAA".
std::string NextVariantCode(const std::string &code);
int16_t CreateThruVariant(int32_t mx, int32_t px, int32_t my, int32_t py, int t, uint8_t shape,
                          int32_t mask);

} // namespace pdif
