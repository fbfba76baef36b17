// Stored connections into chains, and the built tree back into connections.
//
// A converted route keeps the Locked and Latched bits of its corners, so a
// rebuild does not unlock routing. A written route stays within the corner
// limit of a record: past it, the route ends in an unrouted piece to its
// pin, and the cut is logged.
#include "boarddb/reconnect/convert.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/cleanup.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/pack.h"

namespace kv {
namespace {

// Corners a written route may use, leaving room for the two end stubs that
// the clean-up may insert.
constexpr int ROUTE_CORNER_LIMIT = CONN_MAX_CORNERS - 4;

uint32_t pinKey(int16_t comp, int16_t pin) {
  // The casts through uint16_t stop a negative pin from spreading its sign into the component
  // half. Component 3, pin 7 gives 0x00030007.
  return uint32_t(uint16_t(comp)) << 16 | uint16_t(pin);
}

// Carried across all connections of one net. The set keeps a pin from being listed alone twice or
// beside a chain that already holds it; net is a working copy, stored only when widthsChanged is
// set.
struct Conversion {
  std::unordered_set<uint32_t> pinsInChains;
  Net net{};
  bool widthsChanged = false;
};

ChainNode *pinNode(int16_t comp, int16_t pin) {
  ChainNode *n = NewNode();
  n->kind = NODE_PIN;
  n->comp = comp, n->pin = pin;
  n->pinClass = PackPinType(comp, pin);
  PlacePinNode(n);
  return n;
}

void lonePin(Conversion &cv, int16_t comp, int16_t pin) {
  // Component 0 means there is no pin at this end. Routed chains do not make this test, so one pin
  // may head or end several of them.
  if (comp == 0 || cv.pinsInChains.count(pinKey(comp, pin))) return;
  cv.pinsInChains.insert(pinKey(comp, pin));
  PushFinished(pinNode(comp, pin));
  ++Reconn().pinCount;
}

// Fills only widths that are still 0, so the first corner seen usually settles both: a net with 0
// and 0 and a corner of width 12 gets 12 and 12. If the corner has no width, minWidth falls back
// to W, then maxWidth, while maxWidth stays 0 and is tried again at the next corner.
void learnWidths(Conversion &cv, uint32_t info) {
  Net &n = cv.net;
  const uint16_t w = uint16_t(CornerWidth(info));
  if (n.minWidth == 0) {
    n.minWidth = w ? w : n.W ? n.W : n.maxWidth;
    cv.widthsChanged = true;
  }
  if (n.maxWidth == 0) {
    n.maxWidth = w;
    cv.widthsChanged = true;
  }
}

ChainNode *segmentNode(const Conn &c, int i, bool &arc) {
  ChainNode *n = NewNode();
  const uint32_t info = c.corner[i].info;
  n->sx = c.corner[i].x, n->sy = c.corner[i].y;
  n->layer = uint8_t(CornerLayer(info));
  n->width = uint16_t(CornerWidth(info));
  n->layerMask = 1;
  // The two corner bits sit at bits 24 and 25, so the shift brings them onto NODE_LOCKED and
  // NODE_LATCHED.
  n->lockBits = uint16_t((info >> 24) & (NODE_LOCKED | NODE_LATCHED));
  // An arc takes three corners: start, centre marked CORNER_ARC, and end. The range test makes
  // sure that the end exists.
  arc = i + 2 < c.corners && (c.corner[i + 1].info & CORNER_ARC);
  const int end = arc ? i + 2 : i + 1;
  if (arc) {
    n->arc = 1;
    n->cx = c.corner[i + 1].x, n->cy = c.corner[i + 1].y;
    n->lockBits |= NODE_ARC;
  }
  n->ex = c.corner[end].x, n->ey = c.corner[end].y;
  return n;
}

void walkCorners(Conversion &cv, const Conn &c, bool someUnrouted, ChainNode *last) {
  const int count = c.corners;
  auto append = [&](ChainNode *n) {
    last->next = n;
    last = n;
  };
  for (int i = 0; i < count; ++i) {
    const uint32_t info = c.corner[i].info;
    learnWidths(cv, info);
    const bool hasVia = CornerVia(info) != 0;
    // The routed end comes first by now, so the walk can stop at the first unrouted piece;
    // convertOne has already listed the far pin by itself. With both ends routed, an unrouted
    // piece in the middle is kept as a layer 0 segment.
    if (CornerLayer(info) == 0 && !hasVia && someUnrouted) return;
    // The last corner turns into the B pin, and a via on it gets no node of its own.
    if (i == count - 1 && c.compB != 0) {
      append(pinNode(c.compB, c.pinB));
      cv.pinsInChains.insert(pinKey(c.compB, c.pinB));
      return;
    }
    if (hasVia) {
      ChainNode *v = NewNode();
      v->kind = NODE_VIA;
      v->sx = v->ex = c.corner[i].x, v->sy = v->ey = c.corner[i].y;
      v->via = int16_t(CornerVia(info));
      v->layerMask = 1;
      append(v);
    } else if (i >= count - 1) {
      return;
    }
    if (i < count - 1) {
      bool arc = false;
      append(segmentNode(c, i, arc));
      // Steps over the centre corner; the loop's own increment then lands on the arc's end. An arc
      // from corner 4 has its centre at 5 and goes on at 6.
      if (arc) ++i;
    }
  }
}

void convertOne(Conversion &cv, Conn &c) {
  if (c.net < 1 || c.net > NET_TABLE_MAX) ComErrInt(5234019, c.net);
  const int count = c.corners;
  // Fewer than two corners make no piece, so both ends count as unrouted. The last piece is
  // described by corner count - 2, not by the last corner.
  const bool firstUnrouted = count < 2 || CornerLayer(c.corner[0].info) == 0;
  const bool lastUnrouted = count < 2 || CornerLayer(c.corner[count - 2].info) == 0;
  if (firstUnrouted) lonePin(cv, c.compA, c.pinA);
  // Both lone pins are taken before any reversal, while A and B still match the two flags.
  if (lastUnrouted) lonePin(cv, c.compB, c.pinB);
  if (firstUnrouted && lastUnrouted) return;
  // Puts the routed end at A, since the chain is built outwards from there.
  if (firstUnrouted) ConnReverse(&c);
  // A route whose start pin's component is gone hangs from its other pin.
  if (c.compA == 0 && c.compB != 0 && !firstUnrouted && !lastUnrouted) ConnReverse(&c);
  if (c.compA == 0) return;
  ChainNode *head = pinNode(c.compA, c.pinA);
  cv.pinsInChains.insert(pinKey(c.compA, c.pinA));
  PushFinished(head);
  walkCorners(cv, c, firstUnrouted || lastUnrouted, head);
}

void logCheck(const char *what, int16_t net, int32_t a, int32_t b) {
  char msg[128];
  std::snprintf(msg, sizeof msg, "Net %d: %s (%d, %d)", int(net), what, int(a), int(b));
  LogStr(msg);
}

// --- Writing -----------------------------------------------------------------

bool unroutedSeg(const ChainNode *n) { return n && n->kind == NODE_SEGMENT && n->layer == 0; }

bool unroutedBeforePin(const ChainNode *head) {
  for (const ChainNode *n = head->next; n && n->kind != NODE_PIN; n = n->next)
    if (unroutedSeg(n)) return true;
  return false;
}

bool writable(const ChainNode *t) {
  if (t->kind != NODE_PIN) return false;
  const ChainNode *b = FirstPin(const_cast<ChainNode *>(t));
  return b && !samePin(t, b);
}

// The two pins are ordered first, so a chain from A to B and one from B to A get the same key and
// are found as duplicates.
uint64_t pairKey(const ChainNode *a, const ChainNode *b) {
  uint64_t x = pinKey(a->comp, a->pin), y = pinKey(b->comp, b->pin);
  if (x > y) std::swap(x, y);
  return x << 32 | y;
}

// The chain from head to its first pin, copied in reverse.
ChainNode *reversedChain(ChainNode *head) {
  ChainNode *front = nullptr;
  for (ChainNode *n = head; n; n = n->next) {
    ChainNode *c = ReversedCopy(n);
    c->next = front;
    front = c;
    if (n != head && n->kind == NODE_PIN) break;
  }
  return front;
}

// T's routed stretch, then an unrouted piece into the routed part of the
// reversed D, then the rest of the reversed D.
ChainNode *splice(ChainNode *t, ChainNode *d) {
  ChainNode *rev = reversedChain(d);
  if (!unroutedSeg(rev->next) || !samePin(rev, t)) return t;
  ChainNode *join = rev->next;
  while (unroutedSeg(join))
    join = join->next;
  if (!join) return t;
  ChainNode *head = nullptr, *last = nullptr;
  // T's nodes are copied because their next pointers are about to differ. T starts with a pin, so
  // at least one node is copied and last is set below.
  for (ChainNode *n = t; n && !unroutedSeg(n); n = n->next) {
    ChainNode *c = NewNode();
    *c = *n;
    c->link = c->next = nullptr;
    c->copied = 1;
    (last ? last->next : head) = c;
    last = c;
  }
  ChainNode *piece = UnroutedPiece(last->ex, last->ey, join->sx, join->sy, last->width);
  last->next = piece;
  piece->next = join;
  return head;
}

// Resolves T against its first duplicate; the chain to write, or null.
ChainNode *resolve(ChainNode *t, ChainNode *d, std::unordered_set<ChainNode *> &dropped) {
  if (!d) return t;
  if (unroutedSeg(d->next)) return dropped.insert(d), t;
  if (unroutedSeg(t->next)) return nullptr;
  if (!unroutedBeforePin(d)) return nullptr;
  dropped.insert(d);
  if (!unroutedBeforePin(t)) return t;
  const ChainNode *b = FirstPin(t);
  return samePin(d, b) ? splice(t, d) : t;
}

void setPiece(ConnCorner &k, const ChainNode *s) {
  k.info = WithWidth(WithLayer(k.info, s->layer), s->width);
}

// Corners of chain t from its head to its first pin.
void fillCorners(Conn &c, const ChainNode *t, bool &cut) {
  int n = 0;
  c.corner[0] = ConnCorner{t->sx, t->sy, 0};
  const ChainNode *b = FirstPin(const_cast<ChainNode *>(t));
  for (const ChainNode *p = t->next; p && p != b; p = p->next) {
    // An arc adds two corners, so room for two is required before any node is taken.
    if (n + 2 >= ROUTE_CORNER_LIMIT) {
      cut = true;
      break;
    }
    if (p->kind == NODE_VIA) {
      // The via goes on the corner reached so far. The next segment sets layer and width on that
      // same corner and leaves the via in place.
      c.corner[n].info = WithVia(c.corner[n].info, p->via);
    } else if (p->kind == NODE_SEGMENT && !p->arc) {
      setPiece(c.corner[n], p);
      // The new corner starts with empty info; its layer and width arrive with the piece that
      // leaves it.
      c.corner[++n] = ConnCorner{p->ex, p->ey, 0};
      if (p->lockBits & NODE_LOCKED)
        c.corner[n - 1].info |= CORNER_LOCKED, c.corner[n].info |= CORNER_LOCKED;
    } else if (p->kind == NODE_SEGMENT) {
      setPiece(c.corner[n], p);
      c.corner[++n] = ConnCorner{p->cx, p->cy, CORNER_ARC};
      setPiece(c.corner[n], p);
      c.corner[++n] = ConnCorner{p->ex, p->ey, 0};
      c.flags |= CONN_FLAG_ARC;
    }
  }
  // A cut route, or one that stops short of the pin, gets a last unrouted piece to the pin's exact
  // position.
  if (cut || c.corner[n].x != b->sx || c.corner[n].y != b->sy) {
    c.corner[n].info = WithLayer(c.corner[n].info, 0);
    c.corner[++n] = ConnCorner{b->sx, b->sy, 0};
  }
  c.compB = b->comp, c.pinB = b->pin;
  c.corners = int16_t(n + 1);
}

void writeChain(Conn &c, const ChainNode *t) {
  const int16_t index = ConnCreate();
  ConnGet(index, &c);
  c.compA = t->comp, c.pinA = t->pin;
  c.net = Reconn().net;
  bool cut = false;
  fillCorners(c, t, cut);
  if (cut) logCheck("a route passed the corner limit and ends unrouted", c.net, c.compA, c.compB);
  // Two unrouted pieces in a row say no more than one, so the corner between them goes. Only the
  // first such pair is handled.
  for (int i = 1; i + 1 < c.corners; ++i)
    if (CornerLayer(c.corner[i - 1].info) == 0 && CornerLayer(c.corner[i].info) == 0) {
      ConnDeleteCorners(&c, int16_t(i), 1);
      break;
    }
  // The reduction may change the layer of the piece at a pin, so the endpoint check has to come
  // after it.
  connReduce(&c);
  checkConnEndpoints(&c);
  ConnPut(index, &c);
}

} // namespace

int16_t NetConvertChains(int16_t net) {
  Conversion cv;
  NetGet(net, &cv.net);
  auto c = std::make_unique<Conn>();
  std::vector<int16_t> conns;
  // The indices are gathered before any conversion, and the stored records are deleted only after
  // each has been read. convertOne reverses just the buffer copy.
  for (int16_t i = ConnNetFirst(net); i; i = ConnNetNext(i))
    conns.push_back(i);
  for (int16_t i : conns) {
    AltGet(KIND_CONN, i, c.get());
    convertOne(cv, *c);
    ++Reconn().converted;
  }
  if (cv.widthsChanged) NetPut(net, &cv.net);
  ReconnState &s = Reconn();
  // Joining n pins takes at least n - 1 connections: 5 lone pins and 3 connections are logged, 5
  // and 4 are not.
  if (s.pinCount - 1 > s.converted)
    logCheck("more pins than connections", net, s.pinCount, s.converted);
  ConnDeleteNet(net);
  return 1;
}

void WriteFinalList() {
  std::vector<ChainNode *> chains;
  for (ChainNode *t = Reconn().finalList; t; t = t->link)
    chains.push_back(t);
  // Later writable chains between each pair of pins, in list order.
  std::unordered_map<uint64_t, std::vector<size_t>> byPair;
  for (size_t i = 0; i < chains.size(); ++i)
    if (writable(chains[i])) byPair[pairKey(chains[i], FirstPin(chains[i]))].push_back(i);
  std::unordered_set<ChainNode *> dropped;
  auto c = std::make_unique<Conn>();
  for (size_t i = 0; i < chains.size(); ++i) {
    ChainNode *t = chains[i];
    if (dropped.count(t) || !writable(t)) continue;
    ChainNode *d = nullptr;
    // Only chains after this one count as duplicates; earlier ones were already written, dropped
    // or passed over.
    for (size_t j : byPair[pairKey(t, FirstPin(t))])
      if (j > i && !dropped.count(chains[j])) {
        d = chains[j];
        break;
      }
    if (ChainNode *w = resolve(t, d, dropped)) writeChain(*c, w);
  }
}

} // namespace kv
