// The tree of a net: closing open ends, then joining the nearest chains.
//
// The nearest pair is the first smallest in a fixed order: the remaining
// finished chains in list order and their nodes in chain order, then the
// chains of the final list (newest first) and their nodes. Up to 10 pin
// chains, and from 4000 chains on, every remaining node keeps its nearest
// tree node, updated as each join adds nodes to the tree; that gives the
// same pair as comparing every node with every tree node at each join, in
// time that grows with the square of the node count rather than its cube.
// From 11 to 3999 chains the pairs are chosen from precomputed candidates.
#include "boarddb/reconnect/tree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"

namespace kv {
namespace {

constexpr int32_t CANDIDATE_CHAIN_LIMIT = 4000;
// Distances are 64-bit: two pins on opposite corners of the coordinate
// range lie farther apart than 32 bits hold, and must still be joined.
constexpr int64_t FAR = INT64_MAX;

struct TreeRun {
  int kind = 0;
  uint16_t width = 0;
};

uint64_t pinKey(const ChainNode *p) { return uint64_t(uint16_t(p->comp)) << 16 | uint16_t(p->pin); }
uint64_t pairKey(const ChainNode *a, const ChainNode *b) {
  uint64_t x = pinKey(a), y = pinKey(b);
  if (x > y) std::swap(x, y);
  return x << 32 | y;
}

// The pin pairs the finished chains run between (head pin to first pin).
std::multiset<uint64_t> finishedPairs() {
  std::multiset<uint64_t> pairs;
  for (ChainNode *k = Reconn().finished; k; k = k->link)
    if (k->kind == NODE_PIN)
      if (ChainNode *b = FirstPin(k)) pairs.insert(pairKey(k, b));
  return pairs;
}

// Extends the tip k to the nearest pin or via chain; the new chain, or
// null when there is none or it does not start at a pin.
ChainNode *extendTip(const TreeRun &run, ChainNode *k, const std::multiset<uint64_t> &pairs) {
  const ChainNode *p = FirstPin(k);
  ChainNode *target = nullptr;
  int64_t best = INT64_MAX;
  for (ChainNode *s = Reconn().finished; s; s = s->link) {
    if (s == k) continue;
    if (s->kind == NODE_PIN && p && (samePin(s, p) || pairs.count(pairKey(p, s)))) continue;
    if (k->sx == s->sx && k->sy == s->sy && NodesJoin(k, s)) continue;
    const int64_t d = NodeDistance(run.kind, k, s);
    if (d < best && (s->kind == NODE_PIN || s->kind == NODE_VIA)) best = d, target = s;
  }
  if (!target) return nullptr;
  ChainNode *piece = UnroutedPiece(target->sx, target->sy, k->sx, k->sy, run.width);
  piece->next = k;
  ChainNode *chain = ReversedPrefix(target, piece);
  return chain->kind == NODE_PIN ? chain : nullptr;
}

// Extends the open end of the pin chain k to the nearest other pin.
void extendOpenEnd(const TreeRun &run, ChainNode *k, ChainNode *last,
                   std::multiset<uint64_t> &pairs) {
  ChainNode *target = nullptr;
  int64_t best = INT64_MAX;
  for (ChainNode *s = Reconn().finished; s; s = s->link) {
    if (s->kind != NODE_PIN || samePin(s, k) || pairs.count(pairKey(k, s))) continue;
    int64_t d = KindDistance(run.kind, int64_t(s->sx) - last->ex, int64_t(s->sy) - last->ey);
    if (!(k->layerMask & s->layerMask)) ++d;
    if (d < best) best = d, target = s;
  }
  if (!target) return;
  ChainNode *copy = AppendPinCopy(last, target, run.width);
  pairs.insert(pairKey(k, copy));
}

void fixChains(const TreeRun &run) {
  std::multiset<uint64_t> pairs = finishedPairs();
  ChainNode *prev = nullptr;
  for (ChainNode *k = Reconn().finished; k;) {
    ChainNode *next = k->link;
    if (k->next && k->kind != NODE_PIN) {
      if (ChainNode *chain = extendTip(run, k, pairs)) {
        UnlinkFinished(prev, k);
        PushFinished(chain);
        if (ChainNode *b = FirstPin(chain)) pairs.insert(pairKey(chain, b));
        if (!prev) prev = chain; // the new front precedes k's successor
        k = next;
        continue;
      }
    } else if (k->next && !FirstPin(k)) {
      extendOpenEnd(run, k, ChainLast(k), pairs);
    }
    prev = k;
    k = next;
  }
}

// Pushes a chain on the final list.
void pushFinal(ChainNode *k) {
  k->link = Reconn().finalList;
  Reconn().finalList = k;
}

// The joined chain from tree node b to chain node a, pushed on the final
// list; nothing when both are the same pin.
ChainNode *joinPair(const TreeRun &run, ChainNode *b, ChainNode *a) {
  if (a->kind == NODE_PIN && b->kind == NODE_PIN && samePin(a, b)) return nullptr;
  ChainNode *piece = UnroutedPiece(b->sx, b->sy, a->sx, a->sy, run.width);
  piece->next = a;
  ChainNode *chain = ReversedPrefix(b, piece);
  pushFinal(chain);
  return chain;
}

// The predecessor of each chain in the finished list, kept as chains leave
// it, so that a chain leaves without a walk.
struct FinishedLinks {
  std::unordered_map<ChainNode *, ChainNode *> prev;
  FinishedLinks() {
    ChainNode *p = nullptr;
    for (ChainNode *k = Reconn().finished; k; p = k, k = k->link)
      prev[k] = p;
  }
};

// Takes chain k off the finished list and onto the final list when it has
// more than one node.
void takeChain(FinishedLinks &links, ChainNode *k) {
  ChainNode *p = links.prev[k];
  if (k->link) links.prev[k->link] = p;
  UnlinkFinished(p, k);
  if (k->next) pushFinal(k);
}

// --- The nearest-tree search without candidates ----------------------------

// Every node of the remaining chains in the order the search looks at them,
// each with its nearest tree node so far.
struct Entry {
  ChainNode *node;
  ChainNode *chain;
  int64_t d = FAR;
  ChainNode *b = nullptr;
};

// Offers the nodes of newly pushed final chains (in final-list order) to
// every remaining node; they precede every older tree node, so they win
// ties.
void offer(const TreeRun &run, std::vector<Entry> &entries, const std::vector<ChainNode *> &fresh) {
  std::vector<ChainNode *> nodes;
  for (ChainNode *t : fresh)
    for (ChainNode *b = t; b; b = b->next)
      nodes.push_back(b);
  if (nodes.empty()) return;
  for (Entry &e : entries) {
    int64_t bd = INT64_MAX;
    ChainNode *bb = nullptr;
    for (ChainNode *b : nodes) {
      const int64_t d = NodeDistance(run.kind, b, e.node);
      if (d < bd) bd = d, bb = b;
    }
    if (bd <= e.d) e.d = bd, e.b = bb;
  }
}

void mergePlain(const TreeRun &run, FinishedLinks &links) {
  std::vector<Entry> entries;
  for (ChainNode *k = Reconn().finished; k; k = k->link)
    for (ChainNode *n = k; n; n = n->next)
      entries.push_back(Entry{n, k});
  std::vector<ChainNode *> fresh;
  for (ChainNode *t = Reconn().finalList; t; t = t->link)
    fresh.push_back(t);
  offer(run, entries, fresh);
  while (!entries.empty()) {
    const Entry *best = nullptr;
    for (const Entry &e : entries)
      if (e.b && (!best || e.d < best->d)) best = &e;
    if (!best) return;
    ChainNode *a = best->node, *b = best->b, *k = best->chain;
    std::erase_if(entries, [k](const Entry &e) { return e.chain == k; });
    takeChain(links, k);
    fresh.clear();
    if (ChainNode *made = joinPair(run, b, a)) fresh.push_back(made);
    if (k->next) fresh.push_back(k);
    offer(run, entries, fresh);
  }
}

// --- The candidate search ---------------------------------------------------

struct Candidate {
  int64_t d;
  ChainNode *ni, *nj;
  int32_t i, j;
};

struct Candidates {
  std::vector<ChainNode *> chain;
  std::vector<int64_t> best;
  std::vector<std::vector<int32_t>> lists; // per chain, candidate numbers
  std::vector<Candidate> all;
  std::vector<int32_t> active; // front = last pushed is at the back
};

void checkIndex(int32_t j, int32_t code) {
  if (j < 0 || j > CANDIDATE_CHAIN_LIMIT) ComErrInt(code, int16_t(j));
}

// The closest node pair of chains ci and cj; the first smallest wins. With
// the coincidence shortcut two nodes at one point give 0 at once.
int64_t pairDistance(const TreeRun &run, ChainNode *ci, ChainNode *cj, bool shortcut,
                     ChainNode *&bi, ChainNode *&bj, bool &coincide) {
  int64_t best = INT64_MAX;
  coincide = false;
  for (ChainNode *x = ci; x; x = x->next)
    for (ChainNode *y = cj; y; y = y->next) {
      if (shortcut && x->sx == y->sx && x->sy == y->sy) {
        bi = x, bj = y, coincide = true;
        return 0;
      }
      const int64_t d = NodeDistance(run.kind, x, y);
      if (d < best) best = d, bi = x, bj = y;
    }
  return best;
}

void activate(Candidates &c, int32_t j) {
  checkIndex(j, 5235024);
  std::erase_if(c.active, [&](int32_t k) { return c.all[size_t(k)].j == j; });
  for (int32_t k : c.lists[size_t(j)]) {
    Candidate &cand = c.all[size_t(k)];
    const int32_t other = cand.i == j ? cand.j : cand.i;
    checkIndex(other, 5235026);
    std::erase(c.lists[size_t(other)], k);
    if (cand.i != j) {
      std::swap(cand.i, cand.j);
      std::swap(cand.ni, cand.nj);
    }
    c.active.push_back(k);
  }
  c.lists[size_t(j)].clear();
}

bool buildCandidates(const TreeRun &run, Candidates &c, bool shortcut) {
  for (ChainNode *k = Reconn().finished; k; k = k->link)
    c.chain.push_back(k);
  if (c.chain.size() >= size_t(CANDIDATE_CHAIN_LIMIT)) return false;
  const int32_t n = int32_t(c.chain.size());
  c.best.assign(size_t(n), FAR);
  c.lists.assign(size_t(n), {});
  std::vector<int32_t> pushed; // in push order
  // The box of each chain's node starts: no pair of two chains lies nearer
  // than the gap between their boxes, so a pair that far cannot be recorded
  // and need not be measured.
  std::vector<std::array<int64_t, 4>> box(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    auto &b = box[size_t(i)];
    b = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (ChainNode *x = c.chain[size_t(i)]; x; x = x->next)
      b = {std::min(b[0], int64_t(x->sx)), std::min(b[1], int64_t(x->sy)),
           std::max(b[2], int64_t(x->sx)), std::max(b[3], int64_t(x->sy))};
  }
  auto gap = [&](int32_t i, int32_t j) {
    const auto &p = box[size_t(i)], &q = box[size_t(j)];
    const int64_t gx = std::max<int64_t>({0, q[0] - p[2], p[0] - q[2]});
    const int64_t gy = std::max<int64_t>({0, q[1] - p[3], p[1] - q[3]});
    return KindDistance(run.kind, gx, gy);
  };
  for (int32_t i = 0; i < n; ++i) {
    int64_t best = FAR;
    for (int32_t j = i + 1; j < n; ++j) {
      const int64_t lower = gap(i, j);
      if (lower - lower / 4 > best) continue;
      ChainNode *bi = nullptr, *bj = nullptr;
      bool coincide = false;
      const int64_t d =
          pairDistance(run, c.chain[size_t(i)], c.chain[size_t(j)], shortcut, bi, bj, coincide);
      if (coincide) {
        c.all.push_back({0, bi, bj, i, j});
        pushed.push_back(int32_t(c.all.size()) - 1);
        best = 0;
        break;
      }
      if (d - d / 4 <= best) {
        c.all.push_back({d, bi, bj, i, j});
        pushed.push_back(int32_t(c.all.size()) - 1);
      }
      if (d < best) best = d;
    }
    c.best[size_t(i)] = best;
  }
  // Candidate-list order is last pushed first.
  for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) {
    const Candidate &cand = c.all[size_t(*it)];
    if (cand.d - cand.d / 4 > c.best[size_t(cand.i)]) continue;
    checkIndex(cand.i, 5235025);
    checkIndex(cand.j, 5235025);
    c.lists[size_t(cand.i)].push_back(*it);
    c.lists[size_t(cand.j)].push_back(*it);
  }
  activate(c, 0);
  return true;
}

bool mergeCandidate(const TreeRun &run, Candidates &c, FinishedLinks &links) {
  // The active list's front is the back of the vector.
  int32_t pick = -1;
  size_t at = 0;
  for (size_t p = c.active.size(); p-- > 0;) {
    const int32_t k = c.active[p];
    if (pick < 0 || c.all[size_t(k)].d < c.all[size_t(pick)].d) pick = k, at = p;
  }
  if (pick < 0) return false;
  c.active.erase(c.active.begin() + ptrdiff_t(at));
  const Candidate cand = c.all[size_t(pick)];
  ChainNode *k = c.chain[size_t(cand.j)];
  activate(c, cand.j);
  takeChain(links, k);
  joinPair(run, cand.ni, cand.nj);
  return Reconn().finished != nullptr;
}

// Whether the components of every pin-headed finished chain stand at one
// position (also when fewer than two such chains exist).
bool pinsCoincide() {
  bool first = true;
  int32_t x = 0, y = 0;
  for (ChainNode *k = Reconn().finished; k; k = k->link) {
    if (k->kind != NODE_PIN) continue;
    const Comp &comp = CompRef(k->comp);
    if (first) {
      x = comp.x, y = comp.y, first = false;
    } else if (comp.x != x || comp.y != y) {
      return false;
    }
  }
  return true;
}

} // namespace

