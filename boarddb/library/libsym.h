// Library footprints: a footprint that the current board lacks is taken
// from a library board (".llb", ".lib" or any board) named by the caller or
// listed in the LIBRARY section of the settings file. The footprint is read
// with its padstacks, its obstacles and texts (and those of one component
// that uses it) into a scratch database of its own, and copied from there
// into the board (boarddb/library/copy.h).
//
// This module owns the scratch database of a library read, of which only
// one exists at a time, and the index of the footprint names each library
// holds: a library is read for its names once, and again only when its file
// has changed, however many footprints are looked up in it.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// Loads footprint name from the library file library (found by the file
// search), or with an empty library from the first library of the LIBRARY
// section that holds it, into the current database: its index there, 0
// when no library holds it or none can be read. Fatal 5242403 without a
// current database.
KV_API int16_t DbLoadSym(const char *name, const char *library);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The name of the scratch database of a library read.
inline constexpr char kLibScratchName[] = "DbLoadSymToNewDatabase";

// Reads footprint name (case ignored) of the library file path, with the
// library's header, layers and padstacks, and the obstacles and texts of the
// footprint and of the last component that uses it (both owned by the
// footprint then), into a new scratch database; an earlier scratch database
// is closed first. Returns the scratch database's id, which the caller
// closes; 0 when the file cannot be read or holds no such footprint. The
// current database stays current. Fatal 5242403 without one; a malformed
// library is fatal (5243501 to 5243530).
int16_t DbLoadSymToNewDatabase(const char *name, const char *path);

// 1 when the library file at path (a found path) loads as a library and
// holds a footprint named name, case ignored.
bool LibHasFootprint(const char *path, const char *name);

// Forgets the footprint names of every library read so far.
void LibIndexForget();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
