// Footprints that a reader builds pad by pad, as its records name them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tr {

// Appends a pad at (x, y) on padstack thru to footprint sym, named by
// name(n), n being the new pad's number. 0 when the footprint holds all
// the pads it can (nothing changes and name is not asked), else n.
int16_t AppendSymPad(int16_t sym, const std::function<std::string(int16_t)> &name, int32_t x,
                     int32_t y, int16_t thru);

} // namespace tr
