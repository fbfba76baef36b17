// The obstacle store.
#include "boarddb/stores/obs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/slot_chain.h"
#include "boarddb/core/table.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/obsshape.h"

namespace kv {
namespace {

// The most obstacles a board holds: the index is 16 bits wide.
constexpr int OBS_MAX = 32767;

// The caller passes the error code for an index out of range, so the code reported tells which
// operation was asked for it.
ObsSlot &slotAt(Database &db, int16_t obs, int32_t code) {
  return TableAt(db.obs.slots, db.hdr.obsCount, obs, code);
}

// Takes over everything but the corner list. The slot's corner run and chain links are left alone,
// since ObsPut updates those in steps of its own.
void headOf(const Obs &o, ObsHead &h) {
  h.name = o.name, h.id = o.id;
  h.xmin = o.xmin, h.ymin = o.ymin, h.xmax = o.xmax, h.ymax = o.ymax;
  h.width = o.width, h.Grid = o.Grid;
  h.layer = o.layer, h.type = o.type, h.fill = o.fill, h.Rot = o.Rot;
  h.flags = o.flags, h.flags2 = o.flags2;
  h.net = o.net, h.owner = o.owner, h.zero42 = o.zero42, h.gridSteps = o.gridSteps;
  h.corners = o.corners;
}

// Fills just the corners the slot holds; entries of o.corner behind them keep what the caller had
// there.
void copyOut(const ObsSlot &s, Obs &o) {
  const ObsHead &h = s.head;
  o.name = h.name, o.id = h.id;
  o.xmin = h.xmin, o.ymin = h.ymin, o.xmax = h.xmax, o.ymax = h.ymax;
  o.width = h.width, o.Grid = h.Grid;
  o.layer = h.layer, o.type = h.type, o.fill = h.fill, o.Rot = h.Rot;
  o.flags = h.flags, o.flags2 = h.flags2;
  o.net = h.net, o.owner = h.owner, o.zero42 = h.zero42, o.gridSteps = h.gridSteps;
  o.corners = h.corners;
  const std::span<const ObsCorner> corners = ObsCornersOf(s);
  std::copy(corners.begin(), corners.end(), o.corner);
}

// The owner chains: an owner beyond the board, and a broken chain.
constexpr OwnerChainCodes kChainCodes{.comp = 5245075, .sym = 5245071, .head = 5245013};

// The sign of an owner picks its kind: -3 is component 3, 3 is footprint 3 and 0 is the board
// itself. The second test lets 0 through even when there are no footprints.
void checkOwner(const Database &db, int16_t owner) {
  if (owner < 0 && -owner > db.hdr.compCount) ComErrInt(5245075, owner);
  if (owner >= 0 && owner > db.hdr.symCount) ComErrInt(5245071, owner);
}

// Reads the owner from the stored head, so the head must hold the new record before this runs.
void link(Database &db, int16_t obs) {
  OwnerChainLink(db.obs, db.hdr, obs, db.obs.slots[size_t(obs)].head.owner, kChainCodes);
}

// For a stored obstacle: the store changes its owner only after this.
void unlink(Database &db, int16_t obs) {
  OwnerChainUnlink(db.obs, db.hdr, obs, db.obs.slots[size_t(obs)].head.owner, kChainCodes);
}

// The keys come from the stored head: remove an entry before the head is overwritten, and add it
// afterwards, or the indexes keep an entry under a key the slot no longer has.
void indexSlot(ObsStore &st, int16_t obs, bool add) {
  const ObsHead &h = st.slots[size_t(obs)].head;
  if (add) {
    st.byName.Add(h.name, obs);
    st.byId.Add(h.id, obs);
  } else {
    st.byName.Remove(h.name, obs);
    st.byId.Remove(h.id, obs);
  }
}

// The first corner of the footprint of component comp read through the
// alternates; a component without footprint has no footprint obstacles.
int16_t footprintFirst(int16_t comp) {
  Comp c;
  AltRead(KIND_COMP, comp, &c);
  return c.footprint > 0 ? ObsSymFirst(c.footprint) : 0;
}

// The x and y values of a matrix are two independent lists, not points, so each is sorted by
// itself. With x 300, 100, 200 and y 50, unset, the x list becomes 100, 200, 300 and y stays as it
// is.
void sortMatrix(Obs &rec) {
  // Each list ends at its first unset value; what lies behind it stays.
  auto sortList = [&rec](int32_t ObsCorner::*field) {
    std::vector<int32_t> values;
    for (int i = 0; i < rec.corners && rec.corner[i].*field != COORD_UNSET; ++i)
      values.push_back(rec.corner[i].*field);
    std::sort(values.begin(), values.end());
    for (size_t i = 0; i < values.size(); ++i)
      rec.corner[i].*field = values[i];
  };
  sortList(&ObsCorner::x);
  sortList(&ObsCorner::y);
}

// A circle is three corners: a start, a centre with a direction, and the start again. A record
// that claims to be one must have that form, and one that has the form without the flag gets the
// flag.
void checkCircle(Obs &rec) {
  if (rec.flags & OBS_FLAG_CIRCLE) {
    if (rec.corners != 3) ComErrInt(5245030, rec.corners);
    if (rec.corner[2].x != rec.corner[0].x) ComErrLong(5245031, rec.corner[2].x);
    if (rec.corner[2].y != rec.corner[0].y) ComErrLong(5245032, rec.corner[2].y);
    if (rec.corner[1].direction == 0) ComErrInt(5245033, 1);
  } else if (rec.corners == 3 && rec.corner[1].direction != 0 &&
             rec.corner[2].x == rec.corner[0].x && rec.corner[2].y == rec.corner[0].y) {
    rec.flags |= OBS_FLAG_CIRCLE;
  }
}

// The name under which a log line speaks of rec.
std::string logName(const Obs &rec) {
  // The handle with all bits set has no text to show, so the id stands in for it.
  if (rec.name != 0xFFFFFFFFu) return NameStr(rec.name);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%ld", long(rec.id));
  return buf;
}

// Every arc's ends must lie at one radius from its centre (within 3 user
// units); an arc that does not is straightened through the midpoint of its
// ends, and a log line says so.
void checkArcs(const Database &db, Obs &rec) {
  // The flag is worked out afresh from the corners, so it ends up set just when at least one arc
  // passes the radius test. A circle leaves here without it.
  rec.flags &= uint8_t(~OBS_FLAG_ARC);
  if (rec.flags & OBS_FLAG_CIRCLE) return;
  const double tolerance = 3.0 * db.hdr.UserDiv;
  // A centre needs a corner on both sides, so a direction on the first or last corner is not
  // looked at.
  for (int i = 0; i + 2 < rec.corners; ++i) {
    ObsCorner &c = rec.corner[i + 1];
    if (c.direction == 0) continue;
    const ObsCorner &s = rec.corner[i], &e = rec.corner[i + 2];
    const double r1 = std::hypot(double(s.x) - c.x, double(s.y) - c.y);
    const double r2 = std::hypot(double(e.x) - c.x, double(e.y) - c.y);
    if (std::fabs(r2 - r1) <= tolerance) {
      rec.flags |= OBS_FLAG_ARC;
      continue;
    }
    ComErrExpect(5245035);
    // The sum is taken in 64 bits because two large coordinates could overflow 32. Ends at x 0 and
    // x 200 put the corner at x 100, and clearing the direction below makes it an ordinary corner.
    c.x = int32_t((int64_t(s.x) + e.x) / 2);
    c.y = int32_t((int64_t(s.y) + e.y) / 2);
    c.direction = 0;
    char line[300];
    const std::string name = logName(rec);
    const std::string x = DistToUnits(c.x), y = DistToUnits(c.y);
    std::snprintf(line, sizeof line, "Obs %s: Cannot convert arc at [%s,%s].", name.c_str(),
                  x.c_str(), y.c_str());
    LogStr(line);
  }
}

// A Poured obstacle whose id another stored obstacle has takes a new one.
void renewPouredId(Database &db, int16_t obs, Obs &rec) {
  // New ids are sought downward from the counter, which then moves to the id taken. With the
  // counter at -10 and -11 already held by an obstacle, the record gets -12 and the counter
  // becomes -12.
  if (!db.obs.byId.HeldByOther(rec.id, obs)) return;
  // 64 bits keep the step below the lowest 32-bit id from wrapping round to a positive number.
  int64_t id = int64_t(db.hdr.idCounter) - 1;
  while (id > INT32_MIN && ObsFindId(int32_t(id)) != 0)
    --id;
  if (id <= INT32_MIN || id >= db.hdr.idCounter) ComErrLong(5245456, int32_t(id));
  rec.id = int32_t(id);
  db.hdr.idCounter = rec.id;
}

// What ObsPut makes of a record outside bulk mode.
void normalise(Database &db, int16_t obs, Obs &rec, bool firstStore) {
  // The steps depend on their order. The id comes first because the naming step uses it, closing
  // precedes the circle and arc checks, and the box comes last because width and straightened arcs
  // change it.
  if (rec.id == 0) rec.id = DbNewId();
  // Matrix corners form no outline, so they are sorted and not closed.
  if (rec.type == OBS_MATRIX)
    sortMatrix(rec);
  else
    ObsClose(rec);
  if (rec.type == OBS_KEEPOUT && rec.fill == 0) rec.fill = OBS_FILL_SOLID;
  // The least width is one user unit; the two group types keep whatever width they were given.
  if (rec.type != OBS_GROUP_KEEPIN && rec.type != OBS_GROUP_KEEPOUT && rec.width < db.hdr.UserDiv)
    rec.width = db.hdr.UserDiv;
  checkCircle(rec);
  checkArcs(db, rec);
  if (rec.type == OBS_POURED) renewPouredId(db, obs, rec);
  // Only a first store gives way to another obstacle of the same name.
  rec.name = NameForRecord(rec.name, rec.id, obs,
                           firstStore && db.obs.byName.HeldByOther(rec.name, obs), ObsFind);
  ObsBox(rec);
}

// Runs in bulk mode too, so these limits hold for every record stored. The upper limit on corners
// also bounds how much is read from the caller's array.
void checkRecord(const Database &db, const Obs &rec) {
  if (rec.corners < 1 || rec.corners > OBS_MAX_CORNERS) ComErrInt(5245063, rec.corners);
  if (rec.layer > db.hdr.layerCount) ComErrInt(5245064, rec.layer);
  if (rec.width < 0) ComErrLong(5245065, rec.width);
  // Only positive values are net numbers to compare with the count; zero and negative values pass
  // here.
  if (rec.net > 0 && rec.net > db.hdr.netCount) ComErrInt(5245066, rec.net);
  if (rec.layer == 0 && rec.net == 0) ComErrInt(5245067, rec.net);
  checkOwner(db, rec.owner);
}

} // namespace

// Starts with slot 0 alone; ObsCreate appends the others. The header's counts serve to reserve
// room and to size the chain heads, where footprint index 0 is the board's own chain.
void ObsInit() {
  Database &db = RequireDb(5245201);
  db.obs = ObsStore{};
  db.obs.slots.reserve(size_t(std::clamp<int>(db.hdr.obsCount, 0, OBS_MAX)) + 1);
  db.obs.byName.Reserve(db.obs.slots.capacity());
  db.obs.byId.Reserve(db.obs.slots.capacity());
  db.obs.slots.resize(1);
  db.obs.symHeads.resize(size_t(std::max<int16_t>(db.hdr.symCount, 0)) + 1);
  db.obs.compHeads.resize(size_t(std::max<int16_t>(db.hdr.compCount, 0)) + 1);
}

const ObsSlot &ObsGetRef(int16_t obs) { return slotAt(RequireDb(5245224), obs, 5245151); }

// The run is looked up in the current board's pool, so the slot must belong to that board.
std::span<const ObsCorner> ObsCornersOf(const ObsSlot &slot) {
  return RequireDb(5245224).obs.corners.Of(slot.corners);
}

int32_t ObsIdOf(int16_t obs) {
  const ObsSlot &s = ObsGetRef(obs);
  return s.stored ? s.head.id : 0;
}

// The obstacle must have been stored before: an empty slot reads back with 0 corners, which ObsPut
// refuses. The record lives on the heap because it is about 12 KB.
void ObsRenewId(int16_t obs, int32_t id) {
  auto rec = std::make_unique<Obs>();
  ObsGet(obs, rec.get());
  rec->id = id;
  ObsPut(obs, rec.get());
}

// A name without a handle cannot belong to an obstacle, so the index is not asked.
int16_t ObsFind(const char *name) {
  Database &db = RequireDb(5245251);
  const uint32_t h = NameFind(name);
  return h == 0 ? 0 : db.obs.byName.First(h);
}

int16_t ObsFindId(int32_t id) {
  Database &db = RequireDb(5245254);
  return id == 0 ? 0 : db.obs.byId.First(id);
}

// For a component, the obstacle must be its own or belong to its footprint. If component 7 has
// footprint 12, owners -7 and 12 are accepted, and both are turned and moved by the component's
// placement.
void ObsGetPlaced(int16_t obs, int16_t comp, Obs *out) {
  Database &db = RequireDb(21501);
  AltRead(KIND_OBS, obs, out);
  if (comp == 0) {
    if (out->owner != 0) ComErrInt(21581, out->owner);
    return;
  }
  Comp c;
  AltRead(KIND_COMP, comp, &c);
  if (out->owner != -comp) {
    if (out->owner < 1 || out->owner > db.hdr.symCount) ComErrInt(21583, out->owner);
    if (c.footprint != out->owner) ComErrInt(21587, comp);
  }
  ObsRotate(out, c.x, c.y, c.rotation);
}

void ObsNetsRemoved(int16_t net) {
  Database &db = RequireDb(5245231);
  // A changed obstacle is stored again, as any changed obstacle is.
  auto o = std::make_unique<Obs>();
  // Storing an obstacle again puts it at the head of its chain, so going from the highest number
  // down leaves the lower numbers in front among those changed.
  for (int16_t i = db.hdr.obsCount; i >= 1; --i) {
    const ObsSlot &s = db.obs.slots[size_t(i)];
    // Lower nets and values that are not net numbers stay. When net 5 goes, an obstacle on net 5
    // gets no net, one on net 8 moves to 7 and one on net 3 is untouched.
    if (!s.stored || s.head.net < net) continue;
    ObsGet(i, o.get());
    o->net = o->net == net ? OBS_NO_NET : int16_t(o->net - 1);
    ObsPut(i, o.get());
  }
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t ObsCreate() {
  Database &db = RequireDb(5245204);
  // Checked before the increment, which would overflow the 16-bit count.
  if (db.hdr.obsCount >= OBS_MAX) ComErrInt(5245016, db.hdr.obsCount);
  const int16_t n = ++db.hdr.obsCount;
  db.obs.slots.emplace_back();
  db.hdr.changed = 1;
  return n;
}

int16_t ObsGet(int16_t obs, Obs *out) {
  const ObsSlot &s = slotAt(RequireDb(5245221), obs, 5245051);
  if (!s.stored) {
    std::memset(static_cast<void *>(out), 0, sizeof(Obs));
    return 0;
  }
  copyOut(s, *out);
  // Five corners give 48 + 60 = 108 bytes; the limit of 1000 gives 12048, which still fits the
  // 16-bit result.
  return int16_t(OBS_HEAD_SIZE + OBS_CORNER_SIZE * size_t(s.head.corners));
}

// The record is checked and normalised before the slot is touched. Then the slot leaves its chain
// and indexes under the old head, takes the new head and corners, and enters them again under the
// new one.
void ObsPut(int16_t obs, Obs *rec) {
  Database &db = RequireDb(5245231);
  ObsSlot &s = slotAt(db, obs, 5245053);
  checkRecord(db, *rec);
  if (!db.bulk) normalise(db, obs, *rec, !s.stored);
  // Footprint and component obstacles have coordinates that still need placing, so they do not
  // widen the board's extent.
  if (rec->owner == 0 && !(rec->flags2 & OBS_FLAG2_DRILLCHART))
    ExtendByBox(rec->xmin, rec->ymin, rec->xmax, rec->ymax);
  // An obstacle stored again under its own name and id keeps its place in
  // the indexes.
  const bool rekeyed = !s.stored || s.head.name != rec->name || s.head.id != rec->id;
  if (s.stored) {
    // Done even when the owner stays the same, because linking again is what brings the latest
    // store to the front of the chain.
    unlink(db, obs);
    if (rekeyed) indexSlot(db.obs, obs, false);
  }
  headOf(*rec, s.head);
  ObsStore &st = db.obs;
  // The pool is given a way to reach the run of every slot, not just this one, because the runs
  // all share its storage.
  st.corners.Assign(s.corners, rec->corner, rec->corners, [&](auto relay) {
    for (ObsSlot &each : st.slots)
      relay(each.corners);
  });
  s.stored = true;
  if (rekeyed) indexSlot(db.obs, obs, true);
  link(db, obs);
  db.hdr.changed = 1;
}

// Both the deleted obstacle and the last one leave chains and indexes under their old numbers
// before the swap. Deleting 4 of 9 makes obstacle 9 number 4, and references elsewhere are then
// renumbered to match.
void ObsDelete(int16_t obs) {
  Database &db = RequireDb(5245211);
  ObsStore &st = db.obs;
  // Kept from before the erase, because the renumbering needs the old count.
  const int16_t count = db.hdr.obsCount;
  if (obs < 1 || obs > count) ComErrInt(5245050, obs);
  st.corners.Release(st.slots[size_t(obs)].corners);
  EraseSwapping(
      st.slots, obs, db.hdr.obsCount,
      [&](int16_t i) {
        // A slot that was never stored is in no chain or index, so there is nothing to take out.
        if (!st.slots[size_t(i)].stored) return;
        unlink(db, i);
        indexSlot(st, i, false);
      },
      [&](int16_t i) {
        if (!st.slots[size_t(i)].stored) return;
        indexSlot(st, i, true);
        link(db, i);
      });
  RenumberKind(KIND_OBS, SwapMap(obs, count), count);
  db.hdr.changed = 1;
}

int16_t ObsSymFirst(int16_t sym) {
  Database &db = RequireDb(5245241);
  if (sym < 0 || sym > db.hdr.symCount) ComErrInt(5245043, sym);
  return ChainFirst(db.obs.symHeads, sym);
}

int16_t ObsCompFirst(int16_t comp) {
  Database &db = RequireDb(5245244);
  if (comp < 1 || comp > db.hdr.compCount) ComErrInt(5245045, comp);
  if (int16_t first = ChainFirst(db.obs.compHeads, comp)) return first;
  return footprintFirst(comp);
}

// If component 7 owns 20 and 21 and its footprint owns 3, the walk goes 20, 21, 3, 0. Footprint
// obstacles have a positive owner, so the walk ends after them.
int16_t ObsNext(int16_t obs) {
  const ObsSlot &s = slotAt(RequireDb(5245247), obs, 5245046);
  if (s.next != 0) return s.next;
  // A component's own chain goes on with its footprint's.
  if (s.stored && s.head.owner < 0) return footprintFirst(int16_t(-s.head.owner));
  return 0;
}

} // extern "C"
