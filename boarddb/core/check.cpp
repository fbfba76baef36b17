// The board's invariants.
#include "boarddb/core/check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "boarddb/core/database.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// Gathers, as lines of text, the places where the current board's tables contradict each other,
// without changing the board. DbCheck hands one Problems list and the read-only Database to a
// check per table, in a fixed order, and every check runs whatever the earlier ones found. Apart
// from the markers, a table whose size disagrees with its header count is reported and then left
// alone, because the loops index records by that count. The checks share three tools: a range test
// for references, a rebuilt index to compare with the kept one, and a walk along the owner chains.
struct Problems {
  std::vector<std::string> lines;
  // The format positions are 2 and 3 because the implicit this is argument 1.
  void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    // A message longer than 255 characters is cut, not overrun.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    lines.emplace_back(line);
  }
};

// A reference that must lie in lo..hi.
void within(Problems &p, const char *what, int index, const char *field, long value, long lo,
            long hi) {
  // Both ends are allowed. Passing the same number as lo and hi turns this into a test for
  // equality, as checkHeader does for the notes.
  if (value < lo || value > hi)
    p.add("%s %d: %s %ld outside %ld..%ld", what, index, field, value, lo, hi);
}

// A table whose records are recs[1..count] must hold exactly count + 1;
// false when it does not (its records are then not checked further).
template <class V> bool counted(Problems &p, const char *what, const V &recs, int count) {
  // Slot 0 is a placeholder, so 3 records need a table of 4. The sign is tested first: a count of
  // -1 would convert and wrap to 0 after the addition, and so match an empty table.
  if (count >= 0 && recs.size() == size_t(count) + 1) return true;
  // Slot 0 is left out of the number reported; a table without even that slot gives 0, where the
  // subtraction would wrap.
  p.add("%s: count %d but %zu records", what, count, recs.empty() ? 0 : recs.size() - 1);
  return false;
}

// The index must hold each record 1..n under its key, and nothing else.
template <class K, class KeyOf>
void indexed(Problems &p, const char *what, const FirstIndex<K> &index, int n, KeyOf keyOf) {
  // Builds the expected index afresh from the records and compares the two as wholes, so a
  // missing, stale or misplaced entry shows up, though the message cannot say which. The caller
  // must have passed counted first, since keyOf reads the table at each number up to n.
  FirstIndex<K> want;
  for (int i = 1; i <= n; ++i)
    want.Add(keyOf(i), i);
  if (!(want == index)) p.add("%s: the lookup index disagrees with the records", what);
}

void checkHeader(Problems &p, const Database &db) {
  const Db &h = db.hdr;
  within(p, "header", 0, "layer count", h.layerCount, 1, LEV_MAX);
  within(p, "header", 0, "via count", h.viaCount, 1, VIA_MAX);
  within(p, "header", 0, "current strategy", h.curSf, 0, SF_COUNT - 1);
  // DbInit starts thruCount at viaCount, so the padstack count may exceed the via count but not
  // fall below it.
  if (h.thruCount < h.viaCount) p.add("header: %d padstacks, %d vias", h.thruCount, h.viaCount);
  // Notes have no placeholder slot: the count must equal the list's size itself, which is why
  // counted is not used.
  within(p, "header", 0, "note count", h.noteCount, long(db.notes.notes.size()),
         long(db.notes.notes.size()));
}

void checkLayers(Problems &p, const Database &db) {
  const int L = db.hdr.layerCount;
  // The second bound keeps the index below LEV_SLOTS even when the layer count is too large, which
  // checkHeader has already reported.
  for (int s = 1; s <= L && s < LEV_SLOTS; ++s)
    within(p, "layer", s, "mirror layer", db.lev.lev[s].mirror, 0, L);
  const int drill = db.thru.drillLev;
  within(p, "padstacks", 0, "drill layer", drill, 0, L);
  // Drill layer 0 means none is set. A number out of range was reported just above and must not be
  // used as an index here.
  if (drill > 0 && drill < LEV_SLOTS && !(db.lev.lev[drill].flags & LEV_FLAG_DRILL))
    p.add("padstacks: drill layer %d has no Drill flag", drill);
}

