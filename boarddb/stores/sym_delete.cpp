// Deleting a footprint: the components placed with it and its own
// obstacles and texts go with it, and every reference to a later footprint
// moves down by one.

#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"

namespace kv {
namespace {

void renumberComponents(Database &db, int16_t sym) {
  for (int16_t i = db.hdr.compCount; i >= 1; --i) {
    const Comp &c = CompRef(i);
    if (c.footprint == sym) {
      CompDelete(i);
    } else if (c.footprint > sym) {
      Comp rec = c;
      --rec.footprint;
      CompPut(i, &rec);
    }
  }
}

} // namespace

void SymDelete(int16_t sym) {
  Database &db = RequireDb(5226211);
  if (!db.sym.exists) ComErrVoid(5226047);
  const int16_t n = db.hdr.symCount;
  if (sym < 1 || sym > n) ComErrInt(5226046, sym);
  {
    BulkScope bulk;
    renumberComponents(db, sym);
    DeleteOwned(db, sym);
  }
  db.sym.recs.erase(db.sym.recs.begin() + sym);
  db.hdr.symCount = int16_t(n - 1);
  // A copy of the deleted footprint is no longer a copy of anything here.
  for (SymEntry &e : db.sym.recs)
    FollowShift(e.hdr.Derived, sym);
  SymReindex();
  RenumberKind(KIND_SYM, ShiftMap(sym, n, n), n);
  db.hdr.changed = 1;
}

} // namespace kv