int DistanceKind(uint8_t reconn) {
  if (reconn & RECONN_STD) return 0;
  if (reconn & RECONN_HORZ) return 1;
  if (reconn & RECONN_VERT) return 2;
  if (reconn & RECONN_MIN) return 3;
  if (reconn & RECONN_MAX) return 4;
  return 0;
}

int64_t KindDistance(int kind, int64_t dx, int64_t dy) {
  const int64_t a = std::llabs(dx), b = std::llabs(dy);
  switch (kind) {
  case 1:
    return a / 8 + b;
  case 2:
    return a + b / 8;
  case 3:
    return b >= a ? a / 8 + b : a + b / 8;
  case 4:
    return (a + b) / 4;
  default:
    return a + b;
  }
}

int64_t NodeDistance(int kind, const ChainNode *x, const ChainNode *y) {
  int64_t d = KindDistance(kind, int64_t(x->sx) - y->sx, int64_t(x->sy) - y->sy);
  if (!(x->layerMask & y->layerMask)) ++d;
  return d;
}

void NetChains(int16_t net) {
  const Net &rec = NetRef(net);
  TreeRun run{DistanceKind(rec.Reconn), NetPieceWidth(rec)};
  ReconnTrace("Before fixChains");
  fixChains(run);
  ReconnTrace("after fixChains");
  ReconnState &s = Reconn();
  Candidates cands;
  bool candidateMode = s.pinChains > 10;
  if (candidateMode && s.finished) candidateMode = buildCandidates(run, cands, pinsCoincide());
  if (!s.finished) return;
  ChainNode *start = s.finished;
  UnlinkFinished(nullptr, start);
  s.finalList = start;
  ReconnTrace("Before mergeChains");
  FinishedLinks links;
  if (candidateMode) {
    while (mergeCandidate(run, cands, links)) {
    }
  } else {
    mergePlain(run, links);
  }
}

} // namespace kv
