// The aperture store: the photoplotter apertures of a board, each a D-code
// (10 to 2001) with a kind, a shape, a size and an angle. Apertures are
// indexed 1 to the count; a delete moves the later ones down by one.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends an aperture of 16 zero bytes and returns its index.
KV_API int16_t DbAppCreate();
KV_API void DbAppGet(int16_t index, App *rec);
// Stores rec; its D-code (the low 16 bits, signed) must be 10 to 2001.
KV_API void DbAppPut(int16_t index, const App *rec);
}

namespace kv {

constexpr uint32_t APP_DCODE_MASK = 0xFFFF;
constexpr int APP_KIND_SHIFT = 16, APP_SHAPE_SHIFT = 24;
constexpr uint8_t APP_KIND_DRAW = 1, APP_KIND_FLASH = 2;
constexpr uint32_t APP_ANGLE_MASK = 0xFFFF, APP_CREATED = 0x20000, APP_LGTHERMAL = 0x40000;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The later apertures move down by one; attributes follow them.
void DbAppDelete(int16_t index);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
