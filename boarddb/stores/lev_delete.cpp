// Moving a layer's contents to another slot, and deleting a layer: every
// record that names a layer slot follows.
#include <memory>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// Stores every net again, so that the flags it derives from its per-layer
// attributes follow the layers.
void restoreNets(Database &db) {
  for (int i = 1; i <= db.hdr.netCount; ++i) {
    Net n = NetRef(i);
    NetPut(i, &n);
  }
}

// Layers mirrored to from are mirrored to to (0: to none).
void moveMirrors(Database &db, int16_t from, int16_t to) {
  for (int s = 1; s <= db.hdr.layerCount; ++s)
    if (db.lev.lev[s].mirror == from) {
      Lev rec = db.lev.lev[s];
      rec.mirror = uint8_t(to);
      LevPut(s, &rec);
    }
}

void moveReports(Database &db, int16_t from, int16_t to) {
  for (int r = 1; r <= db.hdr.rptCount; ++r) {
    Rpt rec;
    RptGet(r, &rec);
    for (int j = 0; j < RptEntryCount(rec); ++j)
      if (rec.entry[j][RPT_ENTRY_LAYER] == from) rec.entry[j][RPT_ENTRY_LAYER] = uint8_t(to);
    RptPut(r, &rec);
  }
}

void movePadstacks(Database &db, int16_t from, int16_t to) {
  for (int t = 1; t <= db.hdr.thruCount; ++t) {
    Thru rec;
    ThruGet(t, &rec);
    rec.pad[to] = rec.pad[from];
    ThruPut(t, &rec);
  }
}

// From the last to the first: a Put that deletes a connection moves the
// last one into its place, which has been seen already.
void moveConnections(Database &db, int16_t from, int16_t to, Conn &c) {
  for (int16_t i = db.hdr.connCount; i >= 1; --i) {
    if (!ConnRef(i)) continue;
    ConnGet(i, &c);
    bool changed = false;
    for (int k = 0; k + 1 < c.corners; ++k)
      if (CornerLayer(c.corner[k].info) == from) {
        c.corner[k].info = WithLayer(c.corner[k].info, to);
        changed = true;
      }
    if (changed) ConnPut(i, &c);
  }
}

void moveShapes(Database &db, int16_t from, int16_t to, Obs &o) {
  for (int16_t i = db.hdr.obsCount; i >= 1; --i) {
    const ObsSlot &s = ObsGetRef(i);
    if (!s.stored || s.head.layer != from) continue;
    ObsGet(i, &o);
    o.layer = uint8_t(to);
    ObsPut(i, &o);
  }
  for (int16_t i = db.hdr.textCount; i >= 1; --i) {
    const Text *t = TextRef(i);
    if (!t || t->layer != from) continue;
    Text rec = *t;
    rec.layer = uint8_t(to);
    TextPut(i, &rec);
  }
}

// The strategies' per-layer bytes, in the stored records (reading them
// through SfGet would lose what lies above the layer count).
void moveStrategies(Database &db, int16_t from, int16_t to) {
  for (Sf &s : db.strat.sf) {
    s.Enabled[to] = s.Enabled[from];
    s.Dir[to] = s.Dir[from];
    s.Cost[to] = s.Cost[from];
    s.BottleNeck[to] = s.BottleNeck[from];
  }
}

// LevDelete step: pieces on lev become unrouted; of two pieces in a row on
// lev the corner between them goes.
bool unrouteLayer(Conn &c, int16_t lev) {
  bool changed = false;
  for (int k = 0; k < c.corners - 2; ++k)
    if (CornerLayer(c.corner[k].info) == lev && CornerLayer(c.corner[k + 1].info) == lev) {
      ConnDeleteCorners(&c, int16_t(k + 1), 1);
      changed = true;
    }
  for (int k = 0; k + 1 < c.corners; ++k)
    if (CornerLayer(c.corner[k].info) == lev) {
      c.corner[k].info = WithLayer(c.corner[k].info, 0);
      changed = true;
    }
  return changed;
}

