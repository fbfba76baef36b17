// Board files: the writer that saves the current board as a record file
// (DbSave) and the loader that reads a board, template, strategy or library
// file into a database context of its own (DbLoad, DbLoadLib).
//
// The writer puts the kinds in an order the loader reads back: every
// record that refers to others follows them, and every record's names come
// as name records right before it (boarddb/recfile.h). A full save also
// marks the header copy it writes with the save marker, so that the loader
// stores the records of a file written whole by this library without their
// per-record checks and derived values (bulk mode). Bulk mode never skips a
// check of an index: a file decides only whether derived fields are
// recomputed.
//
// A full load ends with the after-load fix-ups: each component gets a
// footprint of its own (a copy of the one it names), older attribute and
// text conventions are brought up to date, duplicate ids are renewed and
// the board is repaired. Saving a loaded board and loading it again gives
// the same board, and saving that gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/api.h"

extern "C" {
// Saves the current board to name: full 1 the whole board, full 0 a
// strategy file (routing and placement strategies, layers, colours). 1 when
// the file was written and closed whole; 0 when it could not be created or
// written, and then the file the name held before is untouched. Fatal 21901
// without a current database.
KV_API int16_t DbSave(const char *name, int16_t full);
// Loads the file name: full 1 into a new database context, which becomes
// current; full 0 merges the file's strategies and colours into the current
// board. 1 when the file was read to its end record; 0 when it could not be
// opened or read (the context current before is current again).
KV_API int16_t DbLoad(const char *name, int16_t full);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Loads the padstacks, footprints and components of a library board into a
// new context, which stays current on success. 1 or 0 as DbLoad.
int16_t DbLoadLib(const char *name);

// Why the last load that failed failed: the read error of the record file
// (boarddb/recfile.h, ERR_READ_*), or one of the reasons below; 0 after a
// load that succeeded.
int32_t DbLoadError();
constexpr int32_t LOAD_NOT_OPENED = 1;     // the file could not be opened
constexpr int32_t LOAD_NO_FILE_HEADER = 2; // the first record is no file header
constexpr int32_t LOAD_BAD_HEADER = 3;     // a board header of a bad length or layer count

// The name of the footprint copy that a component gets: "%s_%s" of the
// footprint's and the component's names. A name that would pass the 255
// characters of the name table is cut, and the cut name ends in "~" and the
// component's index, so that copies of different components never share a
// name.
std::string FootprintCopyName(const char *footprint, const char *component, int16_t comp);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
