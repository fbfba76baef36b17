// Rebuilding one net: collecting its pieces, growing them into chains from
// its pins, building the tree and writing it back.
//
// A tip grows by what meets its point: another tip, a loose piece with an
// end there, and only when neither, a loose track ending inside the tip's
// pin pad or via pad. The ring and the loose list are indexed by point so
// that a tip looks only at what lies at (or near) its point; every answer
// is taken in the order the plain lists would give it.
#include "boarddb/reconnect/rebuild.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/convert.h"
#include "boarddb/reconnect/ecl.h"
#include "boarddb/reconnect/endhash.h"
#include "boarddb/reconnect/freezone.h"
#include "boarddb/reconnect/loose.h"
#include "boarddb/reconnect/padhit.h"
#include "boarddb/reconnect/passes.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/tree.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

uint64_t pointKey(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

// The tip ring: tips in the order they were added, a tip that left is null;
// tips by their start point.
struct TipRing {
  std::vector<ChainNode *> tips;
  size_t front = 0;
  std::unordered_map<uint64_t, std::vector<size_t>> byStart;
  int32_t pins = 0;
};

TipRing g_ring;

void ringClear() {
  g_ring.tips.clear();
  g_ring.front = 0;
  g_ring.byStart.clear();
  g_ring.pins = 0;
}

void ringAdd(ChainNode *n) {
  g_ring.byStart[pointKey(n->sx, n->sy)].push_back(g_ring.tips.size());
  g_ring.tips.push_back(n);
  if (n->kind == NODE_PIN) ++g_ring.pins;
}

bool ringEmpty() {
  while (g_ring.front < g_ring.tips.size() && !g_ring.tips[g_ring.front])
    ++g_ring.front;
  return g_ring.front >= g_ring.tips.size();
}

// A new tip at the back of the ring that grows from `from`.
void newTip(ChainNode *tip, ChainNode *from) {
  tip->next = from;
  ringAdd(tip);
}

bool sameStart(const ChainNode *a, int32_t x, int32_t y) { return a->sx == x && a->sy == y; }
bool sameEnd(const ChainNode *a, int32_t x, int32_t y) { return a->ex == x && a->ey == y; }

// Step 1: F meets the other tips that start at its point and join it.
bool meetTips(size_t fi, ChainNode *f) {
  bool joined = false;
  auto it = g_ring.byStart.find(pointKey(f->sx, f->sy));
  if (it == g_ring.byStart.end()) return false;
  const std::vector<size_t> at = it->second; // tips added later are met too
  for (size_t oi : at) {
    ChainNode *o = g_ring.tips[oi];
    if (oi == fi || !o || !NodesJoin(f, o)) continue;
    g_ring.tips[oi] = nullptr;
    PushFinished(ReversedPrefix(f, o));
    joined = true;
  }
  return joined;
}

// Step 2: loose pieces with an end at F's point that join F become tips.
bool takeLoose(ChainNode *f) {
  bool joined = false;
  for (int32_t slot : LooseAt(f->sx, f->sy)) {
    ChainNode *s = Loose().slots[size_t(slot)];
    if (s->kind != NODE_SEGMENT && s->kind != NODE_VIA) ComErrInt(5234042, 590);
    if (sameStart(s, f->sx, f->sy) && NodesJoin(f, s)) {
      std::swap(s->sx, s->ex);
      std::swap(s->sy, s->ey);
      s->swapped ^= 1;
    } else if (!(s->kind == NODE_SEGMENT && sameEnd(s, f->sx, f->sy) && NodesJoin(f, s))) {
      continue;
    }
    LooseRemove(slot);
    newTip(s, f);
    joined = true;
  }
  return joined;
}

// A short segment on a captured track's layer and width from (x, y) to F.
ChainNode *capturePiece(const ChainNode *track, int32_t x, int32_t y, const ChainNode *f, int layer,
                        uint16_t width) {
  ChainNode *n = NewNode();
  n->sx = x, n->sy = y, n->ex = f->sx, n->ey = f->sy;
  n->layer = uint8_t(layer);
  n->width = width;
  n->fromFree = track->fromFree;
  n->copied = 1;
  return n;
}

// The board box around a pin that holds its pads on every layer.
void pinReach(const ChainNode *f, int32_t box[4]) {
  const int16_t layers = CurrentDb()->hdr.layerCount;
  box[0] = box[1] = INT32_MAX;
  box[2] = box[3] = INT32_MIN;
  for (int16_t l = 1; l <= layers; ++l) {
    if (!ThruIsDefined(f->thru, l)) continue;
    SymPad pos;
    PadShape b;
    CompPinPadBox(f->comp, f->pin, l, &pos, &b);
    box[0] = std::min(box[0], b.extent[0]), box[1] = std::min(box[1], b.extent[1]);
    box[2] = std::max(box[2], b.extent[2]), box[3] = std::max(box[3], b.extent[3]);
  }
}

// Step 3.1: the first loose track ending inside F's pad.
bool capturePad(ChainNode *f) {
  int32_t box[4];
  pinReach(f, box);
  if (box[0] > box[2]) return false;
  for (int32_t slot : LooseNear(box[0], box[1], box[2], box[3])) {
    const ChainNode *s = Loose().slots[size_t(slot)];
    if (s->kind != NODE_SEGMENT || s->layer == 0 || !ThruIsDefined(f->thru, s->layer)) continue;
    const int16_t l = s->layer;
    if (CompPinPadDist(f->comp, f->pin, l, s->sx, s->sy) <= 0) {
      newTip(capturePiece(s, s->sx, s->sy, f, l, s->width), f);
      return true;
    }
    if (CompPinPadDist(f->comp, f->pin, l, s->ex, s->ey) <= 0) {
      newTip(capturePiece(s, s->ex, s->ey, f, l, s->width), f);
      return true;
    }
  }
  return false;
}

// The farthest any via pad reaches from its centre, for the via searches.
int32_t g_viaReach = -1;

int32_t padReach(int16_t thru) {
  const int16_t layers = CurrentDb()->hdr.layerCount;
  int32_t r = 0;
  for (int16_t l = 1; l <= layers; ++l) {
    PadShape p;
    ThruGetLev(thru, l, &p);
    if (p.shape == PAD_UNDEF) continue;
    for (int32_t e : p.extent)
      r = std::max(r, e < 0 ? -e : e);
  }
  return r;
}

int32_t viaReach() {
  if (g_viaReach >= 0) return g_viaReach;
  const Db &h = CurrentDb()->hdr;
  int32_t r = 0;
  for (int16_t t = 1; t <= std::min<int>(h.thruCount, 255); ++t)
    r = std::max(r, padReach(t));
  return g_viaReach = r;
}

int32_t lo(int32_t v, int32_t r) { return int32_t(std::max<int64_t>(int64_t(v) - r, INT32_MIN)); }
int32_t hi(int32_t v, int32_t r) { return int32_t(std::min<int64_t>(int64_t(v) + r, INT32_MAX)); }

// Step 3.2: a loose track ending on F's via pad, or a loose via whose pad
// holds the end of F's track.
bool captureVia(ChainNode *f) {
  int32_t r = 0;
  if (f->kind == NODE_VIA)
    r = padReach(f->via);
  else if (f->kind == NODE_SEGMENT && f->layer != 0)
    r = viaReach();
  else
    return false;
  for (int32_t slot : LooseNear(lo(f->sx, r), lo(f->sy, r), hi(f->sx, r), hi(f->sy, r))) {
    const ChainNode *s = Loose().slots[size_t(slot)];
    if (f->kind == NODE_VIA && s->kind == NODE_SEGMENT && s->layer != 0 &&
        ThruIsDefined(f->via, s->layer)) {
      for (int e = 0; e < 2; ++e) {
        const int32_t x = e ? s->ex : s->sx, y = e ? s->ey : s->sy;
        if (ThruPadHit(f->via, f->sx, f->sy, s->layer, x, y)) {
          newTip(capturePiece(s, x, y, f, s->layer, s->width), f);
          return true;
        }
      }
    } else if (f->kind == NODE_SEGMENT && s->kind == NODE_VIA && ThruIsDefined(s->via, f->layer) &&
               ThruPadHit(s->via, s->sx, s->sy, f->layer, f->sx, f->sy)) {
      newTip(capturePiece(s, s->sx, s->sy, f, f->layer, f->width), f);
      return true;
    }
  }
  return false;
}

void growFront() {
  const size_t fi = g_ring.front;
  ChainNode *f = g_ring.tips[fi];
  bool joined = meetTips(fi, f);
  joined |= takeLoose(f);
  if (!joined) joined = f->kind == NODE_PIN ? capturePad(f) : captureVia(f);
  g_ring.tips[fi] = nullptr;
  if (!joined) PushFinished(f);
}

void collect(int32_t net) {
  for (ChainNode *n = TakeList(net); n;) {
    ChainNode *next = n->link;
    n->link = nullptr;
    switch (n->kind) {
    case NODE_PIN:
      PlacePinNode(n);
      ringAdd(n);
      break;
    case NODE_SEGMENT:
    case NODE_VIA:
      LoosePush(n);
      break;
    default:
      ComErrInt(5234079, n->kind);
    }
    n = next;
  }
}

bool allFree(const ChainNode *head) {
  for (const ChainNode *n = head; n; n = n->next)
    if (!n->fromFree) return false;
  return true;
}

// The nodes of list 0 as the rebuild found it, when it took them.
std::vector<ChainNode *> g_freeOrder;

// Chains made only of free pieces did not reach the net: they leave the
// finished list. Returns the collected nodes the net's chains use, as
// themselves or as copies (a tip that met another tip lives on only in
// the copies of the joined chain).
std::unordered_set<const ChainNode *> dropFreeChains() {
  std::unordered_set<const ChainNode *> used;
  ChainNode *prev = nullptr;
  for (ChainNode *k = Reconn().finished; k;) {
    ChainNode *next = k->link;
    if (allFree(k)) {
      UnlinkFinished(prev, k);
    } else {
      for (const ChainNode *n = k; n; n = n->next)
        used.insert(n->origin ? n->origin : n);
      prev = k;
    }
    k = next;
  }
  return used;
}

// List 0 after the rebuild: the net's own leftovers that came from list 0
// in an earlier call, then every piece of list 0 that the net did not use,
// in its order and as it was filed.
void restoreFreeList(const std::unordered_set<const ChainNode *> &used) {
  std::vector<ChainNode *> leftovers, kept;
  for (ChainNode *n : LooseInOrder()) {
    if (n->fromFree && !n->fromList0) leftovers.push_back(n);
    n->swapped = 0;
  }
  for (ChainNode *n : g_freeOrder) {
    n->fromList0 = 0;
    if (used.count(n)) continue;
    if (n->swapped) {
      std::swap(n->sx, n->ex);
      std::swap(n->sy, n->ey);
      n->swapped = 0;
    }
    n->next = nullptr;
    kept.push_back(n);
  }
  g_freeOrder.clear();
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    RefilePiece(0, *it);
  for (auto it = leftovers.rbegin(); it != leftovers.rend(); ++it)
    FilePiece(0, *it);
}

// The box that holds the net's collected pins' pads and pieces.
void netBox(int32_t box[4]) {
  box[0] = box[1] = INT32_MAX;
  box[2] = box[3] = INT32_MIN;
  auto add = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    box[0] = std::min(box[0], x1), box[1] = std::min(box[1], y1);
    box[2] = std::max(box[2], x2), box[3] = std::max(box[3], y2);
  };
  for (ChainNode *t : g_ring.tips)
    if (t) {
      int32_t pad[4];
      pinReach(t, pad);
      add(t->sx, t->sy, t->sx, t->sy);
      if (pad[0] <= pad[2]) add(pad[0], pad[1], pad[2], pad[3]);
    }
  for (ChainNode *n : LooseInOrder()) {
    add(std::min(n->sx, n->ex), std::min(n->sy, n->ey), std::max(n->sx, n->ex),
        std::max(n->sy, n->ey));
    if (n->arc) add(n->cx, n->cy, n->cx, n->cy);
  }
}

