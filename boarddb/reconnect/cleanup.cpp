// Clean-up of a connection record before it is stored.
#include "boarddb/reconnect/cleanup.h"

#include <algorithm>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr uint32_t HELD = CORNER_LOCKED | CORNER_LATCHED;
constexpr uint32_t MARKS = CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC;
constexpr int LOOP_REACH = 10;

bool testPoint(int via) {
  return via != 0 && (ThruGetRef(int16_t(via)).flags & THRU_FLAG_TESTPT) != 0;
}

bool viaPadOn(int via, int layer) { return ThruIsDefined(int16_t(via), int16_t(layer)) != 0; }

int16_t pinThru(int16_t comp, int16_t pin) {
  Comp c;
  AltGet(KIND_COMP, comp, &c);
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  return pad.thru;
}

// A corner's info describes the piece that leaves it, so piece i - 1 arrives at corner i and piece
// i leaves it. Index -1 reads as layer 0, the same as unrouted.
int layerOf(const Conn &c, int piece) {
  return piece >= 0 && piece < c.corners ? CornerLayer(c.corner[piece].info) : 0;
}

// Keep merges the pair, Skip leaves it and goes on to the next corner, End stops the whole pass.
enum class Pick { Keep, Skip, End };

// Which via a pair of coincident corners i and i + 1 keeps.
Pick chooseVia(const Conn &c, int i, int &v) {
  const int count = c.corners;
  const uint32_t a = c.corner[i].info, b = c.corner[i + 1].info;
  const int va = CornerVia(a), vb = CornerVia(b);
  // Merging removes a corner and keeps one via, which could lose a test point or a locked or
  // latched corner, so such pairs stay as they are.
  if (testPoint(va) || testPoint(vb) || (a & HELD) || (b & HELD)) return Pick::Skip;
  // The zero-length piece between the two corners is ignored; only the layers before and after the
  // pair decide which via is needed.
  const int lin = layerOf(c, i - 1), lout = layerOf(c, i + 1);
  const bool lastPair = i + 1 == count - 1;
  if (lastPair && va != 0 && lout != lin) return Pick::End;
  if (va == vb) {
    // An unrouted arrival has no layer, so the pin has no pad on it.
    if (lastPair && va == 0 && c.compB != 0 &&
        (lin == 0 || !ThruIsDefined(pinThru(c.compB, c.pinB), int16_t(lin))))
      return Pick::End;
    v = va;
    return Pick::Keep;
  }
  if (i > 0 && i < count - 2 && lout == lin) return v = va, Pick::Keep;
  if (va != 0 && (lastPair || lout == 0 || viaPadOn(va, lout))) return v = va, Pick::Keep;
  if (vb != 0 && (i == 0 || lin == 0 || viaPadOn(vb, lin))) return v = vb, Pick::Keep;
  if (DebugMode) ConnOut(&c, "connReduce: stacked vias", 0);
  return Pick::Skip;
}

bool mergeCoincident(Conn &c) {
  bool changed = false;
  for (int i = 0; i < c.corners - 1; ++i) {
    if (c.corner[i].x != c.corner[i + 1].x || c.corner[i].y != c.corner[i + 1].y) continue;
    // A record needs two corners, so a pair that is the whole route is left alone.
    if (c.corners < 3) break;
    int v = 0;
    const Pick p = chooseVia(c, i, v);
    if (p == Pick::End) break;
    if (p == Pick::Skip) continue;
    const uint32_t next = c.corner[i + 1].info;
    uint32_t info = c.corner[i].info;
    // The piece that now leaves corner i is the one that left corner i + 1, so its layer and width
    // move over, and its marks are added to those already there.
    info = WithWidth(WithLayer(info, CornerLayer(next)), CornerWidth(next)) | (next & MARKS);
    c.corner[i].info = info;
    ConnDeleteCorners(&c, int16_t(i + 1), 1);
    c.corner[i].info = WithVia(c.corner[i].info, v);
    changed = true;
  }
  return changed;
}

bool inLine(const ConnCorner &a, const ConnCorner &b, const ConnCorner &c) {
  // The differences are taken in 64 bits so that far-apart coordinates cannot overflow. Only
  // horizontal, vertical and 45 degree lines count: (0,0), (5,5), (9,9) is in line, (0,0), (2,1),
  // (4,2) is not.
  const int64_t dx1 = int64_t(b.x) - a.x, dy1 = int64_t(b.y) - a.y;
  const int64_t dx2 = int64_t(c.x) - a.x, dy2 = int64_t(c.y) - a.y;
  if (dx1 == 0 && dx2 == 0) return true;
  if (dy1 == 0 && dy2 == 0) return true;
  if (dx1 == dy1 && dx2 == dy2) return true;
  return dx1 == -dy1 && dx2 == -dy2;
}

