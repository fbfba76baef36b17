// The board header and the database as a whole: building every kind's
// table (DbInit), copying the header out and in with its checks and derived
// unit values (DbGet, DbPut), the board repair (DbRepair), object ids
// (DbNewId, DbFixIds), the board extent (DbExtend), the default record of
// every kind (DbDefault), the stored size of a record (DbSize) and the
// product text (DbVersion).
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// Builds every kind's table from the header's counts, then sets the counts
// to 0 (the layer count stays; the padstack count becomes the via count).
KV_API void DbInit();
// Copies the board header; without a database, the default header.
KV_API void DbGet(Db *hdr);
// Checks, repairs and stores the caller's header (hdr is repaired in place).
KV_API void DbPut(Db *hdr);
// Runs the repair passes that the header requests and normalises the board.
KV_API void DbRepair();
// Fills rec with the default record of kind for object number n. Returns the
// name handle given to a named record (0 for the others).
KV_API uint32_t DbDefault(int16_t kind, void *rec, int16_t n);
// Writes the product text into buf (at least 256 bytes); returns the
// interface version 5004.
KV_API int16_t DbVersion(char *buf);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

constexpr int16_t INTERFACE_VERSION = 5004;

// The value DbSave writes into the header's save-marker field: a board file
// that carries it was written whole by this library, so the loader may store
// its records without their per-record checks.
constexpr uint32_t DB_SAVE_MARKER = 0x4B56444Bu; // "KDVK"

// The header a new database starts with.
void DefaultDb(Db &hdr);

// The stored size of rec (kinds 8, 9, 12 and 13 from their count, 15 from
// its text); fatal 21272 for a kind without a stored size.
int32_t DbSize(int16_t kind, const void *rec);

// Widens the board extent to hold (x, y). Fatal 5200110 without a database.
void DbExtend(int32_t x, int32_t y);

// Lowers the id counter by one and returns it: the new object id.
int32_t DbNewId();

// Gives every duplicate object id of components, nets, obstacles and texts
// a new id; the first record (in index order) with an id keeps it.
void DbFixIds();

// Fatal 21255: DbDefault of a kind without a default record.
constexpr int32_t ERR_DEFAULT_KIND = 21255;

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
