// The work tables of one PDIF extraction, shared by the parsing steps: the
// pad types and their padstacks, the pad variants made from picture
// graphics, the via tables, the apertures, the environment's values and the
// running counts. One run per program start: ResetRun gives the state a
// fresh program starts with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"

namespace pdif {

inline constexpr int kPadTypes = 1000;      // pad types 0 to 999
inline constexpr int kVariantMax = 1000;    // padstack variants of picture pads
inline constexpr int kApertureMax = 2000;   // aperture numbers 1 to this
inline constexpr int kApertureStart = 200;  // the table's first capacity
inline constexpr int kViaSubstitutes = 255; // via padstacks 1 to 254
inline constexpr int kPinMax = 2000;        // pins of a footprint or package
inline constexpr int kCornerMax = 1000;     // corners of an obstacle

struct PadType {
  int16_t thru = 0;   // its padstack, 0 none
  bool smd = false;   // a PAD_DEF said SMD "Y"
  uint16_t sides = 0; // 1 top, 2 bottom, 4 inner layer names seen
};

struct Aperture {
  int16_t shape = 0; // 1 round, 2 square, 4 rect, 5 oval, 6 thermal, -1 polygon
  int32_t halfWidth = 0, halfHeight = 0;
};

struct Variant {
  int16_t thru = 0, mirrored = 0;
};

struct RunState {
  bool netlist = false;
  std::array<PadType, kPadTypes> padTypes{};
  std::array<uint32_t, kPadTypes> padMasks{}; // board layers of an SMD pad type
  std::array<int16_t, kPadTypes> mirroredThru{};
  std::vector<Variant> variants;
  std::vector<int16_t> viaRename; // 1 to the via count
  std::array<int16_t, kViaSubstitutes> viaSubstitute{};
  std::vector<Aperture> apertures; // 1 to the capacity
  bool aperturesPresent = false;
  Aperture lastAperture; // sizes a new APRNUM starts from
  int32_t polygonAperture = 0;
  int32_t defaultWidth = 0;
  int compDefs = 0, footprints = 0, packages = 0;
  int components = 0, nets = 0;
  // The package each COMP_DEF made, by its name: the package of its
  // instances, whatever the template held.
  std::unordered_map<std::string, int16_t> packageOf;
  // Mirrored copies of padstacks that belong to no pad type (via
  // substitutes, padstack 1 of a pin without a pad type).
  std::unordered_map<int16_t, int16_t> mirroredOther;

  // Netlist mode: what the instances take from the latest COMP_DEF, the
  // components written (by name, numbered from 1) and the nets read.
  std::shared_ptr<Sym> footprintCopy = std::make_shared<Sym>();
  std::string packageId;
  std::vector<uint32_t> componentNames;
  std::unordered_map<uint32_t, int> componentNumber;
  std::unordered_map<std::string, int> netNumber;
  int connections = 0;
};

RunState &Run();
// The state of a fresh program (board mode, pad type 0 on padstack 1).
void ResetRun();

// The board header's user divisor and via count.
int32_t UserDiv();
int16_t ViaCount();

} // namespace pdif
