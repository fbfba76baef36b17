// The connection store.
#include "boarddb/stores/conn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/slot_chain.h"
#include "boarddb/core/table.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"

namespace kv {
namespace {

ConnSlot &slotAt(Database &db, int16_t conn, int32_t code) {
  return TableAt(db.conn.slots, db.hdr.connCount, conn, code);
}

uint16_t widthOf(uint32_t info) { return uint16_t(CornerWidth(info)); }

uint32_t pinKey(int16_t comp, int16_t pin) {
  return uint32_t(uint16_t(comp)) << 16 | uint16_t(pin);
}

// Adds or removes a stored connection in the indexes by component and pin.
void indexEnds(ConnStore &s, int16_t conn, const ConnHead &h, bool add) {
  const std::pair<int16_t, int16_t> ends[2] = {{h.compA, h.pinA}, {h.compB, h.pinB}};
  for (const auto &[comp, pin] : ends) {
    if (comp <= 0) continue;
    if (add) {
      s.byComp.Add(comp, conn);
      s.byPin.Add(pinKey(comp, pin), conn);
    } else {
      s.byComp.Remove(comp, conn);
      s.byPin.Remove(pinKey(comp, pin), conn);
    }
  }
}

void unchain(Database &db, int16_t conn) {
  ConnStore &s = db.conn;
  const int16_t n = s.slots[size_t(conn)].chainNet;
  if (n == 0) return;
  if (n < 0 || size_t(n) >= s.heads.size()) ComErrInt(5239070, n);
  ChainUnlink(
      s.slots, conn, [&]() -> int16_t & { return s.heads[size_t(n)]; }, 5239072);
  s.slots[size_t(conn)].chainNet = 0;
}

// Puts conn at the head of the chain of its record's net.
void chainAtHead(Database &db, int16_t conn) {
  ConnStore &s = db.conn;
  const int16_t n = s.slots[size_t(conn)].head.net;
  if (n == 0) return;
  if (n < 0 || size_t(n) >= s.heads.size()) {
    if (n < 1 || n > db.hdr.netCount) ComErrInt(5239063, n);
    s.heads.resize(size_t(db.hdr.netCount) + 1);
  }
  ChainPush(s.slots, s.heads[size_t(n)], conn);
  s.slots[size_t(conn)].chainNet = n;
}

void headOf(const Conn &c, ConnHead &h) {
  h.xmin = c.xmin, h.ymin = c.ymin, h.xmax = c.xmax, h.ymax = c.ymax;
  h.reserved16 = c.reserved16;
  h.compA = c.compA, h.compB = c.compB, h.pinA = c.pinA, h.pinB = c.pinB;
  h.net = c.net, h.flags = c.flags, h.reserved32 = c.reserved32, h.corners = c.corners;
}

// The box over all corners, widened by half the widest piece.
void computeBox(Conn &c) {
  int64_t box[4] = {COORD_UNSET, COORD_UNSET, -int64_t(COORD_UNSET), -int64_t(COORD_UNSET)};
  uint16_t widest = 0;
  for (int k = 0; k < c.corners; ++k) {
    const ConnCorner &p = c.corner[k];
    BoxAddPoint(box, p.x, p.y);
    if (k + 1 < c.corners) widest = std::max(widest, widthOf(p.info));
  }
  const int64_t half = widest / 2;
  if (box[0] <= box[2]) box[0] -= half, box[2] += half;
  if (box[1] <= box[3]) box[1] -= half, box[3] += half;
  c.xmin = ClampCoord(box[0]);
  c.ymin = ClampCoord(box[1]);
  c.xmax = ClampCoord(box[2]);
  c.ymax = ClampCoord(box[3]);
}

// The connection flags that copy flags of the connection's net.
constexpr uint16_t kFromNet =
    CONN_FLAG_NOSHOVE | CONN_FLAG_NORIPUP | CONN_FLAG_HIGHLIGHT | CONN_FLAG_NETRULES;

uint16_t flagsFromNet(uint16_t netFlags) {
  uint16_t f = 0;
  if (netFlags & NET_FLAG_NOSHOVE) f |= CONN_FLAG_NOSHOVE;
  if (netFlags & NET_FLAG_NORIPUP) f |= CONN_FLAG_NORIPUP;
  if (netFlags & NET_FLAG_HIGHLIGHT) f |= CONN_FLAG_HIGHLIGHT;
  if (netFlags & (NET_FLAG_WIDTH_BY_LEV | NET_FLAG_NETSPACE)) f |= CONN_FLAG_NETRULES;
  return f;
}

bool compDisabled(const Database &db, int16_t comp) {
  return comp >= 1 && comp <= db.hdr.compCount && (CompRef(comp).flags & COMP_FLAG_DISABLED);
}

// The flags a connection takes from its net and its end components, and
// the width of every piece that has none.
void computeFlags(Database &db, Conn &c) {
  c.flags &= uint16_t(~(CONN_FLAG_DISABLED | kFromNet | CONN_FLAG_ARC));
  const bool hasNet = c.net >= 1 && c.net <= db.hdr.netCount;
  Net net{};
  if (hasNet) net = NetRef(c.net);
  c.flags |= flagsFromNet(net.flags);
  if ((net.flags & NET_FLAG_DISABLED) || compDisabled(db, c.compA) || compDisabled(db, c.compB) ||
      (c.flags & CONN_FLAG_FORCE_DISABLED))
    c.flags |= CONN_FLAG_DISABLED;
  bool netChanged = false;
  for (int k = 0; k + 1 < c.corners; ++k) {
    ConnCorner &p = c.corner[k];
    if (p.info & CORNER_ARC) c.flags |= CONN_FLAG_ARC;
    if (!hasNet) continue;
    if (widthOf(p.info) == 0) {
      if (net.W == 0) ComErrExpect(5239095);
      p.info = (p.info & ~CORNER_WIDTH_MASK) | net.W;
    }
    // A net without width limits takes them from its first routed piece.
    if (net.minWidth == 0) net.minWidth = widthOf(p.info), netChanged = true;
    if (net.maxWidth == 0) net.maxWidth = widthOf(p.info), netChanged = true;
  }
  if (netChanged) NetPut(c.net, &net);
}

void checkComp(const Database &db, int16_t comp) {
  if (comp < 0 || comp > db.hdr.compCount) ComErrInt(5239057, comp);
}

// A connection without a route: an unrouted link between its two pins.
void makeLink(Database &db, Conn &c) {
  checkComp(db, c.compA);
  checkComp(db, c.compB);
  c.corners = 2;
  const std::pair<int16_t, int16_t> ends[2] = {{c.compA, c.pinA}, {c.compB, c.pinB}};
  for (int e = 0; e < 2; ++e) {
    ConnCorner &k = c.corner[e];
    if (ends[e].first == 0) {
      k = ConnCorner{};
      continue;
    }
    SymPad pad;
    SymGetPad(&CompRef(ends[e].first), ends[e].second, &pad);
    k.x = pad.x;
    k.y = pad.y;
    k.info &= ~(CORNER_VIA_MASK | CORNER_LAYER_MASK);
  }
  const Net &net = NetRef(c.net);
  const uint16_t w = net.W ? net.W : net.minWidth ? net.minWidth : net.maxWidth;
  if (w != 0) c.corner[0].info = (c.corner[0].info & ~CORNER_WIDTH_MASK) | w;
}

void checkCorners(const Database &db, const Conn &c) {
  if (c.corners > CONN_MAX_CORNERS) ComErrInt(5239021, c.corners);
  for (int k = 0; k + 1 < c.corners; ++k) {
    if (CornerLayer(c.corner[k].info) > db.hdr.layerCount)
      ComErrInt(5239023, int16_t(CornerLayer(c.corner[k].info)));
    if (CornerVia(c.corner[k].info) > db.hdr.viaCount)
      ComErrInt(5239025, int16_t(CornerVia(c.corner[k].info)));
  }
}

double distanceOf(const ConnCorner &a, const ConnCorner &b) {
  return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Every arc centre must lie as far from the arc's end as from its start.
// A bad arc loses its start corner, except at the connection's first
// corner: an end is never removed, the centre just stops being an arc.
void checkArcs(Conn &c) {
  for (int k = 1; k + 1 < c.corners;) {
    ConnCorner &centre = c.corner[k];
    if (!(centre.info & CORNER_ARC)) {
      ++k;
      continue;
    }
    if (std::fabs(distanceOf(centre, c.corner[k - 1]) - distanceOf(centre, c.corner[k + 1])) <=
        4.0) {
      centre.info &= ~CORNER_VIA_MASK;
      ++k;
    } else if (k == 1) {
      centre.info &= ~CORNER_ARC;
      ++k;
    } else {
      ConnDeleteCorners(&c, int16_t(k - 1), 1); // corner k now holds the arc's end
    }
  }
}

// Moves an end's corner onto its pin unless it lies there already.
void validateEnd(Database &db, Conn &c, int end) {
  if (db.hdr.flags & (DB_FLAG_REBUILD_NETS | DB_FLAG_RECONN | DB_FLAG_REPAIR)) return;
  const int16_t comp = end == 0 ? c.compA : c.compB;
  const int16_t pin = end == 0 ? c.pinA : c.pinB;
  checkComp(db, comp);
  if (comp == 0 || c.corners < 1) return;
  ConnCorner &k = c.corner[end == 0 ? 0 : c.corners - 1];
  const Comp &owner = CompRef(comp);
  SymPad pad;
  SymGetPad(&owner, pin, &pad);
  if (k.x == pad.x && k.y == pad.y) return;
  // A pad of a part turned by an odd angle lies where rounding put it: an
  // end within the same user unit counts as on it.
  const int32_t ud = db.hdr.UserDiv;
  if (owner.rotation % 5400 != 0 && k.x / ud == pad.x / ud && k.y / ud == pad.y / ud) return;
  // The connection as it came, before its end moves; only in debug mode,
  // so that the dump uses none of its callers' temporary texts otherwise.
  if (kv::DebugLines()) ConnOut(&c, "ConnPut/validateEnd", 1);
  k.x = pad.x;
  k.y = pad.y;
}

// Corner `stored` of the stored connection lies where corner `given` of c
// does; false when either has no such corner.
bool sameCorner(const ConnSlot &s, int stored, const Conn &c, int given) {
  const std::span<const ConnCorner> have = ConnCornersOf(s);
  if (stored < 0 || size_t(stored) >= have.size() || given < 0 || given >= c.corners) return false;
  return have[size_t(stored)].x == c.corner[given].x && have[size_t(stored)].y == c.corner[given].y;
}

// The stored connections of comp, ascending.
std::span<const int16_t> compList(const ConnStore &s, int16_t comp) { return s.byComp.Of(comp); }

// Deletes the connections of order one after another, leaving the board as
// ConnDelete of each in turn would, with one renumbering for all: each gap
// takes the last connection, and a doomed connection that has become the
// last is deleted where it stands (ConnDelete of the net's first would have
// moved it into the gap and deleted it next).
void deleteBatch(Database &db, const std::vector<int16_t> &order) {
  ConnStore &s = db.conn;
  const int16_t oldCount = db.hdr.connCount;
  std::vector<char> doomed(size_t(oldCount) + 1, 0);
  for (int16_t c : order) {
    if (c < 1 || c > oldCount) ComErrInt(5239080, c);
    doomed[size_t(c)] = 1;
  }
  // origin[slot]: the old number of the connection in slot. map: old number
  // to new, a deleted connection to the count it was deleted from.
  std::vector<int16_t> origin(size_t(oldCount) + 1), map(size_t(oldCount) + 1);
  for (int16_t i = 0; i <= oldCount; ++i)
    origin[size_t(i)] = map[size_t(i)] = i;
  auto leave = [&](int16_t i) {
    if (!s.slots[size_t(i)].stored) return;
    unchain(db, i);
    indexEnds(s, i, s.slots[size_t(i)].head, false);
  };
  auto drop = [&](int16_t slot) {
    map[size_t(origin[size_t(slot)])] = db.hdr.connCount;
    doomed[size_t(origin[size_t(slot)])] = 0;
    leave(slot);
    s.corners.Release(s.slots[size_t(slot)].corners);
  };
  for (int16_t c : order) {
    if (!doomed[size_t(c)]) continue; // deleted already, as the last one
    const int16_t slot = c;           // a doomed connection never moves
    drop(slot);
    for (int16_t last = db.hdr.connCount;; last = db.hdr.connCount) {
      if (last != slot && doomed[size_t(origin[size_t(last)])]) {
        drop(last);
        s.slots.pop_back();
        db.hdr.connCount = int16_t(last - 1);
        continue;
      }
      if (last != slot) {
        const bool chained = s.slots[size_t(last)].chainNet != 0;
        leave(last);
        s.slots[size_t(slot)] = std::move(s.slots[size_t(last)]);
        origin[size_t(slot)] = origin[size_t(last)];
        if (s.slots[size_t(slot)].stored) {
          indexEnds(s, slot, s.slots[size_t(slot)].head, true);
          if (chained) chainAtHead(db, slot);
        }
      }
      s.slots.pop_back();
      db.hdr.connCount = int16_t(last - 1);
      break;
    }
  }
  for (int16_t slot = 1; slot <= db.hdr.connCount; ++slot)
    map[size_t(origin[size_t(slot)])] = slot;
  AttrRenumber(uint8_t(KIND_CONN), map.data(), oldCount, db.hdr.connCount);
  AltRenumber(KIND_CONN, map.data(), oldCount);
  db.hdr.changed = 1;
}

} // namespace

void ConnInit() {
  Database &db = RequireDb(5239201);
  db.conn = ConnStore{};
  db.conn.capacity = std::clamp<int32_t>(db.hdr.connCount, 0, CONN_MAX);
  db.conn.slots.reserve(size_t(db.conn.capacity) + 1);
  // Each end of a connection keys its component and its pin.
  db.conn.byPin.Reserve(2 * size_t(db.conn.capacity));
  // The components at the ends are among the board's, which CompInit has
  // made room for already.
  db.conn.byComp.Reserve(std::min(2 * size_t(db.conn.capacity), db.comp.recs.capacity()));
  db.conn.slots.resize(1);
}

const ConnSlot *ConnRef(int16_t conn) {
  const ConnSlot &s = slotAt(RequireDb(5239237), conn, 5239083);
  return s.stored ? &s : nullptr;
}

int16_t ConnNetOf(int16_t conn) {
  const ConnSlot *s = ConnRef(conn);
  return s ? s->head.net : 0;
}

void ConnCopyOut(const ConnSlot &s, Conn &out) {
  const ConnHead &h = s.head;
  out.xmin = h.xmin, out.ymin = h.ymin, out.xmax = h.xmax, out.ymax = h.ymax;
  out.reserved16 = h.reserved16;
  out.compA = h.compA, out.compB = h.compB, out.pinA = h.pinA, out.pinB = h.pinB;
  out.net = h.net, out.flags = h.flags, out.reserved32 = h.reserved32, out.corners = h.corners;
  const std::span<const ConnCorner> corners = ConnCornersOf(s);
  std::copy(corners.begin(), corners.end(), out.corner);
}

std::span<const ConnCorner> ConnCornersOf(const ConnSlot &slot) {
  return RequireDb(5239237).conn.corners.Of(slot.corners);
}

void ConnStoreRaw(int16_t conn, Conn *rec) {
  Database &db = RequireDb(5239246);
  slotAt(db, conn, 5239085);
  if (rec->corners < 0 || rec->corners > CONN_MAX_CORNERS) ComErrInt(5239091, rec->corners);
  if (!db.bulk) {
    computeBox(*rec);
    computeFlags(db, *rec);
  }
  ConnSlot &s = db.conn.slots[size_t(conn)];
  // A connection stored again between the same pins keeps its place in the
  // indexes.
  const bool moved = !s.stored || s.head.compA != rec->compA || s.head.pinA != rec->pinA ||
                     s.head.compB != rec->compB || s.head.pinB != rec->pinB;
  if (s.stored && moved) indexEnds(db.conn, conn, s.head, false);
  headOf(*rec, s.head);
  ConnStore &st = db.conn;
  st.corners.Assign(s.corners, rec->corner, rec->corners, [&](auto relay) {
    for (ConnSlot &each : st.slots)
      relay(each.corners);
  });
  s.stored = true;
  if (moved) indexEnds(db.conn, conn, s.head, true);
  db.hdr.changed = 1;
}

void ConnRelinkAll() {
  Database &db = RequireDb(5239271);
  ConnStore &s = db.conn;
  s.heads.assign(size_t(std::max<int16_t>(db.hdr.netCount, 0)) + 1, 0);
  for (int i = 1; i <= db.hdr.connCount; ++i) {
    ConnSlot &slot = s.slots[size_t(i)];
    slot.next = slot.prev = 0;
    slot.chainNet = 0;
    if (slot.stored) chainAtHead(db, i);
  }
}

int16_t ConnCompLast(int16_t comp) {
  Database &db = RequireDb(5239274);
  return db.conn.byComp.Last(comp);
}

int16_t ConnCompPrev(int16_t comp, int16_t below) {
  Database &db = RequireDb(5239277);
  if (below < 1 || below > db.hdr.connCount + 1) ComErrInt(5239078, below);
  const std::span<const int16_t> v = compList(db.conn, comp);
  auto it = std::lower_bound(v.begin(), v.end(), below);
  return it == v.begin() ? 0 : *(it - 1);
}

void ConnSetNetFlags(int16_t net, const Net &rec) {
  Database &db = RequireDb(5239281);
  if (net < 1 || net > db.hdr.netCount) ComErrInt(5239564, net);
  ConnStore &s = db.conn;
  if (size_t(net) >= s.heads.size()) return;
  const uint16_t from = flagsFromNet(rec.flags);
  for (int16_t c = s.heads[size_t(net)]; c != 0; c = s.slots[size_t(c)].next) {
    uint16_t &f = s.slots[size_t(c)].head.flags;
    f = uint16_t((f & ~kFromNet) | from);
  }
}

void ConnNetsRemoved(int16_t net) {
  Database &db = RequireDb(5239246);
  // Each is stored raw, so that outside bulk mode its box and flags are
  // worked out again, as for any stored connection.
  auto c = std::make_unique<Conn>();
  for (int16_t i = db.hdr.connCount; i >= 1; --i) {
    const ConnSlot &s = db.conn.slots[size_t(i)];
    if (!s.stored || s.head.net <= net) continue;
    ConnCopyOut(s, *c);
    --c->net;
    ConnStoreRaw(i, c.get());
  }
}

void ConnDeleteNet(int16_t net) {
  Database &db = RequireDb(5239221);
  std::vector<int16_t> order;
  for (int16_t c = ConnNetFirst(net); c; c = db.conn.slots[size_t(c)].next)
    order.push_back(c);
  if (!order.empty()) deleteBatch(db, order);
}

void ConnDeleteDescending(std::vector<int16_t> conns) {
  Database &db = RequireDb(5239221);
  std::sort(conns.begin(), conns.end(), std::greater<int16_t>());
  conns.erase(std::unique(conns.begin(), conns.end()), conns.end());
  if (!conns.empty()) deleteBatch(db, conns);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t ConnCreate() {
  Database &db = RequireDb(5239211);
  ConnStore &s = db.conn;
  if (db.hdr.connCount >= s.capacity) {
    if (s.capacity + CONN_GROWTH > CONN_MAX) ComErrInt(5239030, int16_t(db.hdr.connCount + 1));
    s.capacity += CONN_GROWTH;
  }
  const int16_t n = ++db.hdr.connCount;
  s.slots.emplace_back();
  db.hdr.changed = 1;
  return n;
}

void ConnGet(int16_t conn, Conn *out) {
  const ConnSlot &s = slotAt(RequireDb(5239234), conn, 5239082);
  if (!s.stored) {
    std::memset(static_cast<void *>(out), 0, sizeof(Conn));
    return;
  }
  ConnCopyOut(s, *out);
}

void ConnPut(int16_t conn, Conn *rec) {
  Database &db = RequireDb(5239241);
  slotAt(db, conn, 5239084);
  if (rec->net < 1 || rec->net > db.hdr.netCount) ComErrInt(5239051, rec->net);
  // Bulk mode skips what is derived, never a check of an index.
  checkComp(db, rec->compA);
  checkComp(db, rec->compB);
  checkCorners(db, *rec);
  if (!db.bulk) {
    if (rec->corners >= 2) {
      computeBox(*rec);
      if (rec->xmin <= rec->xmax) {
        DbExtend(rec->xmin, rec->ymin);
        DbExtend(rec->xmax, rec->ymax);
      }
    } else if (!(db.hdr.flags & (DB_FLAG_REBUILD_NETS | DB_FLAG_RECONN))) {
      makeLink(db, *rec);
    }
    if (rec->flags & CONN_FLAG_ARC) checkArcs(*rec);
  } else if (rec->corners >= 2 && rec->xmin <= rec->xmax) {
    // A bulk load keeps the stored box; the board's extent covers it as it
    // would the box computed, or the next load would find another extent.
    DbExtend(rec->xmin, rec->ymin);
    DbExtend(rec->xmax, rec->ymax);
  }
  const ConnSlot &s = db.conn.slots[size_t(conn)];
  const bool wasStored = s.stored;
  if (!db.bulk) {
    const int last = rec->corners - 1, storedLast = int(s.corners.used) - 1;
    if (!wasStored || rec->compA != s.head.compA || rec->pinA != s.head.pinA ||
        !sameCorner(s, 0, *rec, 0))
      validateEnd(db, *rec, 0);
    if (!wasStored || rec->compB != s.head.compB || rec->pinB != s.head.pinB ||
        !sameCorner(s, storedLast, *rec, last))
      validateEnd(db, *rec, 1);
  }
  if (rec->compA == 0 && rec->compB == 0) {
    ConnDelete(conn);
    return;
  }
  const bool moves = !wasStored || s.chainNet != rec->net;
  if (moves) unchain(db, conn);
  ConnStoreRaw(conn, rec);
  if (moves) chainAtHead(db, conn);
}

void ConnDelete(int16_t conn) {
  Database &db = RequireDb(5239221);
  ConnStore &s = db.conn;
  const int16_t count = db.hdr.connCount;
  if (conn < 1 || conn > count) ComErrInt(5239080, conn);
  // The last connection takes the gap, and its place in a chain if it had
  // one.
  const bool lastChained = s.slots[size_t(count)].chainNet != 0;
  s.corners.Release(s.slots[size_t(conn)].corners);
  EraseSwapping(
      s.slots, conn, db.hdr.connCount,
      [&](int16_t i) {
        if (!s.slots[size_t(i)].stored) return;
        unchain(db, i);
        indexEnds(s, i, s.slots[size_t(i)].head, false);
      },
      [&](int16_t i) {
        if (!s.slots[size_t(i)].stored) return;
        indexEnds(s, i, s.slots[size_t(i)].head, true);
        if (lastChained) chainAtHead(db, i);
      });
  RenumberKind(KIND_CONN, SwapMap(conn, count), count);
  db.hdr.changed = 1;
}

int16_t ConnNetFirst(int16_t net) {
  Database &db = RequireDb(5239261);
  if (net < 0) ComErrInt(5239064, net);
  return size_t(net) < db.conn.heads.size() ? db.conn.heads[size_t(net)] : 0;
}

int16_t ConnNetNext(int16_t conn) {
  const ConnSlot &s = slotAt(RequireDb(5239264), conn, 5239076);
  return s.stored ? s.next : 0;
}

int16_t ConnFind(int16_t comp, int16_t pin, int16_t from) {
  Database &db = RequireDb(5239284);
  if (comp <= 0) return 0;
  return db.conn.byPin.Next(pinKey(comp, pin), std::max<int16_t>(from, 0));
}

} // extern "C"
