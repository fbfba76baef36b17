// The colour store: display colours for classes of objects, each optionally
// narrowed to a sub-kind, a layer (255 = all layers) and a net group. A
// colour's key is its class, sub-kind and layer. Nothing refers to colours
// by index, so a delete moves the last colour into the gap.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends a colour of 12 zero bytes and returns its index.
KV_API int16_t DbColorCreate();
// The highest index whose class, sub-kind and layer equal rec's; 0 when
// none.
KV_API int16_t DbColorFind(const Color *rec);
KV_API void DbColorGet(int16_t index, Color *rec);
KV_API void DbColorPut(int16_t index, const Color *rec);
}

namespace kv {

// Colour classes.
constexpr uint8_t COLOR_BACKGROUND = 0, COLOR_DEFAULT = 1, COLOR_VIA = 2, COLOR_THRU = 3,
                  COLOR_NET = 4, COLOR_OBS = 5, COLOR_TEXT = 6, COLOR_HIGHLIGHT = 7, COLOR_EDGE = 8,
                  COLOR_ERR = 9, COLOR_DATUM = 10, COLOR_GRID = 11;
constexpr uint8_t COLOR_ALL_LAYERS = 255;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The last colour moves into the gap.
void DbColorDelete(int16_t index);
// Sorts by class, sub-kind and layer, layer 255 before every other layer;
// a board whose table never had room first gets the default colours.
void DbColorSort();
// One default colour (class 1) for each layer slot 0 to the layer count.
void DbColorDefaults();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
