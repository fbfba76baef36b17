// Mirroring: flipping a component to the other side of the board. Its own
// footprint copy, the padstacks of that copy, and the obstacles and texts
// the component owns are mirrored about the component's origin, and every
// mirrored shape moves to the mirror layer of its layer. The operations
// work directly on the stores or, inside an open change set, as pending
// versions of the records (boarddb/alternates/alt.h).
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Mirrors the obstacle's corners about the vertical line x = a in place:
// its layer becomes the mirror layer, arc directions swap. The box is left
// for the next ObsPut.
KV_API void MirrorObs(Obs *obs, int32_t a);
// Moves the text to its mirror layer, toggles its Mirrored flag and
// subtracts 2a from its x, in place (a = the text's x turns x into -x).
KV_API void MirrorText(Text *text, int32_t a);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The padstack that is the mirror image of padstack p: an equal one after
// the via padstacks when there is one, else a new padstack named after p
// with "-M". With asAlternate the new padstack is a pending creation of the
// open change set (found again by a later call in the same set), and p may
// itself be one.
int16_t ThruMirror(int16_t p, bool asAlternate = false);

// Mirrors footprint copy f in place (pads to -x, padstacks mirrored),
// directly or as a pending version; returns f. Only a component's own copy
// may be mirrored (fatal 5282305 for a shared footprint).
int16_t SymMirror(int16_t f, int asAlternate);

// Flips component c with its footprint copy, padstacks, obstacles and
// texts; asAlternate needs an open change set (fatal 5282303).
void CompMirror(int16_t c, int asAlternate);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
