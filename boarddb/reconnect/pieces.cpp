// The piece collector: SegAdd files a connection's pieces under its net,
// SegGet reads them back one by one.
#include "boarddb/reconnect/pieces.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/pack.h"

namespace kv {
namespace {

// The result depends on the order of mixing. Different pieces may still share a key, so findFiled
// confirms each match with samePiece.
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t pt(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

// The key under which a piece's duplicates are filed: a segment by its layer
// and its two ends in either order, a via by its point and padstack, a pin
// by its component and pin.
uint64_t pieceKey(int32_t net, const ChainNode *n) {
  uint64_t h = mix(uint64_t(net), n->kind);
  if (n->kind == NODE_PIN) return mix(h, uint64_t(uint16_t(n->comp)) << 16 | uint16_t(n->pin));
  if (n->kind == NODE_VIA) return mix(mix(h, pt(n->sx, n->sy)), uint16_t(n->via));
  uint64_t a = pt(n->sx, n->sy), b = pt(n->ex, n->ey);
  // Ordering the ends gives a segment drawn from (0, 0) to (5, 0) and one drawn back the same key.
  if (a > b) std::swap(a, b);
  // Width is left out, so segments that differ only in width count as duplicates; addSegments then
  // keeps the wider.
  return mix(mix(mix(mix(h, a), b), n->layer), n->arc ? pt(n->cx, n->cy) : 0);
}

// Must stay in step with pieceKey: two pieces equal here but with different keys would never be
// compared, and both would be filed.
bool samePiece(const ChainNode *a, const ChainNode *b) {
  if (a->kind != b->kind) return false;
  switch (a->kind) {
  case NODE_PIN:
    return samePin(a, b);
  case NODE_VIA:
    return a->sx == b->sx && a->sy == b->sy && a->via == b->via;
  default:
    break;
  }
  if (a->layer != b->layer || a->arc != b->arc) return false;
  if (a->arc && (a->cx != b->cx || a->cy != b->cy)) return false;
  const bool same = a->sx == b->sx && a->sy == b->sy && a->ex == b->ex && a->ey == b->ey;
  const bool reversed = a->sx == b->ex && a->sy == b->ey && a->ex == b->sx && a->ey == b->sy;
  return same || reversed;
}

// The filed piece of net that equals probe, or null.
ChainNode *findFiled(int32_t net, const ChainNode &probe) {
  auto range = Reconn().filed.equal_range(pieceKey(net, &probe));
  // Entries stay in the index after a piece leaves its list, so filedIn decides whether one still
  // counts. It holds net + 1, which leaves 0 to mean in no list, even for net 0.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->filedIn == net + 1 && samePiece(it->second, &probe)) return it->second;
  return nullptr;
}

// Files a copy of probe unless net already holds the same piece; returns
// the piece that is filed.
ChainNode *fileUnique(int32_t net, const ChainNode &probe) {
  // The piece already filed keeps its own lock bits and other fields; those of probe are dropped.
  if (ChainNode *old = findFiled(net, probe)) return old;
  ChainNode *n = NewNode();
  *n = probe;
  // Must follow the copy, which overwrites the link and filedIn, and the key is taken from the
  // copied fields.
  FilePiece(net, n);
  return n;
}

void growTable(const Database &db, int32_t net) {
  ReconnState &s = Reconn();
  if (net <= s.size) return;
  // Sized for the whole board at once where possible: net 7 of 120 gives 120, but net 7 of 7 gives
  // 57. Resizing can move the array, so a pointer from an earlier ChainLists call must be fetched
  // again.
  const int32_t size = db.hdr.netCount > net ? db.hdr.netCount : net + 50;
  s.lists.resize(size_t(size) + 1, nullptr);
  s.size = size;
}

// Three bits from bit 24 up: 0x05000000 gives 5. SegGet shifts them back to the same place.
uint16_t lockOf(uint32_t info) { return uint16_t((info >> 24) & 7); }

// The minimum and maximum widths a net without them takes from its routing.
bool learnWidths(Net &rec, uint32_t info) {
  bool changed = false;
  const uint16_t w = uint16_t(CornerWidth(info));
  if (rec.minWidth == 0) {
    // The corner's own width comes first, then the net's W, then its maximum: a corner of width 0
    // on a net with W 8 gives 8.
    rec.minWidth = w ? w : rec.W ? rec.W : rec.maxWidth;
    changed = true;
  }
  if (rec.maxWidth == 0) {
    rec.maxWidth = w;
    changed = true;
  }
  return changed;
}

void addPin(int32_t net, int16_t comp, int16_t pin, uint32_t info, const Conn &c) {
  if (comp == 0) return;
  ChainNode probe;
  probe.kind = NODE_PIN;
  probe.comp = comp, probe.pin = pin;
  // Looked up before the rest is filled in, since comp and pin alone make the key. The first
  // connection to name a pin therefore sets its lock bits.
  if (findFiled(net, probe)) return;
  probe.lockBits = c.corners > 0 ? lockOf(info) : 0;
  probe.pinClass = PackPinType(comp, pin);
  probe.fromFree = net == 0;
  fileUnique(net, probe);
}

void addSegments(int32_t net, const Conn &c, Net *rec, bool &changed) {
  // A corner's info describes the stretch that starts there, so the last corner begins no segment.
  for (int i = 0; i + 1 < c.corners; ++i) {
    const uint32_t info = c.corner[i].info;
    if (rec) changed |= learnWidths(*rec, info);
    // Layer 0 is an unrouted stretch and leaves no piece, though its width has already been
    // offered to the net above.
    if (CornerLayer(info) == 0) continue;
    ChainNode probe;
    probe.sx = c.corner[i].x, probe.sy = c.corner[i].y;
    probe.layer = uint8_t(CornerLayer(info));
    probe.width = uint16_t(CornerWidth(info));
    probe.fromFree = net == 0;
    // The arc flag sits on the middle corner, which holds the centre; the corner after it is the
    // arc's end.
    const bool arc = i + 2 < c.corners && (c.corner[i + 1].info & CORNER_ARC);
    if (arc) {
      probe.cx = c.corner[i + 1].x, probe.cy = c.corner[i + 1].y;
      probe.ex = c.corner[i + 2].x, probe.ey = c.corner[i + 2].y;
      probe.arc = 1;
      probe.lockBits = uint16_t((lockOf(info) & (NODE_LOCKED | NODE_LATCHED)) + NODE_ARC);
      // Steps over the centre: for an arc on corners 0, 1 and 2 the next segment starts at corner
      // 2.
      ++i;
    } else {
      probe.ex = c.corner[i + 1].x, probe.ey = c.corner[i + 1].y;
      probe.lockBits = lockOf(info);
    }
    ChainNode *n = fileUnique(net, probe);
    // When n is an older duplicate it takes the larger width: 8 filed first and 12 now leave 12.
    n->width = std::max(n->width, probe.width);
  }
}

// Unlike addSegments this visits the last corner too, since a connection can end on a via.
void addVias(int32_t net, const Conn &c) {
  for (int i = 0; i < c.corners; ++i) {
    const uint32_t info = c.corner[i].info;
    if (CornerVia(info) == 0) continue;
    ChainNode probe;
    probe.kind = NODE_VIA;
    // Both ends are set to the one point, so code that looks at either end of a piece finds the
    // via.
    probe.sx = probe.ex = c.corner[i].x;
    probe.sy = probe.ey = c.corner[i].y;
    probe.lockBits = lockOf(info);
    probe.via = int16_t(CornerVia(info));
    probe.fromFree = net == 0;
    fileUnique(net, probe);
  }
}

void putPieceCorner(ConnCorner &k, int32_t x, int32_t y, uint32_t info) {
  k.x = x, k.y = y, k.info = info;
}

} // namespace

// Null while the size is negative, so callers test the result before indexing it.
ChainNode **ChainLists() {
  ReconnState &s = Reconn();
  return s.size < 0 ? nullptr : s.lists.data();
}

int32_t ChainListsSize() { return Reconn().size; }

// Puts the piece in front, so the newest is read first, and enters it in the duplicate index. The
// table must already reach net. Raising list0Version tells the grid of free pieces that it is out
// of date.
void FilePiece(int32_t net, ChainNode *n) {
  ReconnState &s = Reconn();
  if (net == 0) ++s.list0Version;
  n->link = s.lists[size_t(net)];
  s.lists[size_t(net)] = n;
  n->filedIn = net + 1;
  s.filed.emplace(pieceKey(net, n), n);
}

// Empties the list but leaves the pieces linked for the caller to walk. Filing one again
// overwrites its link, so the next piece must be read first.
ChainNode *TakeList(int32_t net) {
  ReconnState &s = Reconn();
  if (net == 0) ++s.list0Version;
  ChainNode *head = s.lists[size_t(net)];
  s.lists[size_t(net)] = nullptr;
  for (ChainNode *n = head; n; n = n->link)
    n->filedIn = 0;
  return head;
}

// tail must be the last piece of net's list and not null. Adding at the end lets a walk already
// under way reach the new piece. list0Version is not raised, so this is not meant for list 0.
void AppendPiece(int32_t net, ChainNode *tail, ChainNode *n) {
  n->link = nullptr;
  tail->link = n;
  n->filedIn = net + 1;
  Reconn().filed.emplace(pieceKey(net, n), n);
}

// Adds no index entry: the one from the first filing counts again once filedIn is restored. That
// holds only for the same net and with the fields that make the key unchanged.
void RefilePiece(int32_t net, ChainNode *n) {
  ReconnState &s = Reconn();
  if (net == 0) ++s.list0Version;
  n->link = s.lists[size_t(net)];
  s.lists[size_t(net)] = n;
  n->filedIn = net + 1;
}

} // namespace kv

using namespace kv;

extern "C" {

void SegAdd(const Conn *conn) {
  Database *db = CurrentDb();
  if (!db) ComErrInt(5234201, 1381);
  const int32_t net = conn->net;
  if (net < 0 || net > NET_TABLE_MAX) ComErrLong(5234049, net);
  Net rec{};
  if (net > 0) NetGet(int16_t(net), &rec);
  // Must come before any piece is filed, because FilePiece indexes the table without a check.
  growTable(*db, net);
  if (!ChainLists()) ComErrInt(5234017, 1415);
  const int last = conn->corners - 1;
  // Pins go in first, then segments, then vias. As each new piece is put in front, the list reads
  // back in the opposite order.
  addPin(net, conn->compA, conn->pinA, conn->corners > 0 ? conn->corner[0].info : 0, *conn);
  addPin(net, conn->compB, conn->pinB, conn->corners > 0 ? conn->corner[last].info : 0, *conn);
  bool changed = false;
  addSegments(net, *conn, net > 0 ? &rec : nullptr, changed);
  addVias(net, *conn);
  // The net is written back only if its routing supplied a missing width.
  if (changed) NetPut(int16_t(net), &rec);
}

// Takes the piece off the list as it reads it, so repeated calls empty the net and end with 0. A
// net outside the table also gives 0.
int16_t SegGet(int16_t net, Conn *conn) {
  ReconnState &s = Reconn();
  if (net < 0 || net > s.size) return 0;
  ChainNode *n = s.lists[size_t(net)];
  if (!n) return 0;
  s.lists[size_t(net)] = n->link;
  n->link = nullptr;
  n->filedIn = 0;
  if (net == 0) ++s.list0Version;
  // Clears only the part before the corners; entries past the corner count keep what they held.
  std::memset(static_cast<void *>(conn), 0, offsetof(Conn, corner));
  conn->net = net;
  const uint32_t locks = uint32_t(n->lockBits & (NODE_LOCKED | NODE_LATCHED)) << 24;
  switch (n->kind) {
  case NODE_PIN:
    conn->compA = n->comp, conn->pinA = n->pin;
    conn->corners = 0;
    break;
  case NODE_VIA:
    putPieceCorner(conn->corner[0], n->sx, n->sy, WithVia(locks, n->via));
    conn->corners = 1;
    break;
  default: {
    const uint32_t info = WithWidth(WithLayer(locks, n->layer), n->width);
    putPieceCorner(conn->corner[0], n->sx, n->sy, info);
    if (n->arc) {
      // Start, flagged centre, end: the same three corners addSegments reads as an arc, so the
      // piece can be collected again.
      putPieceCorner(conn->corner[1], n->cx, n->cy,
                     WithWidth(WithLayer(CORNER_ARC, n->layer), n->width));
      putPieceCorner(conn->corner[2], n->ex, n->ey, 0);
      conn->corners = 3;
      conn->flags = CONN_FLAG_ARC;
    } else {
      putPieceCorner(conn->corner[1], n->ex, n->ey, 0);
      conn->corners = 2;
    }
  }
  }
  return 1;
}

} // extern "C"
