// Deleting a padstack: footprint pads name padstacks by index.
#include <algorithm>

#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/thru.h"

namespace kv {

void ThruDelete(int16_t thru) {
  Database &db = RequireDb(5225207);
  const int16_t n = db.hdr.thruCount;
  if (thru <= db.hdr.viaCount || thru > n) ComErrInt(5225047, thru);
  if (!db.thru.exists) ComErrVoid(5225147);
  // Refuse before anything changes: a padstack in use stays.
  for (int s = 1; s <= db.hdr.symCount; ++s) {
    const SymEntry &e = db.sym.recs[size_t(s)];
    const size_t pads = std::min(e.pads.size(), size_t(std::max<int16_t>(e.hdr.pads, 0)));
    for (size_t i = 0; i < pads; ++i)
      if (e.pads[i].thru == thru) ComErrInt(5225111, s);
  }
  db.thru.recs.erase(db.thru.recs.begin() + thru);
  db.hdr.thruCount = int16_t(n - 1);
  ThruReindex();
  // Connection corners name only via padstacks, which never move.
  for (int s = 1; s <= db.hdr.symCount; ++s)
    for (SymPad &p : db.sym.recs[size_t(s)].pads)
      if (p.thru > thru) --p.thru;
  RenumberKind(KIND_THRU, ShiftMap(thru, n, n), n);
  db.hdr.changed = 1;
}

} // namespace kv
