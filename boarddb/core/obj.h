// Objects by kind number: one entry per operation that takes the record
// kind as an argument and calls that kind's store, for code that handles
// records of any kind without knowing it (the alternates). It adds nothing
// to the stores' behaviour, except ObjRenumber, which rewrites the
// references inside a record held outside the stores.
//
// rec always points at the record struct of the kind (boarddb/records.h),
// large enough for the kind: a scratch record fits every kind.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>

namespace kv {

// The kind's Create: the new index (0 when the store refuses, as LevCreate
// at 30 layers and DbErrorCreate at 8000 markers do). Kinds 6, 7, 8, 10,
// 11, 12, 13, 14, 16, 18, 19, 24; any other is fatal 5220029.
int16_t ObjCreate(int16_t kind);

// The kind's Delete, for kinds 6 to 14, 16, 18, 19 and 24 (the package
// store refuses); any other is fatal 5220039.
void ObjDelete(int16_t kind, int16_t index);

// The kind's Get. Kind 3 reads routing strategy index (the current-strategy
// byte is restored), 4 the placement strategy; 17 and 25 read by the key
// that rec already holds, and the index is not used. Any other kind is
// fatal 5220049.
void ObjGet(int16_t kind, int16_t index, void *rec);

// The kind's Put, for the kinds of ObjGet (17 AttrPut, 25 PinMapPut); any
// other is fatal 5220059.
void ObjPut(int16_t kind, int16_t index, void *rec);

// Rewrites the references to objects of kind inside rec, a record of
// recKind, through map (old index -> new index). Only a reference whose old
// value lies in 0..limit is rewritten; byte-wide fields take the low byte
// of the map entry. Fatal 5220533 for a recKind without references.
void ObjRenumber(int16_t kind, const int16_t *map, int16_t limit, int16_t recKind, void *rec);

} // namespace kv
