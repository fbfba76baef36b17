// Deleting a component: its own obstacles and texts go with it, its
// connections lose that end, and every reference to a later component
// moves down by one.
#include <memory>
#include <utility>

#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/text.h"

namespace kv {
namespace {

// The connections' ends: detached from comp, renumbered above it.
void renumberConnections(Database &db, int16_t comp, Conn &c) {
  for (int16_t i = db.hdr.connCount; i >= 1; --i) {
    const ConnSlot *slot = ConnRef(i);
    if (!slot || (slot->head.compA < comp && slot->head.compB < comp)) continue;
    ConnGet(i, &c);
    bool detached = false;
    for (auto [end, pin] : {std::pair{&c.compA, &c.pinA}, std::pair{&c.compB, &c.pinB}}) {
      if (*end == comp) {
        *end = 0, *pin = 0, detached = true;
      } else if (*end > comp) {
        --*end;
      }
    }
    ConnStoreRaw(i, &c);
    if (!detached) continue;
    Net n;
    NetGet(c.net, &n);
    n.flags |= NET_FLAG_RECON_NEEDED;
    NetPut(c.net, &n);
    db.hdr.flags |= DB_FLAG_RECONN;
  }
}

} // namespace

void DeleteOwned(Database &db, int16_t owner) {
  // Owners of the same kind further from zero move one toward it.
  const int16_t step = owner < 0 ? -1 : 1;
  auto affected = [&](int16_t o) { return owner < 0 ? o <= owner : o >= owner; };
  auto o = std::make_unique<Obs>();
  for (int16_t i = db.hdr.obsCount; i >= 1; --i) {
    const ObsSlot &s = ObsGetRef(i);
    if (!s.stored || !affected(s.head.owner)) continue;
    if (s.head.owner == owner) {
      ObsDelete(i);
      continue;
    }
    ObsGet(i, o.get());
    o->owner = int16_t(o->owner - step);
    ObsPut(i, o.get());
  }
  for (int16_t i = db.hdr.textCount; i >= 1; --i) {
    const Text *t = TextRef(i);
    if (!t || !affected(t->owner)) continue;
    if (t->owner == owner) {
      TextDelete(i);
      continue;
    }
    Text rec = *t;
    rec.owner = int16_t(rec.owner - step);
    TextPut(i, &rec);
  }
}

} // namespace kv

using namespace kv;

extern "C" void CompDelete(int16_t comp) {
  Database &db = RequireDb(214104);
  const int16_t n = db.hdr.compCount;
  if (comp < 1 || comp > n) ComErrInt(21450, comp);
  const int32_t id = db.comp.recs[size_t(comp)].id;
  // The later records move down before the connections are stored: a
  // connection takes its flags from its end components by their new
  // numbers. The connections are stored in the caller's mode, so outside
  // bulk mode an end that lost its component no longer makes the
  // connection disabled. The count drops only when the owned obstacles and
  // texts are gone; until then the last slot keeps its old record.
  auto &recs = db.comp.recs;
  recs.erase(recs.begin() + comp);
  recs.push_back(recs.back());
  {
    auto c = std::make_unique<Conn>();
    renumberConnections(db, comp, *c);
  }
  {
    // In bulk mode, so that only the owner changes.
    BulkScope bulk;
    DeleteOwned(db, int16_t(-comp));
  }
  recs.pop_back();
  db.hdr.compCount = int16_t(n - 1);
  // A cluster names another component.
  for (size_t i = 1; i < recs.size(); ++i)
    FollowShift(recs[i].Cluster, comp);
  CompReindex();
  db.hdr.changed = 1;
  // The deleted component's attributes are cleared; its pin map entries go.
  RenumberKind(KIND_COMP, ShiftMap(comp, n, n), n);
  if (id != 0) PinMapForget(id);
  ConnRelinkAll();
}
