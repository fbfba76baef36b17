// Alternates: nested change sets over the board's records. A caller opens a
// level with AltPush, puts changed, new and deleted records into it, reads
// records through it (seeing its own pending versions), and closes it with
// AltPop, which discards the level or commits it: into the level around it,
// or, from the outermost level, into the database, creations and changes
// first by ascending kind and index, deletions last by descending kind and
// index. A new object is put under a provisional index above every stored
// and pending one of its kind; references to that index held by other
// entries follow the object to the index it is installed at. The state
// lives in the current database context.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

// The 16-byte view of an entry that AltLoad hands out and AltStore takes
// back; it crosses the library interface in exactly this order.
struct AltHeader {
  int16_t number; // 1-based position in the list
  int16_t level;  // depth at which the current version was made
  int16_t kind;
  int16_t index; // for a new object, a provisional index above every other
  int16_t word22;
  int16_t word24;
  int16_t tag;
  int16_t flags; // ALT_CREATE, ALT_DELETE; ALT_ANY_TAG only on the way in
};

constexpr int16_t ALT_CREATE = 0x1;
constexpr int16_t ALT_DELETE = 0x2;
constexpr int16_t ALT_ANY_TAG = 0x100;

extern "C" {
// Opens one more level (the deepest is 2001: fatal 5255000 beyond).
KV_API void AltPush();
// Closes the innermost level: 0 discards it, nonzero commits it. Returns 0
// when committing the outermost level met a creation that its store
// refused (a 31st layer, a full marker table): that change is dropped and
// a log line names it. Otherwise 1.
KV_API int AltPop(int commit);
// Puts a version of record (kind, index) into the innermost level and
// returns its alternate number.
KV_API int16_t AltPut(int16_t kind, int16_t index, int16_t tag, const void *rec);
// 1 and the pending version of (kind, index) while a level holds one;
// otherwise 0 and the stored record.
KV_API int AltGet(int16_t kind, int16_t index, void *rec);
// Copies entry number's header and pending record out.
KV_API void AltLoad(int16_t number, AltHeader *header, void *rec);
// Replaces the entry the header names with the header's fields and rec, as
// a version of the innermost level.
KV_API void AltStore(AltHeader *header, const void *rec);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The number of open levels, 0 when no change set is open.
int16_t AltDepth();
// The number of entries of the open change sets.
int16_t AltCount();
// A component (kind 10, a Comp) or connection (kind 12, a Conn) as the open
// change sets see it: the pending version when there is one, else the
// stored record (a connection as a copy, valid until the next call). Any
// other kind is fatal 5255666.
const void *AltGetRef(int16_t kind, int16_t index);

// Whether an open level holds an entry for (kind, index).
bool AltHolds(int16_t kind, int16_t index);

// The provisional index of the first pending creation of kind (not also
// marked for deletion) whose record same(rec, pending) finds equal; 0 when
// none or no change set is open.
int16_t AltFindCreated(int16_t kind, const void *rec,
                       bool (*same)(const void *rec, const void *pending));

// Puts rec into the innermost level as a new object of kind under a
// provisional index above every stored and pending index of the kind, and
// returns that index.
int16_t AltCreate(int16_t kind, int16_t storedCount, const void *rec);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
