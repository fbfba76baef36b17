// The shared model of net reconnection: the working state, node makers,
// the joining rule and the list helpers every step uses.
#include "boarddb/reconnect/chain.h"

#include <algorithm>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/reconnect/loose.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// Layers a pin's layer mask never names: plane, documentation, drill, unused.
constexpr uint16_t MASKLESS_LAYERS = 0x36;

ReconnState g_state;

// The padstack of a pin or via node; 0 for a segment.
int16_t padstackOf(const ChainNode *n) {
  if (n->kind == NODE_PIN) return n->thru;
  if (n->kind == NODE_VIA) return n->via;
  return 0;
}

bool padOn(const ChainNode *padded, int layer) {
  // Layer 0 marks an unrouted segment, which has no pads to meet, so an unrouted piece never joins
  // a pin or via here.
  return layer != 0 && ThruIsDefined(padstackOf(padded), int16_t(layer)) != 0;
}

} // namespace

ReconnState &Reconn() { return g_state; }

ChainNode *NewNode() {
  // The first node after a reset records which board the nodes belong to; ReconnForget compares
  // against that serial. With no board open it stays 0.
  if (g_state.arena.empty()) {
    const Database *db = CurrentDb();
    g_state.board = db ? db->serial : 0;
  }
  // A deque keeps its elements in place when it grows at the end, so the raw link and next
  // pointers between nodes stay valid.
  g_state.arena.emplace_back();
  return &g_state.arena.back();
}

ChainNode *ReversedCopy(const ChainNode *n) {
  ChainNode *c = NewNode();
  *c = *n;
  c->link = c->next = nullptr;
  // A copy of a copy still names the collected piece, so origin is always one step away from it.
  c->origin = n->origin ? n->origin : n;
  std::swap(c->sx, c->ex);
  std::swap(c->sy, c->ey);
  c->copied = 1;
  return c;
}

ChainNode *UnroutedPiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t width) {
  ChainNode *n = NewNode();
  n->sx = x1, n->sy = y1, n->ex = x2, n->ey = y2;
  n->width = width;
  n->copied = 1;
  return n;
}

ChainNode *AppendPinCopy(ChainNode *last, const ChainNode *target, uint16_t width) {
  ChainNode *copy = NewNode();
  *copy = *target;
  copy->link = copy->next = nullptr;
  copy->copied = 1;
  // The test is exact equality of coordinates; when the pin sits on the chain's end, no
  // zero-length piece is made.
  if (target->sx == last->ex && target->sy == last->ey) {
    last->next = copy;
  } else {
    ChainNode *piece = UnroutedPiece(last->ex, last->ey, target->sx, target->sy, width);
    piece->next = copy;
    last->next = piece;
  }
  return copy;
}

void ClearWorkLists(int16_t net) {
  ReconnState &s = g_state;
  LooseClear();
  s.finished = nullptr;
  s.pinChains = 0;
  s.finalList = nullptr;
  s.net = net;
  s.pinCount = 0;
  s.converted = 0;
}

void ReconnReset() {
  ReconnState &s = g_state;
  s.lists.clear();
  s.size = -1;
  s.filed.clear();
  // The work lists point into the arena, so they are emptied before it. The current net number is
  // passed back in and survives the reset.
  ClearWorkLists(s.net);
  s.arena.clear();
  s.board = 0;
  ++s.list0Version; // list 0 is gone with the table
}

void ReconnForget(uint64_t board) {
  if (board != 0 && g_state.board == board) ReconnReset();
}

bool NodesJoin(const ChainNode *x, const ChainNode *y) {
  // Two unrouted segments also join, as both have layer 0. Two pads, pin or via, fall through to
  // false.
  if (x->kind == NODE_SEGMENT && y->kind == NODE_SEGMENT) return x->layer == y->layer;
  if (x->kind != NODE_SEGMENT && y->kind == NODE_SEGMENT) return padOn(x, y->layer);
  if (x->kind == NODE_SEGMENT && y->kind != NODE_SEGMENT) return padOn(y, x->layer);
  return false;
}

void PlacePinNode(ChainNode *n) {
  Comp comp;
  AltGet(KIND_COMP, n->comp, &comp);
  SymPad pad;
  SymGetPad(&comp, n->pin, &pad);
  n->sx = n->ex = pad.x;
  n->sy = n->ey = pad.y;
  n->thru = pad.thru;
  const Database &db = *CurrentDb();
  // The mask has 32 bits and layer l takes bit l - 1, so higher layers are not recorded. Pads on
  // layers 1 and 4 give 1 + 8 = 9.
  const int top = std::min<int>(db.hdr.layerCount, 32);
  uint32_t mask = 0;
  for (int l = 1; l <= top; ++l) {
    if (LevRef(int16_t(l)).flags & MASKLESS_LAYERS) continue;
    PadShape p;
    ThruGetLev(pad.thru, int16_t(l), &p);
    if (p.shape != PAD_UNDEF) mask |= 1u << (l - 1);
  }
  n->layerMask = mask;
}

ChainNode *ChainLast(ChainNode *head) {
  while (head->next)
    head = head->next;
  return head;
}

ChainNode *FirstPin(ChainNode *head) {
  for (ChainNode *n = head->next; n; n = n->next)
    if (n->kind == NODE_PIN) return n;
  return nullptr;
}

// Each copy is put in front of the previous one, which reverses the order. A via, a segment and a
// pin become pin, segment, via, then `then`. A chain without a pin is copied whole.
ChainNode *ReversedPrefix(ChainNode *head, ChainNode *then) {
  ChainNode *front = then;
  for (ChainNode *n = head; n; n = n->next) {
    ChainNode *c = ReversedCopy(n);
    c->next = front;
    front = c;
    if (n->kind == NODE_PIN) break;
  }
  return front;
}

void PushFinished(ChainNode *head) {
  head->link = g_state.finished;
  g_state.finished = head;
  if (head->kind == NODE_PIN) ++g_state.pinChains;
}

// The list is singly linked, so prev must be the direct predecessor. The head's kind must be the
// same as when it was pushed, or pinChains drifts.
void UnlinkFinished(ChainNode *prev, ChainNode *chain) {
  if (prev)
    prev->link = chain->link;
  else
    g_state.finished = chain->link;
  chain->link = nullptr;
  if (chain->kind == NODE_PIN) --g_state.pinChains;
}

// Zero means unset: with W 0, minWidth 8 and maxWidth 20 the result is 8.
uint16_t NetPieceWidth(const Net &n) { return n.W ? n.W : n.minWidth ? n.minWidth : n.maxWidth; }

void ReconnTrace(const char *) {}

} // namespace kv