// What lies only on lev goes before the layers move down.
void removeLayerContents(Database &db, int16_t lev, Conn &c) {
  moveMirrors(db, lev, 0);
  for (int16_t i = db.hdr.colorCount; i >= 1; --i) {
    Color col;
    DbColorGet(i, &col);
    if (col.L == lev) DbColorDelete(i);
  }
  for (int16_t i = db.hdr.connCount; i >= 1; --i) {
    if (!ConnRef(i)) continue;
    ConnGet(i, &c);
    if (unrouteLayer(c, lev)) ConnPut(i, &c);
  }
  for (int16_t i = db.hdr.obsCount; i >= 1; --i)
    if (ObsGetRef(i).stored && ObsGetRef(i).head.layer == lev) ObsDelete(i);
  for (int16_t i = db.hdr.textCount; i >= 1; --i)
    if (const Text *t = TextRef(i); t && t->layer == lev) TextDelete(i);
  for (int16_t i = db.hdr.errorCount; i >= 1; --i) {
    Error e;
    DbErrorGet(i, &e);
    if (DbErrorStored(i) && e.L == lev) DbErrorDelete(i);
  }
  // A report's entry for the layer goes; the later entries close up.
  for (int r = 1; r <= db.hdr.rptCount; ++r) {
    Rpt rec;
    RptGet(r, &rec);
    int kept = 0;
    const int n = RptEntryCount(rec);
    for (int j = 0; j < n; ++j)
      if (rec.entry[j][RPT_ENTRY_LAYER] != lev) {
        if (kept != j) std::copy(rec.entry[j], rec.entry[j] + 12, rec.entry[kept]);
        ++kept;
      }
    if (kept == n) continue;
    for (int j = kept; j < n; ++j)
      std::fill(rec.entry[j], rec.entry[j] + 12, uint8_t(0));
    rec.entries = int16_t(kept);
    RptPut(r, &rec);
  }
}

// References that the moves do not carry: attributes that name layers,
// the nets' layer masks, the error markers' layers and the drill layer.
// map[s] is the new slot of old slot s; the deleted layer maps to the old
// count, above every new slot.
void renumberLayerReferences(Database &db, int16_t lev, int16_t oldCount, int16_t oldDrill,
                             const std::vector<int16_t> &map) {
  const int16_t newCount = int16_t(oldCount - 1);
  AttrRenumber(KIND_LEV, map.data(), oldCount, newCount);
  for (uint8_t kind : {ATTR_LEVNET, ATTR_NET_SPACE, ATTR_NETWIDTH_BY_LEV})
    AttrRenumberSub(kind, KIND_NET, map.data(), oldCount, newCount);
  for (int i = 1; i <= db.hdr.netCount; ++i) {
    Net n = NetRef(i);
    uint32_t mask = n.layerMask;
    for (int l = lev; l < LEV_MAX; ++l) {
      const bool above = (mask & NetLayerBit(l + 1)) != 0;
      mask = above ? mask | NetLayerBit(l) : mask & ~NetLayerBit(l);
    }
    n.layerMask = mask;
    NetPut(i, &n);
  }
  for (int16_t i = db.hdr.errorCount; i >= 1; --i) {
    if (!DbErrorStored(i)) continue;
    Error e;
    DbErrorGet(i, &e);
    if (e.L <= lev) continue;
    e.L = uint8_t(map[e.L]);
    DbErrorPut(i, &e);
  }
  // The moves may have made a moved drill layer the drill layer already;
  // the map of the drill layer before the moves decides.
  if (oldDrill >= 1 && oldDrill <= oldCount)
    db.thru.drillLev = map[size_t(oldDrill)] > newCount ? 0 : map[size_t(oldDrill)];
}

} // namespace

void LevMove(int16_t from, int16_t to) {
  Database &db = RequireDb(21386);
  if (from < 0 || from > LEV_MAX) ComErrInt(21343, from);
  if (to < 0 || to > LEV_MAX) ComErrInt(21344, to);
  Lev rec = db.lev.lev[from];
  LevPut(to, &rec);
  moveMirrors(db, from, to);
  for (int i = 1; i <= db.hdr.colorCount; ++i) {
    Color c;
    DbColorGet(i, &c);
    if (c.L != from) continue;
    c.L = uint8_t(to);
    DbColorPut(i, &c);
  }
  moveReports(db, from, to);
  movePadstacks(db, from, to);
  restoreNets(db);
  auto c = std::make_unique<Conn>();
  moveConnections(db, from, to, *c);
  auto o = std::make_unique<Obs>();
  moveShapes(db, from, to, *o);
  moveStrategies(db, from, to);
}

int LevDelete(int16_t lev) {
  Database &db = RequireDb(21392);
  const int16_t count = db.hdr.layerCount;
  if (lev < 1 || lev > count) ComErrInt(21375, lev);
  if (count <= 2) return 0;
  const int16_t drill = db.thru.drillLev;
  auto c = std::make_unique<Conn>();
  removeLayerContents(db, lev, *c);
  for (int16_t s = lev; s < count; ++s)
    LevMove(int16_t(s + 1), s);
  db.hdr.layerCount = int16_t(count - 1);
  renumberLayerReferences(db, lev, count, drill, ShiftMap(lev, count, count));
  db.hdr.changed = 1;
  return 1;
}

} // namespace kv
