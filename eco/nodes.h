// File B's pin nodes seen as the pin ends they stand for: a pin reference
// is end A (component and pin, or the pin's name), a whole connection
// gives both of its ends. Decoded once for the stages that walk them.
#pragma once

#include <cstdint>
#include <vector>

#include "boarddb/core/records.h"

namespace eco {

struct NodeEnds {
  int16_t net = 0;
  int16_t comp[2] = {0, 0}; // file-B components, 0 = no end
  int16_t pin[2] = {0, 0};
  uint32_t pinName = 0; // a pin reference's name while its pin is PIN_BY_NAME
  bool full = false;    // a whole connection of file B
  std::vector<uint8_t> const *stored = nullptr;
};

// The ends of every pin node, in node order.
std::vector<NodeEnds> EcoNodeEnds();
// A key for a pin: component and pin number.
inline uint32_t PinKey(int16_t comp, int16_t pin) {
  return (uint32_t(uint16_t(comp)) << 16) | uint16_t(pin);
}

} // namespace eco
