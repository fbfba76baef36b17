// The aperture store.
#include "boarddb/stores/aperture.h"

#include <algorithm>

#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

// The count is 16 bits wide and must never wrap.
constexpr int32_t APP_MAX = 32767;

App &recordAt(Database &db, int16_t index, int32_t code) {
  return TableAt(db.markers.apps, db.hdr.appCount, index, code);
}

} // namespace

void DbAppInit() {
  Database &db = RequireDb(5248010);
  db.markers.apps.clear();
  db.markers.apps.reserve(size_t(std::clamp<int32_t>(db.hdr.appCount, 0, APP_MAX)) + 1);
  db.markers.apps.resize(1);
  db.hdr.appCount = 0;
}

void DbAppDelete(int16_t index) {
  Database &db = RequireDb(5248033);
  recordAt(db, index, 5248037);
  EraseShifting(db.markers.apps, KIND_APP, index, db.hdr.appCount);
  db.hdr.changed = 1;
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t DbAppCreate() {
  Database &db = RequireDb(5248044);
  // Running out of room is no shortage of memory: the table simply grows.
  if (db.hdr.appCount >= APP_MAX) ComErrInt(5248032, db.hdr.appCount);
  db.markers.apps.emplace_back();
  db.hdr.changed = 1;
  return ++db.hdr.appCount;
}

void DbAppGet(int16_t index, App *rec) {
  Database &db = RequireDb(5248224);
  *rec = recordAt(db, index, 5248040);
}

void DbAppPut(int16_t index, const App *rec) {
  Database &db = RequireDb(5248041);
  App &stored = recordAt(db, index, 5248042);
  const int16_t dcode = int16_t(rec->dcode & APP_DCODE_MASK);
  if (dcode < 10 || dcode > 2001) ComErrInt(5248043, dcode);
  stored = *rec;
  db.hdr.changed = 1;
}

} // extern "C"
