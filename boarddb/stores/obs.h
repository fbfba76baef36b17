// The obstacle store: the board's shapes that are not copper connections
// (outlines, keep-outs and keep-ins, restrictions, holes, poured areas,
// matrices, detail drawing), each a polyline or polygon of at most 1000
// corners that may hold arcs or be a circle, on one layer or all, tied to a
// net or pin or to none, owned by the board, a footprint or one component.
// Put normalises a record each time it is stored; each owner chains its
// obstacles; obstacles are found by name and by id.
//
// One corner limit holds for every stored obstacle: at most 1000 corners,
// the closing corner of an area shape included, so that whatever is stored
// loads again.
#pragma once

#include <cstdint>
#include <span>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Appends an empty slot; its record comes with the first ObsPut.
KV_API int16_t ObsCreate();
// Deletes an obstacle; the last obstacle takes its number.
KV_API void ObsDelete(int16_t obs);
// Copies the stored record (48 + 12 n bytes) and returns that size; a slot
// never stored clears the whole 12060-byte buffer and gives 0.
KV_API int16_t ObsGet(int16_t obs, Obs *out);
// Validates, normalises (in rec too) and stores rec.
KV_API void ObsPut(int16_t obs, Obs *rec);
// The first obstacle of footprint sym's chain (sym 0: the board's own).
KV_API int16_t ObsSymFirst(int16_t sym);
// The first obstacle of a component: its own, else its footprint's.
KV_API int16_t ObsCompFirst(int16_t comp);
// The next obstacle of the walk: after a component's own obstacles come
// its footprint's; 0 at the end.
KV_API int16_t ObsNext(int16_t obs);
}

#ifdef KORVEL_BOARDDB_INTERNAL
#include "boarddb/stores/obs_state.h"

namespace kv {

struct Database;

// The stored obstacle, for reading inside the library; fatal 5245151 when
// obs is out of range.
const ObsSlot &ObsGetRef(int16_t obs);
// The corners of an obstacle, valid until the next store or delete.
std::span<const ObsCorner> ObsCornersOf(const ObsSlot &slot);

// The lowest-numbered stored obstacle named name, or with id; 0 when none
// (and for id 0).
int16_t ObsFind(const char *name);
int16_t ObsFindId(int32_t id);

// Obstacle obs read through the open alternates and placed on the board for
// component comp (comp 0: a board obstacle, as it is).
void ObsGetPlaced(int16_t obs, int16_t comp, Obs *out);

// Net net was deleted: obstacles of later nets move down with it, and those
// of net itself belong to no net; each changed obstacle is stored again
// with ObsPut.
void ObsNetsRemoved(int16_t net);

// The obstacles and texts of owner (a footprint, or a component as minus
// its index; not the board) are deleted, and those of the later footprints
// or components move one toward zero, as their owners are about to. Each is
// stored in the caller's mode.
void DeleteOwned(Database &db, int16_t owner);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