void checkPadstacks(Problems &p, const Database &db) {
  const int n = db.hdr.thruCount;
  if (!counted(p, "padstacks", db.thru.recs, n)) return;
  indexed(p, "padstacks by name", db.thru.byName, n,
          [&](int16_t i) { return db.thru.recs[size_t(i)].name; });
  indexed(p, "padstacks by folded name", db.thru.byFold, n,
          [&](int16_t i) { return FoldCase(NameStr(db.thru.recs[size_t(i)].name)); });
  // The layers are kept beside the padstacks as a derived value, so they are computed again and
  // compared. The size test comes first: a missing entry is a problem too and must not be read.
  for (int i = 1; i <= n; ++i)
    if (size_t(i) >= db.thru.padLayers.size() ||
        db.thru.padLayers[size_t(i)] != ThruPadLayers(db.thru.recs[size_t(i)]))
      p.add("padstack %d: the layers kept with its pads disagree with them", i);
}

void checkFootprints(Problems &p, const Database &db) {
  const int n = db.hdr.symCount;
  if (!counted(p, "footprints", db.sym.recs, n)) return;
  for (int s = 1; s <= n; ++s) {
    const SymEntry &e = db.sym.recs[size_t(s)];
    within(p, "footprint", s, "Derived", e.hdr.Derived, 0, n);
    // The number of pads that can be read: a negative header count becomes 0, and a count above
    // the stored pads is cut to them.
    const size_t pads = std::min(e.pads.size(), size_t(std::max<int16_t>(e.hdr.pads, 0)));
    // A header count of 8 with 6 pads stored leaves 6 and is reported; 8 with 10 stored leaves 8
    // and passes. A negative count converts to a huge number and is reported as well.
    if (e.hasPads && pads != size_t(e.hdr.pads))
      p.add("footprint %d: %d pads but %zu stored", s, e.hdr.pads, e.pads.size());
    // In bulk mode records are stored without their usual checks, so a pad may still have padstack
    // 0 then.
    for (size_t i = 0; i < pads; ++i)
      within(p, "footprint", s, "pad padstack", e.pads[i].thru, db.bulk ? 0 : 1, db.hdr.thruCount);
  }
  indexed(p, "footprints by name", db.sym.byFold, n,
          [&](int16_t i) { return FoldCase(NameStr(db.sym.recs[size_t(i)].hdr.name)); });
}

void checkPackages(Problems &p, const Database &db) {
  const int n = db.hdr.packCount;
  if (!counted(p, "packages", db.pack.recs, n)) return;
  indexed(p, "packages by name", db.pack.byName, n,
          [&](int16_t i) { return db.pack.recs[size_t(i)].hdr.name; });
}

void checkComponents(Problems &p, const Database &db) {
  const int n = db.hdr.compCount;
  if (!counted(p, "components", db.comp.recs, n)) return;
  for (int c = 1; c <= n; ++c) {
    const Comp &r = db.comp.recs[size_t(c)];
    within(p, "comp", c, "footprint", r.footprint, 0, db.hdr.symCount);
    within(p, "comp", c, "package", r.package, 0, db.hdr.packCount);
    // A cluster is the number of a component, hence the bound by this table's own count; 0 is
    // none.
    within(p, "comp", c, "cluster", r.Cluster, 0, n);
  }
  indexed(p, "components by name", db.comp.byName, n,
          [&](int16_t i) { return db.comp.recs[size_t(i)].name; });
  indexed(p, "components by footprint", db.comp.bySym, n,
          [&](int16_t i) { return db.comp.recs[size_t(i)].footprint; });
}

void checkColours(Problems &p, const Database &db) {
  const int n = db.hdr.colorCount;
  if (!counted(p, "colours", db.color.recs, n)) return;
  for (int i = 1; i <= n; ++i) {
    const Color &c = db.color.recs[size_t(i)];
    // 255 is accepted as a value outside the layer range.
    if (c.L != 255) within(p, "colour", i, "layer", c.L, 0, db.hdr.layerCount);
  }
  indexed(p, "colours by key", db.color.byKey, n,
          [&](int16_t i) { return ColorKey(db.color.recs[size_t(i)]); });
}

