// Library padstacks and parts: a padstack that the current board lacks is
// taken from the first library of the LIBRARY section that holds one of its
// name, and a component that names only its part gets the footprint that
// the part files map the part to, loaded from the libraries when the board
// lacks it.
//
// This module owns the index of the padstack names each library holds: a
// library is read for its names once, and again only when its file has
// changed, however many padstacks are looked up in it.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// A padstack of the current board for name, which the board does not hold
// (names are compared ignoring case in the libraries): copied from the
// first LIBRARY entry that holds it, in the board's units. 0 when no
// library does. Fatal 5242404 without a current database.
KV_API int16_t DbLoadThru(const char *name);

// Sets rec's footprint from its part name: the footprint the part files
// map the part to, from the board or else from the libraries. 1 when rec
// got a footprint, 0 when the part maps to none that can be had. comp is
// the component rec belongs to. Fatal 5242405 without a current database.
KV_API int16_t DbLoadPart(int16_t comp, Comp *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Forgets the padstack names of every library read so far.
void LibThruIndexForget();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