bool hasLonePin() {
  for (const ChainNode *k = Reconn().finished; k; k = k->link)
    if (k->kind == NODE_PIN && !k->next) return true;
  return false;
}

void buildAndWrite(int16_t net) {
  ReconnTrace("Before BuildTree");
  if (NetRef(net).Reconn == RECONN_ECL && hasLonePin())
    NetECLChains(net);
  else
    NetChains(net);
  ReconnTrace("final lists");
  WriteFinalList();
}

// Whether growing the net from its collected pieces can write anything.
bool collectNet(int16_t net) {
  ReconnState &s = Reconn();
  if (net > s.size) return false;
  collect(net);
  if (ringEmpty() || g_ring.pins < 2) return false;
  int32_t box[4];
  netBox(box);
  if (s.lists[0] && FreePieceNear(box)) {
    for (ChainNode *n = s.lists[0]; n; n = n->link) {
      n->fromList0 = 1;
      g_freeOrder.push_back(n);
    }
    collect(0);
  }
  return true;
}

int32_t connCount(int16_t net) {
  int32_t n = 0;
  for (int16_t c = ConnNetFirst(net); c; c = ConnNetNext(c))
    ++n;
  return n;
}

void startNet(int16_t net) {
  NetRef(net);
  ClearWorkLists(net);
  ringClear();
  // A call that ended in a fatal error may have left nodes here that a
  // reset has freed since.
  g_freeOrder.clear();
  g_viaReach = -1;
}

} // namespace

