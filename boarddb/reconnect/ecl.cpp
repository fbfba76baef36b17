// The daisy chain of an ECL net.
//
// Pin classes are the low four bits of a package pin's class: 1 source,
// 4 terminator, anything else a load. Every distance here is the plain
// a + b without a layer term.
#include "boarddb/reconnect/ecl.h"

#include <cstdlib>
#include <vector>

#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/tree.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/net.h"

namespace kv {
namespace {

// The counts cover pins that head a chain on the finished list, not pins further along. They are
// taken once, before any chain is extended or merged.
struct Ecl {
  int32_t sources = 0, terminators = 0, loads = 0;
  uint16_t width = 0;
};

int classOf(const ChainNode *n) { return n && n->kind == NODE_PIN ? n->pinClass & 0xF : 0; }
bool isSource(const ChainNode *n) { return n->kind == NODE_PIN && classOf(n) == 1; }
bool isTerminator(const ChainNode *n) { return n->kind == NODE_PIN && classOf(n) == 4; }
// A segment or via is neither source nor terminator, so it counts as a load here.
bool isLoad(const ChainNode *n) { return !isSource(n) && !isTerminator(n); }
bool isEnd(const ChainNode *n) { return isSource(n) || isTerminator(n); }

int64_t plain(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::llabs(int64_t(x1) - x2) + std::llabs(int64_t(y1) - y2);
}

void countClasses(Ecl &e) {
  for (ChainNode *k = Reconn().finished; k; k = k->link) {
    if (k->kind != NODE_PIN) continue;
    if (isSource(k))
      ++e.sources;
    else if (isTerminator(k))
      ++e.terminators;
    else
      ++e.loads;
    // A pin that already leads a route has used one connection; a lone pin starts at 0.
    if (k->next) k->degree = 1;
  }
}

// Sources to the front of the finished list, terminators to its end.
void orderChains() {
  std::vector<ChainNode *> src, mid, term;
  for (ChainNode *k = Reconn().finished; k; k = k->link)
    (k->kind == NODE_PIN && isSource(k)       ? src
     : k->kind == NODE_PIN && isTerminator(k) ? term
                                              : mid)
        .push_back(k);
  std::vector<ChainNode *> all = src;
  all.insert(all.end(), mid.begin(), mid.end());
  all.insert(all.end(), term.begin(), term.end());
  ChainNode *head = nullptr;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    (*it)->link = head;
    head = *it;
  }
  Reconn().finished = head;
}

// Whether an end chain S may take one more connection from a chain of the
// class given by `fromSource`.
bool endRulesSkip(const Ecl &e, bool fromSource, const ChainNode *s) {
  // While the net has loads, sources and terminators are left out as targets. Without loads, a
  // source looks past other sources if there is a terminator, and a terminator past other
  // terminators if there is a source.
  if (e.loads && isEnd(s)) return true;
  if (fromSource && e.terminators && isSource(s)) return true;
  if (!fromSource && e.sources && isTerminator(s)) return true;
  return false;
}

// An end pin is full after one connection, a load after two.
bool degreeSkip(const ChainNode *s) { return (s->degree > 0 && isEnd(s)) || s->degree > 1; }

// Gives a chain that starts in a segment or via a pin at its head. The nearest allowed head on the
// finished list is the target, and copies of the target's nodes up to its first pin go in front,
// joined by an unrouted piece. The target's own chain is untouched.
ChainNode *extendTip(const Ecl &e, ChainNode *k) {
  const ChainNode *p = FirstPin(k);
  ChainNode *target = nullptr;
  int64_t best = INT64_MAX;
  for (ChainNode *s = Reconn().finished; s; s = s->link) {
    if (s == k) continue;
    if (k->sx == s->sx && k->sy == s->sy && NodesJoin(k, s)) continue;
    const int64_t d = plain(k->sx, k->sy, s->sx, s->sy);
    if (p && (isSource(p) || isTerminator(p))) {
      if (s->kind != NODE_PIN || endRulesSkip(e, isSource(p), s) || degreeSkip(s)) continue;
      if (isTerminator(p) && samePin(s, p)) continue;
    } else if (s->kind != NODE_PIN && s->kind != NODE_VIA) {
      continue;
    }
    if (d < best) best = d, target = s;
  }
  if (!target) return nullptr;
  ChainNode *piece = UnroutedPiece(target->sx, target->sy, k->sx, k->sy, e.width);
  piece->next = k;
  ChainNode *chain = ReversedPrefix(target, piece);
  // A target via with no pin behind it yields no pin head, so the attempt is given up and k stays
  // as it was.
  return chain->kind == NODE_PIN ? chain : nullptr;
}

void extendOpenEnd(const Ecl &e, ChainNode *k, ChainNode *last) {
  ChainNode *target = nullptr;
  int64_t best = INT64_MAX;
  for (ChainNode *s = Reconn().finished; s; s = s->link) {
    if (s->kind != NODE_PIN) continue;
    if (isEnd(k) && endRulesSkip(e, isSource(k), s)) continue;
    if (degreeSkip(s)) continue;
    const int64_t d = plain(last->ex, last->ey, s->sx, s->sy);
    if (d < best && !samePin(s, k)) best = d, target = s;
  }
  if (!target) return;
  AppendPinCopy(last, target, e.width);
}

void fixECLChains(const Ecl &e) {
  ChainNode *prev = nullptr;
  for (ChainNode *k = Reconn().finished; k;) {
    ChainNode *next = k->link;
    if (k->next && k->kind != NODE_PIN) {
      if (ChainNode *chain = extendTip(e, k)) {
        UnlinkFinished(prev, k);
        PushFinished(chain);
        // With no predecessor, the new chain was pushed directly before next, so it becomes the
        // predecessor. Otherwise prev still precedes next and stays.
        if (!prev) prev = chain;
        k = next;
        continue;
      }
    } else if (k->next && !FirstPin(k)) {
      extendOpenEnd(e, k, ChainLast(k));
    }
    prev = k;
    k = next;
  }
}

// Two connections fill a load unless the net has two or more sources or two or more terminators.
bool loadRuleBlocks(const Ecl &e, const ChainNode *x) {
  return x->degree > 1 && e.sources < 2 && e.terminators < 2;
}

// Whether pin x can take one more connection.
bool canTakeMore(const Ecl &e, const ChainNode *x) {
  const int c = classOf(x);
  if (isLoad(x)) return !loadRuleBlocks(e, x);
  const int32_t same = (c & 1) ? e.sources : e.terminators;
  if ((c & 1) || (c & 4)) {
    if (x->degree <= 0) return true;
    if (x->degree > 1) return false;
    // A second connection on an end pin is allowed only if the net has another pin of the same
    // class to link up with.
    return same >= 2;
  }
  if (DebugMode) ComErrInt(5237077, int16_t(c));
  return true;
}

bool someHeadIsLoadOrNoPin() {
  for (const ChainNode *k = Reconn().finished; k; k = k->link)
    if (k->kind != NODE_PIN || isLoad(k)) return true;
  return false;
}

// Whether an end pin's degree already uses up what its kind allows.
bool endFull(const Ecl &e, const ChainNode *x) {
  const int c = classOf(x);
  if (c & 1) return x->degree > 1 || (x->degree == 1 && e.sources < 2);
  if (c & 4) return x->degree > 1 || (x->degree == 1 && e.terminators < 2);
  return false;
}

bool joinTest(const Ecl &e, const ChainNode *b, const ChainNode *a) {
  if (b->kind != NODE_PIN) ComErrInt(5237014, 1006);
  if (a->kind != NODE_PIN) ComErrInt(5237015, 1007);
  const int cb = classOf(b), ca = classOf(a);
  // When both pins have something after them in their chains, they may be joined whatever their
  // classes and degrees.
  if (b->next && a->next) return true;
  if (cb & 4) {
    if (b->degree >= e.terminators) return false;
    // A terminator in the tree waits until no load or non-pin chain is left on the finished list,
    // so it closes the daisy chain instead of interrupting it.
    if (e.loads && someHeadIsLoadOrNoPin()) return false;
  }
  if (isLoad(b)) return loadRuleBlocks(e, b) ? false : canTakeMore(e, a);
  if (isLoad(a)) return loadRuleBlocks(e, a) ? false : canTakeMore(e, b);
  // Neither pin is a load from here on, and while the net has loads two end pins are not tied
  // directly to each other.
  if (e.loads) return false;
  if (endFull(e, b)) return false;
  if (endFull(e, a)) return false;
  // A source may go to another source only when there is no terminator to go to.
  if (cb == 1) return !(e.terminators && ca == 1);
  if (ca == 1) return true;
  if (cb == 4) return b->degree <= 1 && e.terminators >= 2 && !(e.sources && ca == 4);
  if (ca == 4) return a->degree <= 1 && e.terminators >= 2 && !(e.sources && cb == 4);
  if (DebugMode) ComErrInt(5237079, int16_t(cb));
  return false;
}

// Makes one join: the nearest allowed pair between a pin of the front chain of the final list and
// any pin of the waiting chains. False ends the caller's loop, either because no pair is allowed
// or because no chain is left waiting.
bool mergeECLChains(const Ecl &e, ChainNode *start) {
  ReconnState &s = Reconn();
  ChainNode *pickK = nullptr, *pickPrev = nullptr, *pa = nullptr, *pb = nullptr;
  int64_t best = INT64_MAX;
  ChainNode *tree = s.finalList;
  ChainNode *prev = nullptr;
  for (ChainNode *k = s.finished; k; prev = k, k = k->link)
    for (ChainNode *a = k; a; a = a->next) {
      if (a->kind != NODE_PIN) continue;
      for (ChainNode *b = tree; b; b = b->next) {
        if (b->kind != NODE_PIN || !joinTest(e, b, a)) continue;
        const int64_t d = plain(b->sx, b->sy, a->sx, a->sy);
        if (d < best) best = d, pickK = k, pickPrev = prev, pa = a, pb = b;
      }
    }
  if (!pickK) return false;
  UnlinkFinished(pickPrev, pickK);
  // A chain with routing becomes a final chain of its own; a lone pin appears only through the
  // connection made below.
  if (pickK->next) {
    pickK->link = s.finalList;
    s.finalList = pickK;
  }
  if (samePin(pa, pb)) {
    if (DebugMode) OutFormat("ECL - direct hit with self");
    return true;
  }
  // Both degrees go up before the copy is taken, because the copy leads the front chain in the
  // next round and must carry the new count.
  ++pb->degree;
  ++pa->degree;
  ChainNode *copy = NewNode();
  *copy = *pb;
  copy->link = nullptr;
  copy->copied = 1;
  ChainNode *piece = UnroutedPiece(pb->sx, pb->sy, pa->sx, pa->sy, e.width);
  copy->next = piece;
  // The chosen pin is used itself, not copied, so the next round can also reach the pins behind
  // it. When written, the route ends at this pin.
  piece->next = pa;
  // A start pin without routing is taken off the final list, since its copy now leads the new
  // chain.
  if (s.finalList == start && !start->link && !start->next) s.finalList = nullptr;
  copy->link = s.finalList;
  s.finalList = copy;
  return s.finished != nullptr;
}

} // namespace

void NetECLChains(int16_t net) {
  const Net &rec = NetRef(net);
  if (rec.Reconn != RECONN_ECL) ComErrInt(5237022, 158);
  Ecl e;
  e.width = NetPieceWidth(rec);
  countClasses(e);
  if (e.loads) orderChains();
  ReconnTrace("Before fixECLChains");
  fixECLChains(e);
  ReconnTrace("after fixECLChains");
  ReconnState &s = Reconn();
  ChainNode *start = nullptr, *prev = nullptr;
  for (ChainNode *k = s.finished, *p = nullptr; k; p = k, k = k->link)
    if (k->kind == NODE_PIN && (classOf(k) & 1)) {
      start = k, prev = p;
      break;
    }
  // Without a source the daisy chain grows from the first chain on the list.
  if (!start) start = s.finished, prev = nullptr;
  if (!start) return;
  UnlinkFinished(prev, start);
  s.finalList = start;
  ReconnTrace("Before mergeChains");
  while (mergeECLChains(e, start))
    ReconnTrace("After mergeChains");
}

} // namespace kv
