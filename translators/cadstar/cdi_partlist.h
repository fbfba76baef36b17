// The part list of a CadStar file (".IFL"): for each component the name of
// its pin-name list, and for each list the names of its pins by number.
// The extractor names footprint pads and reads named pins in connections
// through it; the back-annotator writes pins by name through it. Both read
// the section with the same grammar; the back-annotator also copies every
// line it reads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cadstar {

inline constexpr int kPinMax = 2000;

struct PinList {
  uint32_t name = 0;
  std::vector<uint32_t> pins = std::vector<uint32_t>(kPinMax + 1, 0); // by pin number
  // Built when first asked: the lowest pin number 1 to 1999 of each name.
  std::unordered_map<uint32_t, int> numberOf;
  bool indexed = false;
};

struct PartList {
  bool present = false;
  // Entry 0 of lists takes the pins of a list that no part line named.
  std::vector<PinList> lists = std::vector<PinList>(1);
  std::unordered_map<uint32_t, int> listOf; // list name handle -> list entry
  std::unordered_map<uint32_t, int> partOf; // component name handle -> list entry
};

PartList &ThePartList();
// Forgets every part and list.
void ResetPartList();

// Reads the section from its ".IFL" line, which is current, to its ".EOD"
// line, left pending. Each line taken is handed to echo first when set.
// Pin numbers outside 0 to 2000 are reported with pinMessage (5412 or 6254).
void parseIFL(void (*echo)(const std::string &line), bool back);

// The name handle of the component's pin number (1 to 1999), 0 when none.
uint32_t PinNameOf(uint32_t component, int pin);
// The pin number of a named pin of the component (1 to 1999 searched in
// order), 0 when none; a component without a part says so on status line 25.
int PinLookUp(uint32_t pinName, uint32_t component);
// Names the pads of footprint after the component's pins, when it has a part.
void updatePinName(int16_t footprint, uint32_t component);

} // namespace cadstar
