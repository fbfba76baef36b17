// Stretching one connection end. The end being handled is always corner 0:
// the connection is turned end for end between its two ends. Each bend is
// tried on a copy and replaces the connection only when every check holds;
// a failed one leaves the connection as it was.
#include "boarddb/repair/stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/reconnect/cleanup.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/sym.h"

namespace kv {
namespace {

constexpr uint32_t kFixedBits = CORNER_LOCKED | CORNER_LATCHED;

// The current board; without one the pass ends in its own fatal error,
// whose value tells the passes apart in the log.
const Database &currentBoard(int32_t code, int16_t value) {
  if (!CurrentDb()) ComErrInt(code, value);
  return *CurrentDb();
}

struct Move {
  int32_t dx = 0, dy = 0;
  bool zero() const { return dx == 0 && dy == 0; }
  bool operator==(const Move &) const = default;
};

// Coordinates wrap as 32-bit values do; a sum never overflows silently.
int32_t add(int32_t a, int64_t b) { return int32_t(uint32_t(int64_t(a) + b)); }

// A copy of the fields and of the corners in use only: a full record is
// twelve kilobytes, most of it unused.
void copyConn(Conn &dst, const Conn &src) {
  std::memcpy(&dst, &src, offsetof(Conn, corner));
  std::copy(src.corner, src.corner + src.corners, dst.corner);
}

bool roomFor(const Conn &c, int n) { return c.corners + n <= CONN_MAX_CORNERS; }

bool pieceRouted(const Conn &c, int k) { return CornerLayer(c.corner[k].info) != 0; }
void unroute(Conn &c, int k) { c.corner[k].info = WithLayer(c.corner[k].info, 0); }
bool fixedCorner(const Conn &c, int k) { return (c.corner[k].info & kFixedBits) != 0; }
bool hasVia(const Conn &c, int k) { return CornerVia(c.corner[k].info) != 0; }

void moveCorner(ConnCorner &p, Move d) {
  p.x = add(p.x, d.dx);
  p.y = add(p.y, d.dy);
}

bool isRouted(const Conn &c) {
  for (int k = 0; k + 1 < c.corners; ++k)
    if (pieceRouted(c, k)) return true;
  return false;
}

// The vector from corner 0 to the present position of the pin it ends on;
// none for an end without component.
Move endMove(const Conn &c) {
  if (c.compA == 0 || c.corners < 1) return {};
  const Comp *comp = static_cast<const Comp *>(AltGetRef(KIND_COMP, c.compA));
  SymPad pad;
  SymGetPadAlt(comp, c.pinA, &pad);
  return Move{int32_t(int64_t(pad.x) - c.corner[0].x), int32_t(int64_t(pad.y) - c.corner[0].y)};
}

// True when old and now lie on the same side of ref, or now lies on it; an
// old value on ref leaves no side to keep.
bool keepsSide(int64_t now, int64_t ref, int64_t old) {
  if (old == ref || now == ref) return true;
  return (now > ref) == (old > ref);
}

// Slides corner k along the vertical piece after it so that the piece
// before it stays at 45 degrees when corner k - 1 moves by dx in x. True
// when corner k's y, moved by dy as well, stays on its side of corner k + 1.
bool slide(Conn &c, int k, int32_t dx, int32_t dy) {
  if (k < 1 || k > c.corners - 2) ComErrInt(5240987, k);
  const ConnCorner &prev = c.corner[k - 1], &next = c.corner[k + 1];
  ConnCorner &cur = c.corner[k];
  const int64_t oldY = cur.y;
  if (oldY == next.y) return false;
  const int64_t D = std::llabs(int64_t(prev.x) - cur.x);
  const int64_t ddx = dx;
  int64_t y = oldY;
  if (dx != 0 && prev.x != cur.x) {
    const bool above = oldY > next.y, right = prev.x > cur.x;
    if (above && right)
      y += dx > 0 ? -ddx : (std::llabs(ddx) < D ? -ddx : 2 * D + ddx);
    else if (above)
      y += dx > 0 ? (D > ddx ? ddx : 2 * D - ddx) : ddx;
    else if (right)
      y += dx > 0 ? ddx : (std::llabs(ddx) < D ? ddx : -(2 * D + ddx));
    else
      y += dx > 0 ? (D > ddx ? -ddx : ddx - 2 * D) : -ddx;
  }
  cur.y = add(0, y);
  return keepsSide(y + dy, next.y, oldY);
}

bool diagonal45(const ConnCorner &a, const ConnCorner &b) {
  return std::llabs(int64_t(a.x) - b.x) == std::llabs(int64_t(a.y) - b.y);
}

// Doubles corner k (the copies lose their Locked, Latched and Arc bits)
// when there is room; false when the connection is full.
bool doubleCorner(Conn &c, int k, int n = 1) {
  if (!roomFor(c, n)) return false;
  ConnInsertCorners(&c, int16_t(k), int16_t(n));
  return true;
}

// The route leaves the end on a 45-degree piece and turns vertical: the
// turn slides along the vertical piece.
bool diagonalThenVertical(Conn &c, Move d, Conn &work) {
  if (c.corners <= 3) return false;
  if (c.corner[2].x != c.corner[3].x || !diagonal45(c.corner[1], c.corner[2])) return false;
  copyConn(work, c);
  int k = 2;
  if (hasVia(work, 2)) {
    if (!doubleCorner(work, 2)) return false;
    work.corner[2].info = WithVia(work.corner[2].info, 0);
    work.corner[2].info = WithLayer(work.corner[2].info, CornerLayer(work.corner[1].info));
    moveCorner(work.corner[1], d);
    k = 3;
  }
  const ConnCorner before = work.corner[k], beforePrev = work.corner[k - 1];
  const ConnCorner beforePrev2 = work.corner[k - 2], after = work.corner[k + 1];
  if (!slide(work, k, d.dx, d.dy)) return false;
  if (!keepsSide(int64_t(work.corner[k].y) + d.dy, after.y, before.y)) return false;
  if (beforePrev2.x != beforePrev.x &&
      !keepsSide(int64_t(beforePrev.x) + d.dx, before.x, beforePrev.x))
    return false;
  moveCorner(work.corner[k - 1], d);
  work.corner[k].y = add(work.corner[k].y, d.dy);
  if (hasVia(work, k)) {
    const ConnCorner &from = work.corner[k - 2], &moved = work.corner[k - 1];
    if (moved.x > from.x && work.corner[k].x < moved.x) return false;
    if (moved.x < from.x && work.corner[k].x > moved.x) return false;
  }
  copyConn(c, work);
  return true;
}

// The route turns vertical at corner 1: that corner takes up the move.
bool bend(Conn &c, Move d, Conn &work) {
  if (c.corners <= 2 || c.corner[1].x != c.corner[2].x) return false;
  const ConnCorner &c0 = c.corner[0], &c1 = c.corner[1], &c2 = c.corner[2];
  if (diagonal45(c0, c1)) {
    copyConn(work, c);
    int k = 1;
    if (hasVia(work, 1)) {
      if (!doubleCorner(work, 1)) return false;
      work.corner[1].info = WithVia(work.corner[1].info, 0);
      k = 2;
    }
    if (!slide(work, k, d.dx, d.dy)) return false;
    work.corner[k].y = add(work.corner[k].y, d.dy);
    copyConn(c, work);
    return true;
  }
  if (c0.y != c1.y || d.dy == 0) return false;
  bool ok = false;
  if (c2.y > c1.y)
    ok = d.dy < 0 || int64_t(d.dy) <= int64_t(c2.y) - c1.y;
  else if (c2.y < c1.y)
    ok = d.dy > 0 || -int64_t(d.dy) <= int64_t(c1.y) - c2.y;
  if (ok) c.corner[1].y = add(c1.y, d.dy);
  return ok;
}

// Two more copies of the end corner make a step beside the old route.
bool dogleg(Conn &c, Move d) {
  if (!doubleCorner(c, 0, 2)) return false;
  ConnCorner &c1 = c.corner[1];
  const ConnCorner &c2 = c.corner[2], &c3 = c.corner[3];
  if (c3.y <= c2.y && int64_t(c1.y) + d.dy >= c2.y)
    c1.y = add(c1.y, d.dy);
  else if (c3.x <= c2.x && int64_t(c1.x) + d.dx >= c2.x)
    c1.x = add(c1.x, d.dx);
  else if (c3.y > c2.y && int64_t(c1.y) + d.dy < c2.y)
    c1.y = add(c1.y, d.dy);
  else if (c3.x > c2.x && int64_t(c1.x) + d.dx < c2.x)
    c1.x = add(c1.x, d.dx);
  else
    return false;
  return true;
}

void swapAxes(Conn &c) {
  for (int k = 0; k < c.corners; ++k)
    std::swap(c.corner[k].x, c.corner[k].y);
}

// An adjustment tried with x and y exchanged, for routes that leave the
// end the other way round.
template <class F> bool exchanged(Conn &c, Move d, F adjust) {
  swapAxes(c);
  const bool ok = adjust(c, Move{d.dy, d.dx});
  swapAxes(c);
  return ok;
}

// A stub: corner 0 doubled and the piece between the copies unrouted.
// A full connection gets no copy: its first piece becomes the stub.
void makeStub(Conn &c) {
  doubleCorner(c, 0);
  unroute(c, 0);
}

int32_t stretchStep(const Db &h) {
  const int32_t lo = h.stretchRange[0], hi = h.stretchRange[1];
  if (lo >= 1 && lo <= 2147483646 && hi >= 1 && hi <= 2147483646)
    return int32_t((int64_t(hi) - lo) / 3);
  const double inch = h.InchFactor > 0 ? 1.0 / h.InchFactor : 0;
  return inch >= 2147483647.0 ? 2147483647 : int32_t(inch);
}

void bendRoute(const Db &h, Conn &c, Move d, Conn &work) {
  const int64_t step = stretchStep(h);
  bool stub = false;
  if (std::llabs(d.dx) > step || std::llabs(d.dy) > step) {
    makeStub(c);
    stub = true;
  }
  for (int i = 0; i < 4 && i < c.corners; ++i) {
    if (!(c.corner[i].info & CORNER_ARC)) continue;
    if (i == 1 && c.corners > 2) ConnDeleteCorners(&c, 1, 1);
    makeStub(c);
    stub = true;
    break;
  }
  if (!stub) {
    auto dtv = [&work](Conn &x, Move m) { return diagonalThenVertical(x, m, work); };
    auto bnd = [&work](Conn &x, Move m) { return bend(x, m, work); };
    const bool done = diagonalThenVertical(c, d, work) || exchanged(c, d, dtv) ||
                      bend(c, d, work) || exchanged(c, d, bnd) || dogleg(c, d);
    if (!done) unroute(c, 0);
  }
  moveCorner(c.corner[0], d);
}

enum class Found { None, Gap, Fixed };

// Where the route next to the end stops following it: at the first
// unrouted piece, or at the first fixed corner (the last of a fixed run
// that starts at the end).
Found scanRoute(const Conn &c, int &k) {
  bool run = false;
  k = 0;
  for (int i = 0; i + 1 < c.corners; ++i) {
    if (!pieceRouted(c, i)) {
      k = i;
      return Found::Gap;
    }
    if (i == 0) {
      run = fixedCorner(c, 0);
    } else if (!run && fixedCorner(c, i)) {
      k = i;
      return Found::Fixed;
    } else if (run && !fixedCorner(c, i)) {
      k = i - 1;
      return Found::Fixed;
    }
  }
  return Found::None;
}

void stretchEnd(const Db &h, Conn &c, bool routed, Conn &work) {
  if (c.compA == 0 || c.corners < 1) return;
  const Move d = endMove(c);
  if (!routed) {
    moveCorner(c.corner[0], d);
    unroute(c, 0);
    return;
  }
  if (d.zero()) return;
  int k = 0;
  const Found found = scanRoute(c, k);
  if (found == Found::Gap) {
    for (int i = 0; i <= k; ++i)
      moveCorner(c.corner[i], d);
    return;
  }
  if (found == Found::Fixed && k > 0) {
    // The copy of the fixed corner moves; the corner itself stays. Without
    // room for a copy the piece that arrives at the fixed corner becomes
    // the gap instead.
    int last = k;
    if (pieceRouted(c, k) && !doubleCorner(c, k)) last = k - 1;
    unroute(c, last);
    for (int i = 0; i <= last; ++i)
      moveCorner(c.corner[i], d);
    return;
  }
  bendRoute(h, c, d, work);
}

} // namespace

void ConnStretch(Conn *conn) {
  const Database &db = currentBoard(5240221, 1269);
  Conn &c = *conn;
  if (c.corners < 1 || c.corners > CONN_MAX_CORNERS) return;
  auto work = std::make_unique<Conn>();
  const bool routed = isRouted(c);
  if (routed) {
    const Move a = endMove(c);
    ConnReverse(&c);
    const Move b = endMove(c);
    ConnReverse(&c);
    if (!a.zero() && a == b) {
      for (int k = 0; k < c.corners; ++k)
        moveCorner(c.corner[k], a);
      return;
    }
  }
  stretchEnd(db.hdr, c, routed, *work);
  ConnReverse(&c);
  stretchEnd(db.hdr, c, routed, *work);
  ConnReverse(&c);
}

void ConnRepairAll() {
  const Database &db = currentBoard(5240224, 1543);
  auto c = std::make_unique<Conn>();
  for (int16_t i = 1; i <= db.hdr.connCount;) {
    const int16_t before = db.hdr.connCount;
    ConnGet(i, c.get());
    ConnStretch(c.get());
    checkConnEndpoints(c.get());
    ConnPut(i, c.get());
    // A store that deletes the connection moves the last one into its
    // place: that one has not been repaired yet.
    if (db.hdr.connCount < before) continue;
    ++i;
  }
}

} // namespace kv