bool dropStraight(Conn &c) {
  bool changed = false;
  for (int j = 0; j < c.corners - 2;) {
    const uint32_t a = c.corner[j].info, b = c.corner[j + 1].info, n = c.corner[j + 2].info;
    // The middle corner goes only when both pieces share layer and width, so a via there has no
    // layer change to carry. An unrouted first piece is kept.
    const bool drop = CornerLayer(a) == CornerLayer(b) && CornerWidth(a) == CornerWidth(b) &&
                      !((a | b) & HELD) && !((a | b | n) & CORNER_ARC) &&
                      !(j == 0 && CornerLayer(a) == 0) && !testPoint(CornerVia(b)) &&
                      inLine(c.corner[j], c.corner[j + 1], c.corner[j + 2]);
    // After a deletion j stays put, because its new neighbour may be in line as well; a long
    // straight run thus collapses in one pass.
    if (!drop) {
      ++j;
      continue;
    }
    ConnDeleteCorners(&c, int16_t(j + 1), 1);
    changed = true;
  }
  return changed;
}

// The corner within reach of j where the route comes back to j, or -1.
int loopEnd(const Conn &c, int j) {
  const int count = c.corners;
  const int last = count - 1;
  for (int k = j + 1; k <= std::min(j + LOOP_REACH, last); ++k) {
    const uint32_t info = c.corner[k].info;
    // A locked or latched corner ends the search, so no loop that contains one is removed.
    if (info & HELD) return -1;
    if (info & CORNER_ARC) continue;
    if (c.corner[k].x != c.corner[j].x || c.corner[k].y != c.corner[j].y) continue;
    const int lj = layerOf(c, j);
    // Corner j keeps its own info after the cut, so the route must go on from k on j's layer. The
    // last corner has no leaving piece, so the arriving one is compared.
    if ((k == last ? layerOf(c, k - 1) : layerOf(c, k)) != lj) continue;
    if (j == count - 2 && layerOf(c, j - 1) != lj) continue;
    // A route that ends where it began would shrink to a single corner.
    if (j == 0 && k == last) continue;
    if (testPoint(CornerVia(c.corner[j].info))) continue;
    return k;
  }
  return -1;
}

bool dropLoops(Conn &c) {
  bool changed = false;
  for (int j = 0; j < c.corners - 1; ++j) {
    if (c.corners < 3) break;
    if (c.corner[j].info & MARKS) continue;
    const int k = loopEnd(c, j);
    if (k < 0) continue;
    // Corners j + 1 to k go and j stands in for k: with j = 2 and k = 5, three corners are
    // deleted.
    ConnDeleteCorners(&c, int16_t(j + 1), int16_t(k - j));
    changed = true;
  }
  return changed;
}

bool stubEndA(Conn &c) {
  if (c.compA == 0 || c.pinA == 0 || c.corners < 2) return false;
  const int l = CornerLayer(c.corner[0].info);
  if (l == 0 || ThruIsDefined(pinThru(c.compA, c.pinA), int16_t(l))) return false;
  if (DebugMode) ConnOut(&c, "checkConnEndpoints: bad termination", 1);
  // A connection that holds all the corners it may has no room for the
  // copy: its first piece itself becomes the unrouted stub.
  if (c.corners < CONN_MAX_CORNERS) ConnInsertCorners(&c, 0, 1);
  c.corner[0].info = WithLayer(c.corner[0].info, 0);
  return true;
}

} // namespace

int16_t connReduce(Conn *conn) {
  Conn &c = *conn;
  // One step can expose work for another, for example a removed loop can leave a straight corner.
  // Each reported change deletes at least one corner, so the rounds come to an end.
  for (bool changed = true; changed;) {
    changed = mergeCoincident(c);
    changed |= dropStraight(c);
    changed |= dropLoops(c);
  }
  int16_t result = 1;
  for (int i = 1; i + 1 < c.corners; ++i) {
    const int lin = layerOf(c, i - 1), lout = layerOf(c, i);
    // A change to or from an unrouted piece needs no via, so only two different routed layers
    // count.
    if (lin == 0 || lout == 0 || lin == lout || CornerVia(c.corner[i].info) != 0) continue;
    if (DebugMode) {
      ConnOut(&c, "ConnReduce2: missing via", 1);
      ComErrInt(5240910, int16_t(lin));
    }
    c.corner[i].info = WithVia(c.corner[i].info, 1);
    result = 0;
  }
  return result;
}

void checkConnEndpoints(Conn *conn) {
  // stubEndA looks at the A end only. The record is reversed to treat the B end and reversed again
  // to restore its direction.
  stubEndA(*conn);
  ConnReverse(conn);
  stubEndA(*conn);
  ConnReverse(conn);
}

} // namespace kv
