// Deleting a footprint: the components placed with it and its own
// obstacles and texts go with it, and every reference to a later footprint
// moves down by one.
#include <memory>

#include "boarddb/comp.h"
#include "boarddb/database.h"
#include "boarddb/delete.h"
#include "boarddb/error.h"
#include "boarddb/obs.h"
#include "boarddb/renumber.h"
#include "boarddb/sym.h"
#include "boarddb/text.h"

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

// Obstacles and texts owned by footprints (owner above 0).
void renumberOwned(Database &db, int16_t sym, Obs &o) {
  for (int16_t i = db.hdr.obsCount; i >= 1; --i) {
    const ObsSlot &s = ObsGetRef(i);
    if (!s.stored || s.head.owner < sym) continue;
    if (s.head.owner == sym) {
      ObsDelete(i);
      continue;
    }
    ObsGet(i, &o);
    --o.owner;
    ObsPut(i, &o);
  }
  for (int16_t i = db.hdr.textCount; i >= 1; --i) {
    const Text *t = TextRef(i);
    if (!t || t->owner < sym) continue;
    if (t->owner == sym) {
      TextDelete(i);
      continue;
    }
    Text rec = *t;
    --rec.owner;
    TextPut(i, &rec);
  }
}

} // namespace

void SymDelete(int16_t sym) {
  Database &db = RequireDb(5226211);
  if (!db.sym.exists) ComErrVoid(5226047);
  const int16_t n = db.hdr.symCount;
  if (sym < 1 || sym > n) ComErrInt(5226046, sym);
  {
    auto o = std::make_unique<Obs>();
    BulkScope bulk;
    renumberComponents(db, sym);
    renumberOwned(db, sym, *o);
  }
  db.sym.recs.erase(db.sym.recs.begin() + sym);
  db.hdr.symCount = int16_t(n - 1);
  // A copy of the deleted footprint is no longer a copy of anything here.
  for (SymEntry &e : db.sym.recs) {
    if (e.hdr.Derived == sym)
      e.hdr.Derived = 0;
    else if (e.hdr.Derived > sym)
      --e.hdr.Derived;
  }
  SymReindex();
  RenumberKind(KIND_SYM, ShiftMap(sym, n, n), n);
  db.hdr.changed = 1;
}

} // namespace kv
