// The net store.
#include "boarddb/stores/net.h"

#include <vector>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/obs.h"

namespace kv {
namespace {

// Keeps the nets in a table indexed by net number, with a name index beside it, and derives part
// of each record from the net's attributes whenever it is put. Changed flags go on to the net's
// connections at once or, between NetHoldConnFlags and NetReleaseConnFlags, are noted and passed
// on at the release. While db.bulk is set, a put neither derives nor passes on anything. A delete
// shifts the higher nets down, so the name index is rebuilt and the connections are linked again.
Net &recordAt(Database &db, int16_t net, int32_t indexCode) {
  return TableAt(db.net.recs, db.hdr.netCount, net, indexCode);
}

bool hasAttr(uint8_t kind, int16_t net, int16_t sub) {
  Attr a;
  return AttrGet(kind, KIND_NET, net, sub, &a) != 0;
}

// The flags and width limits a net takes from its reconnection kind and its
// attributes.
void deriveValues(const Database &db, int16_t net, Net &rec) {
  // The bit is cleared as well as set, so a caller's own value for a derived flag does not
  // survive.
  auto setIf = [&rec](bool on, uint16_t bit) {
    rec.flags = on ? uint16_t(rec.flags | bit) : uint16_t(rec.flags & ~bit);
  };
  setIf(rec.Reconn == RECONN_NONE || rec.Reconn == RECONN_ECL, NET_FLAG_NORECONNECT);
  bool any = false;
  for (int v = 1; v <= db.hdr.viaCount && !any; ++v)
    any = hasAttr(ATTR_VIA_RESTRICT, net, v);
  setIf(any, NET_FLAG_VIA_RESTRICT);
  any = false;
  for (int l = 1; l <= db.hdr.layerCount && !any; ++l)
    any = hasAttr(ATTR_LEVNET, net, l);
  setIf(any, NET_FLAG_LEVNET);
  bool byLayer = false;
  for (int l = 1; l <= db.hdr.layerCount; ++l) {
    Attr a;
    if (!AttrGet(ATTR_NETWIDTH_BY_LEV, KIND_NET, net, l, &a)) continue;
    byLayer = true;
    // The division drops the remainder: a value of 25 on a grid of 10 gives 2.
    const uint16_t w = uint16_t(a.value / db.hdr.DisplayGrid);
    if (w < rec.minWidth) rec.minWidth = w;
    if (w > rec.maxWidth) rec.maxWidth = w;
  }
  setIf(byLayer, NET_FLAG_WIDTH_BY_LEV);
  any = false;
  for (int l = 1; l <= db.hdr.layerCount && !any; ++l)
    any = hasAttr(ATTR_NET_SPACE, net, l);
  setIf(any, NET_FLAG_NETSPACE);
  // This comes after the layer widths have widened the limits, so W is held to the final range:
  // with limits 8 to 12, a W of 20 becomes 12. The minimum is applied last and wins if the two
  // limits cross.
  if (rec.W > rec.maxWidth) rec.W = rec.maxWidth;
  if (rec.W < rec.minWidth) rec.W = rec.minWidth;
}

void noteConnFlags(NetStore &s, int16_t net) {
  if (size_t(net) >= s.connFlagsNoted.size()) s.connFlagsNoted.resize(size_t(net) + 1);
  // A net is queued once however often its flags change; the release reads its current record.
  if (s.connFlagsNoted[size_t(net)]) return;
  s.connFlagsNoted[size_t(net)] = true;
  s.connFlagsDue.push_back(net);
}

} // namespace

void NetHoldConnFlags() {
  if (Database *db = CurrentDb()) db->net.holdConnFlags = true;
}

void NetReleaseConnFlags(bool handOn) {
  Database *db = CurrentDb();
  if (!db || !db->net.holdConnFlags) return;
  NetStore &s = db->net;
  s.holdConnFlags = false;
  std::vector<int16_t> due;
  // The hold is lifted and the queue emptied before anything is passed on, so the loop below walks
  // a private list. With handOn false the notes are simply dropped.
  due.swap(s.connFlagsDue);
  s.connFlagsNoted.clear();
  if (!handOn) return;
  for (int16_t net : due)
    if (net >= 1 && net <= db->hdr.netCount) ConnSetNetFlags(net, s.recs[size_t(net)]);
}

void NetInit() {
  Database &db = RequireDb(5233201);
  db.net = NetStore{};
  // The header's count only sizes the reservation, and clamping it keeps a bad value from asking
  // for a negative or huge one.
  const size_t nets = size_t(std::clamp<int>(db.hdr.netCount, 0, NET_MAX));
  db.net.recs.reserve(nets + 1);
  db.net.recs.resize(1);
  db.net.byName.Reserve(nets);
}

// The reference points into a vector: NetCreate may reallocate it and NetDelete shifts its
// records, so copy what must outlast them.
const Net &NetRef(int16_t net) { return recordAt(RequireDb(5233213), net, 5233047); }

void NetAttrChanged(int16_t net) {
  Database *db = CurrentDb();
  if (!db || net < 1 || net > db->hdr.netCount) return;
  // Putting a net's own record back makes NetPut derive its values again from the current
  // attributes.
  Net rec = db->net.recs[size_t(net)];
  NetPut(net, &rec);
}

void NetRepairColours() {
  Database &db = RequireDb(5233221);
  for (int i = 1; i <= db.hdr.netCount; ++i) {
    if (db.net.recs[size_t(i)].Color != 0) continue;
    Net rec = db.net.recs[size_t(i)];
    rec.Color = 65535;
    NetPut(i, &rec);
  }
}

int32_t NetIdOf(int16_t net) { return NetRef(net).id; }

void NetRenewId(int16_t net, int32_t id) {
  Net rec = NetRef(net);
  rec.id = id;
  NetPut(net, &rec);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t NetCreate() {
  Database &db = RequireDb(5233203);
  if (db.hdr.netCount >= NET_MAX) {
    // The hook eases memory for the caller's next try; this net has no
    // place, so the program cannot go on with it.
    ComErrRam(5233020);
    ComErrInt(5233020, int16_t(db.hdr.netCount));
  }
  const int16_t n = ++db.hdr.netCount;
  db.hdr.changed = 1;
  Net rec;
  DbDefault(KIND_NET, &rec, n);
  db.net.recs.push_back(rec);
  // The default name is indexed too, because the next NetPut removes the stored name's entry
  // before adding the new one.
  db.net.byName.Add(rec.name, n);
  return n;
}

void NetGet(int16_t net, Net *out) { *out = recordAt(RequireDb(5233211), net, 5233040); }

void NetPut(int16_t net, Net *rec) {
  Database &db = RequireDb(5233231);
  recordAt(db, net, 5233050);
  Net &stored = db.net.recs[size_t(net)];
  if (!db.bulk) {
    deriveValues(db, net, *rec);
    // The connections carry some of the net's flags: whatever changed them,
    // derived or given, reaches them.
    if (rec->flags != stored.flags) {
      if (db.net.holdConnFlags)
        noteConnFlags(db.net, net);
      else
        ConnSetNetFlags(net, *rec);
    }
  }
  if (rec->id == 0) rec->id = DbNewId();
  // The entry is removed under the old name, which is lost once the record is overwritten.
  db.net.byName.Remove(stored.name, net);
  stored = *rec;
  db.net.byName.Add(stored.name, net);
  db.hdr.changed = 1;
}

int16_t NetFind(const char *name) {
  Database &db = RequireDb(5233251);
  const uint32_t h = NameFind(name);
  return h == 0 ? 0 : db.net.byName.First(h);
}

void NetDelete(int16_t net) {
  Database &db = RequireDb(5233207);
  const int16_t count = db.hdr.netCount;
  if (net < 1 || net > count) ComErrInt(5233030, net);
  // The net's connections go first, each the head of the net's chain.
  for (int16_t c; (c = ConnNetFirst(net)) != 0;) {
    if (ConnNetOf(c) != net) ComErrInt(5233036, c);
    ConnDelete(c);
  }
  EraseShifting(db.net.recs, KIND_NET, net, db.hdr.netCount);
  ConnNetsRemoved(net);
  ObsNetsRemoved(net);
  db.hdr.changed = 1;
  // The index holds net numbers, and those above the deleted net have dropped by one. count is
  // still the old count: after deleting net 2 of 5, the loop adds nets 1 to 4.
  db.net.byName.Clear();
  for (int16_t i = 1; i < count; ++i)
    db.net.byName.Add(db.net.recs[size_t(i)].name, i);
  ConnRelinkAll();
}

} // extern "C"
