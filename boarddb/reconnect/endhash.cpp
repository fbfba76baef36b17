// Free pieces given to the nets they touch, through a hash of end points.
#include "boarddb/reconnect/endhash.h"

#include <cstdlib>
#include <vector>

#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int32_t BUCKETS = 997;

// Each bucket keeps its pieces in the order they were filed.
using Buckets = std::vector<std::vector<ChainNode *>>;

bool at(const ChainNode *n, int32_t x, int32_t y, bool end) {
  return end ? n->ex == x && n->ey == y : n->sx == x && n->sy == y;
}

bool padOnLayer(const ChainNode *x, int layer) {
  const int16_t thru = x->kind == NODE_PIN ? x->thru : x->via;
  return layer != 0 && ThruIsDefined(thru, int16_t(layer));
}

bool sameSegment(const ChainNode *a, const ChainNode *b) {
  if (a->kind != NODE_SEGMENT || b->kind != NODE_SEGMENT || a->layer != b->layer) return false;
  const bool same = a->sx == b->sx && a->sy == b->sy && a->ex == b->ex && a->ey == b->ey;
  const bool reversed = a->sx == b->ex && a->sy == b->ey && a->ex == b->sx && a->ey == b->sy;
  return same || reversed;
}

// Takes the first piece of the bucket of (x, y) that x joins there; null
// when none does. A taken segment's twins at its other end go with it.
ChainNode *take(Buckets &h, const ChainNode *x, int32_t px, int32_t py) {
  std::vector<ChainNode *> &bucket = h[size_t(EndBucket(px, py))];
  for (size_t i = 0; i < bucket.size(); ++i) {
    ChainNode *p = bucket[i];
    bool otherIsEnd;
    if (at(p, px, py, false) && NodesJoin(x, p)) {
      otherIsEnd = true;
    } else if (p->kind == NODE_SEGMENT && at(p, px, py, true) &&
               (x->kind == NODE_SEGMENT ? x->layer == p->layer : padOnLayer(x, p->layer))) {
      otherIsEnd = false;
    } else {
      continue;
    }
    bucket.erase(bucket.begin() + ptrdiff_t(i));
    if (p->kind == NODE_SEGMENT) {
      const int32_t ox = otherIsEnd ? p->ex : p->sx, oy = otherIsEnd ? p->ey : p->sy;
      std::erase_if(h[size_t(EndBucket(ox, oy))],
                    [&](const ChainNode *q) { return q != p && sameSegment(q, p); });
    }
    return p;
  }
  return nullptr;
}

// Appends a copy of p behind tail in net's list; returns the new tail.
ChainNode *appendCopy(int32_t net, ChainNode *tail, const ChainNode *p) {
  ChainNode *c = NewNode();
  *c = *p;
  c->next = nullptr;
  c->fromFree = 1;
  AppendPiece(net, tail, c);
  return c;
}

void walkNet(Buckets &h, int32_t net) {
  ChainNode *head = ChainLists()[net];
  ChainNode *tail = head;
  for (ChainNode *n = head; n; n = n->link) {
    if (n->kind == NODE_PIN) PlacePinNode(n);
    tail = n;
  }
  for (ChainNode *x = head; x; x = x->link) {
    while (ChainNode *p = take(h, x, x->sx, x->sy))
      tail = appendCopy(net, tail, p);
    if (x->kind == NODE_SEGMENT)
      while (ChainNode *p = take(h, x, x->ex, x->ey))
        tail = appendCopy(net, tail, p);
  }
}

} // namespace

int32_t EndBucket(int32_t x, int32_t y) {
  const int64_t a = std::llabs(int64_t(x)) / 100, b = std::llabs(int64_t(y)) / 100;
  return int32_t((3 * a + 5 * b) % BUCKETS);
}

void ChainJoinEnds(int32_t size) {
  ChainNode **lists = ChainLists();
  if (!lists) return;
  Buckets h(BUCKETS);
  // A segment of zero length has no end to meet another piece at: it is
  // not filed, joins no net and does not come back to list 0.
  for (ChainNode *n = TakeList(0); n; n = n->link) {
    // A free pin is filed where its pad lies, not at the origin.
    if (n->kind == NODE_PIN) PlacePinNode(n);
    if (n->kind != NODE_SEGMENT || n->sx != n->ex || n->sy != n->ey)
      h[size_t(EndBucket(n->sx, n->sy))].push_back(n);
  }
  for (int32_t net = 1; net <= size; ++net)
    if (lists[net]) walkNet(h, net);
  for (const std::vector<ChainNode *> &bucket : h)
    for (ChainNode *n : bucket)
      FilePiece(0, n);
}

} // namespace kv