void NetReconn(int16_t net) {
  if (!CurrentDb()) ComErrInt(5234261, 331);
  startNet(net);
  const Net &n = NetRef(net);
  if (!(n.flags & NET_FLAG_DISABLED) && n.Reconn != RECONN_NONE && !NetIsBigPlaneNet(net) &&
      NetHasTwoPins(net)) {
    NetConvertChains(net);
    ReconnTrace(" After netConvertChains");
    if (Reconn().finished) {
      buildAndWrite(net);
      const ReconnState &s = Reconn();
      if (connCount(net) < s.pinCount - 1) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Net %d: %d connections for %d pins after reconnection",
                      int(net), int(connCount(net)), int(s.pinCount));
        LogStr(msg);
      }
    }
  }
  ReconnReset();
  ringClear();
}

} // namespace kv

using namespace kv;

extern "C" void SegReconn(int16_t net) {
  if (net == 0) {
    ChainJoinEnds(ChainListsSize());
    return;
  }
  if (!CurrentDb()) ComErrInt(5234231, 210);
  startNet(net);
  std::unordered_set<const ChainNode *> used;
  if (ChainLists()) {
    if (!collectNet(net)) {
      ringClear();
      return;
    }
    ReconnTrace("initial list");
    while (!ringEmpty())
      growFront();
    used = dropFreeChains();
  } else {
    // A net of fewer than two pins would lose its routing and get nothing.
    if (!NetHasTwoPins(net)) return;
    NetConvertChains(net);
    ReconnTrace(" After netConvertChains");
  }
  buildAndWrite(net);
  if (ChainLists()) restoreFreeList(used);
  LooseClear();
  ringClear();
}