void checkMarkers(Problems &p, const Database &db) {
  const MarkerStore &m = db.markers;
  // The results are ignored on purpose of the loops below: they run to the real size of each
  // table, not to the header's count, so a mismatch does not make them read past the end.
  counted(p, "error markers", m.errors, db.hdr.errorCount);
  counted(p, "apertures", m.apps, db.hdr.appCount);
  counted(p, "report definitions", m.rpts, db.hdr.rptCount);
  std::set<std::string> seen;
  for (size_t i = 1; i < m.errors.size(); ++i) {
    if (!m.errors[i].stored) continue;
    const Error &e = m.errors[i].rec;
    within(p, "error marker", int(i), "layer", e.L, 0, db.hdr.layerCount);
    within(p, "error marker", int(i), "kind", e.ErrKind, 1, 32);
    // Two markers are the same when ErrorMarkerBytes gives equal bytes. The first stays in the set
    // and each later copy is reported under its own number.
    if (!seen.insert(ErrorMarkerBytes(e)).second)
      p.add("error marker %zu: a copy of another marker", i);
  }
  for (size_t i = 1; i < m.rpts.size(); ++i)
    for (int j = 0; j < RptEntryCount(m.rpts[i]); ++j)
      within(p, "report", int(i), "entry layer", m.rpts[i].entry[j][RPT_ENTRY_LAYER], 0,
             db.hdr.layerCount);
  // Pin maps refer to components by id, not by record number, so the ids are collected once and
  // looked up for each entry.
  std::set<int32_t> compIds;
  for (size_t c = 1; c < db.comp.recs.size(); ++c)
    compIds.insert(db.comp.recs[c].id);
  for (const PinMap &e : m.pinMaps.list)
    if (e.OriginUID != 0 && !compIds.count(e.DbUID))
      p.add("pin map: no component has the id %d", int(e.DbUID));
}

// A doubly linked chain per owner: heads[o] starts owner o's chain; each
// member's owner field (ownerOf) is o and its links agree both ways; every
// member is stored. Gives the number of members, which the caller matches
// against the stored records: each must be in exactly one chain.
template <class Slot, class OwnerOf>
size_t chains(Problems &p, const char *what, const std::vector<Slot> &slots,
              const std::vector<int16_t> &heads, int headBase, OwnerOf ownerOf) {
  size_t seen = 0;
  for (size_t h = 0; h < heads.size(); ++h) {
    // Only the sign of headBase counts; it is not an offset. With -1, heads[3] starts the chain of
    // owner -3, a component; with 1 it belongs to owner 3.
    const int owner = headBase < 0 ? -int(h) : int(h);
    int16_t prev = 0;
    size_t steps = 0;
    for (int16_t i = heads[h]; i != 0; prev = i, i = slots[size_t(i)].next) {
      // Tested before the slot is read. A chain with more steps than there are slots must run in a
      // circle, so the walk ends even on damaged links.
      if (i < 0 || size_t(i) >= slots.size() || ++steps > slots.size()) {
        p.add("%s: chain of owner %d broken at %d", what, owner, int(i));
        // Gives up this chain only; the chains of the other owners are still walked.
        break;
      }
      const Slot &s = slots[size_t(i)];
      if (!s.stored || ownerOf(s) != owner)
        p.add("%s %d: in the chain of owner %d", what, int(i), owner);
      // For the first member prev is still 0, so the head of a chain must have no back link.
      if (s.prev != prev) p.add("%s %d: back link %d, not %d", what, int(i), s.prev, prev);
      // Members with a wrong owner or back link are counted too, so the total is the number of
      // visits.
      ++seen;
    }
  }
  return seen;
}

void checkNets(Problems &p, const Database &db) {
  const int n = db.hdr.netCount;
  if (!counted(p, "nets", db.net.recs, n)) return;
  indexed(p, "nets by name", db.net.byName, n,
          [&](int16_t i) { return db.net.recs[size_t(i)].name; });
}

