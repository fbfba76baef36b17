// The report-definition store.
#include "boarddb/stores/rpt.h"

#include <algorithm>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

// The count is 16 bits wide and must never wrap.
constexpr int32_t RPT_MAX = 32767;

Rpt &recordAt(Database &db, int16_t index, int32_t code) {
  return TableAt(db.markers.rpts, db.hdr.rptCount, index, code);
}

} // namespace

void RptInit() {
  Database &db = RequireDb(5247010);
  db.markers.rpts.clear();
  // The old count is bounded before it sizes the reservation, and one more slot is added for the
  // unused record 0.
  db.markers.rpts.reserve(size_t(std::clamp<int32_t>(db.hdr.rptCount, 0, RPT_MAX)) + 1);
  db.markers.rpts.resize(1);
  db.hdr.rptCount = 0;
}

int RptEntryCount(const Rpt &rec) { return std::clamp<int>(rec.entries, 0, RPT_ENTRIES); }

int16_t RptCreate() {
  Database &db = RequireDb(5247214);
  // Running out of room is no shortage of memory: the table simply grows.
  if (db.hdr.rptCount >= RPT_MAX) ComErrInt(5247032, db.hdr.rptCount);
  // Slot 0 is taken, so the appended record lands at its own number: with two definitions the
  // table holds three slots and the new one is 3. The count rises only once the record is filled.
  const int16_t n = int16_t(db.hdr.rptCount + 1);
  DbDefault(KIND_RPT, &db.markers.rpts.emplace_back(), n);
  db.hdr.rptCount = n;
  db.hdr.changed = 1;
  return n;
}

void RptGet(int16_t index, Rpt *rec) {
  Database &db = RequireDb(5247302);
  *rec = recordAt(db, index, 5247040);
}

void RptPut(int16_t index, const Rpt *rec) {
  Database &db = RequireDb(5247211);
  recordAt(db, index, 5247042) = *rec;
  db.hdr.changed = 1;
}

void RptDelete(int16_t index) {
  Database &db = RequireDb(5247223);
  // Called for its index check alone, before anything moves.
  recordAt(db, index, 5247037);
  // Later definitions change their numbers: deleting 2 of 4 turns 3 and 4 into 2 and 3, so an
  // index kept from before may name another report.
  EraseShifting(db.markers.rpts, KIND_RPT, index, db.hdr.rptCount);
  db.hdr.changed = 1;
}

} // namespace kv