void checkConnections(Problems &p, const Database &db) {
  const ConnStore &s = db.conn;
  const int n = db.hdr.connCount;
  if (!counted(p, "connections", s.slots, n)) return;
  size_t stored = 0;
  for (int i = 1; i <= n; ++i) {
    const ConnSlot &c = s.slots[size_t(i)];
    if (!c.stored) continue;
    ++stored;
    within(p, "conn", i, "net", c.head.net, 1, db.hdr.netCount);
    within(p, "conn", i, "component A", c.head.compA, 0, db.hdr.compCount);
    within(p, "conn", i, "component B", c.head.compB, 0, db.hdr.compCount);
    for (auto [comp, pin] : {std::pair{c.head.compA, c.head.pinA}, {c.head.compB, c.head.pinB}}) {
      // Component 0 is no component, and a number above the count was reported above. The table's
      // size is tested as well, because it may disagree with the header.
      if (comp < 1 || comp > db.hdr.compCount || size_t(comp) >= db.comp.recs.size()) continue;
      const int16_t sym = db.comp.recs[size_t(comp)].footprint;
      // The pin is held against the pad count of the component's footprint; without a footprint
      // there is nothing to compare.
      if (sym >= 1 && size_t(sym) < db.sym.recs.size())
        within(p, "conn", i, "pin", pin, 1, db.sym.recs[size_t(sym)].hdr.pads);
    }
    const std::span<const ConnCorner> corners = db.conn.corners.Of(c.corners);
    if (corners.size() != size_t(c.head.corners))
      p.add("conn %d: %d corners but %zu stored", i, c.head.corners, corners.size());
    // The last corner's info is not checked: 4 corners test 0 to 2. Adding to k, not subtracting
    // from the size, keeps an empty list from wrapping.
    for (size_t k = 0; k + 1 < corners.size(); ++k) {
      const uint32_t info = corners[k].info;
      // The layer sits in the top bits, so the shift alone isolates it; the via lies below and
      // needs its mask first.
      within(p, "conn", i, "corner layer", long(info >> CORNER_LAYER_SHIFT), 0, db.hdr.layerCount);
      within(p, "conn", i, "corner via", long((info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT), 0,
             db.hdr.viaCount);
    }
  }
  // The list of heads may be longer than the net count, but the surplus must be empty. Without
  // connections this holds from net 1 on.
  for (size_t h = size_t(n > 0 ? db.hdr.netCount : 0) + 1; h < s.heads.size(); ++h)
    if (s.heads[h] != 0) p.add("connections: a chain for net %zu beyond the count", h);
  const size_t chained =
      chains(p, "conn", s.slots, s.heads, 1, [](const ConnSlot &c) { return int(c.head.net); });
  // Finds stored connections that no chain reaches: 10 stored with 9 chained means one is lost. A
  // slot in two chains is caught in the walk, since its net can match only one of them.
  if (chained != stored) p.add("connections: %zu in chains, %zu stored", chained, stored);
  // Built by hand because indexed adds one key per record, while a connection goes under both its
  // components and an empty slot under none.
  FirstIndex<int16_t> byComp;
  for (int i = 1; i <= n; ++i) {
    const ConnSlot &c = s.slots[size_t(i)];
    if (!c.stored) continue;
    for (int16_t comp : {c.head.compA, c.head.compB})
      if (comp > 0) byComp.Add(comp, i);
  }
  if (!(byComp == s.byComp)) p.add("connections by component: the index disagrees");
}

// The owner field of obstacles and texts: a footprint above 0 (0 the
// board), a component below 0.
void owner(Problems &p, const Database &db, const char *what, int i, int16_t o) {
  // A positive owner can fail only the first test, a negative one only the second. With 8
  // footprints and 3 components, 5 passes and -5 is reported. The negation is done in int, so the
  // lowest 16-bit value does not overflow.
  if (o > db.hdr.symCount || -o > db.hdr.compCount)
    p.add("%s %d: owner %d names nothing", what, i, int(o));
}

void checkObstacles(Problems &p, const Database &db) {
  const ObsStore &s = db.obs;
  const int n = db.hdr.obsCount;
  if (!counted(p, "obstacles", s.slots, n)) return;
  size_t stored = 0;
  for (int i = 1; i <= n; ++i) {
    const ObsSlot &o = s.slots[size_t(i)];
    if (!o.stored) continue;
    ++stored;
    within(p, "obs", i, "layer", o.head.layer, 0, db.hdr.layerCount);
    // Values of 0 and below are not taken as net numbers and pass.
    if (o.head.net > 0) within(p, "obs", i, "net", o.head.net, 1, db.hdr.netCount);
    owner(p, db, "obs", i, o.head.owner);
  }
  auto ownerOf = [](const ObsSlot &o) { return int(o.head.owner); };
  // Footprint and component chains are added up, as an obstacle hangs in one or the other
  // according to the sign of its owner.
  const size_t chained = chains(p, "obs", s.slots, s.symHeads, 1, ownerOf) +
                         chains(p, "obs", s.slots, s.compHeads, -1, ownerOf);
  if (chained != stored) p.add("obstacles: %zu in chains, %zu stored", chained, stored);
  // Covers empty slots too, unlike the component index of the connections: the name of each slot
  // up to n is expected in the index.
  indexed(p, "obstacles by name", s.byName, n,
          [&](int16_t i) { return s.slots[size_t(i)].head.name; });
}

void checkTexts(Problems &p, const Database &db) {
  const TextStore &s = db.text;
  const int n = db.hdr.textCount;
  if (!counted(p, "texts", s.slots, n)) return;
  size_t stored = 0;
  for (int i = 1; i <= n; ++i) {
    const TextSlot &t = s.slots[size_t(i)];
    if (!t.stored) continue;
    ++stored;
    within(p, "text", i, "layer", t.rec.layer, 0, db.hdr.layerCount);
    owner(p, db, "text", i, t.rec.owner);
  }
  auto ownerOf = [](const TextSlot &t) { return int(t.rec.owner); };
  const size_t chained = chains(p, "text", s.slots, s.symHeads, 1, ownerOf) +
                         chains(p, "text", s.slots, s.compHeads, -1, ownerOf);
  if (chained != stored) p.add("texts: %zu in chains, %zu stored", chained, stored);
}

// The highest index an attribute owner of kind may name, or -1 for an
// owner kind that names no record.
long ownerLimit(const Database &db, int kind) {
  const Db &h = db.hdr;
  switch (kind) {
  case KIND_LEV:
    return h.layerCount;
  case KIND_THRU:
    return h.thruCount;
  case KIND_SYM:
    return h.symCount;
  case KIND_PACK:
    return h.packCount;
  case KIND_COMP:
    return h.compCount;
  case KIND_NET:
    return h.netCount;
  case KIND_CONN:
    return h.connCount;
  case KIND_OBS:
    return h.obsCount;
  case KIND_TEXT:
    return h.textCount;
  case KIND_COLOR:
    return h.colorCount;
  case KIND_RPT:
    return h.rptCount;
  case KIND_ERROR:
    return h.errorCount;
  case KIND_APP:
    return h.appCount;
  default:
    // Not 0, which is a real limit: a table without records still restricts its owners to 0.
    return -1;
  }
}

// Attributes of nets whose sub-index is a layer.
bool perLayerNetRule(const Attr &a) {
  // With secondKind 0 nothing but the attribute's kind tells that sub is a layer, so
  // checkAttributes tests these separately.
  return a.ownerKind == KIND_NET && a.secondKind == 0 &&
         (a.kind == ATTR_LEVNET || a.kind == ATTR_NET_SPACE || a.kind == ATTR_NETWIDTH_BY_LEV);
}

void checkAttributes(Problems &p, const Database &db) {
  const AttrStore &s = db.attrs;
  for (size_t i = 0; i < s.list.size(); ++i) {
    const Attr &a = s.list[i];
    // The key must lead back to this very position. If two attributes share a key, the index can
    // name only one of them and the other is reported.
    auto found = s.byKey.find(AttrKey(a));
    if (found == s.byKey.end() || found->second != i)
      p.add("attribute %zu: not indexed under its key", i);
    // Comes after the index test: an unset attribute must still be indexed, but its owner and
    // sub-index may be out of date.
    if (a.string == 0 && a.value == 0) continue; // unset: no reference
    long limit = ownerLimit(db, a.ownerKind);
    if (limit >= 0) within(p, "attribute", int(i), "owner", a.owner, 0, limit);
    limit = ownerLimit(db, a.secondKind);
    if (limit >= 0) within(p, "attribute", int(i), "sub-index", a.sub, 0, limit);
    if (perLayerNetRule(a)) within(p, "attribute", int(i), "layer", a.sub, 0, db.hdr.layerCount);
  }
  // Attributes missing from the index were reported in the loop, so only surplus keys, left
  // without an attribute, remain to be found.
  if (s.byKey.size() > s.list.size()) p.add("attributes: more keys than attributes");
}

} // namespace

std::vector<std::string> DbCheck() {
  const Database &db = RequireDb(5200130);
  Problems p;
  checkHeader(p, db);
  checkLayers(p, db);
  checkPadstacks(p, db);
  checkFootprints(p, db);
  checkPackages(p, db);
  checkComponents(p, db);
  checkNets(p, db);
  checkConnections(p, db);
  checkObstacles(p, db);
  checkTexts(p, db);
  checkColours(p, db);
  checkMarkers(p, db);
  checkAttributes(p, db);
  return p.lines;
}

} // namespace kv
