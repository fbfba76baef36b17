// The shared model of net reconnection: the chain node made for every pin,
// segment and via of a net, the working lists a rebuild threads nodes
// through, the joining rule and the node makers.
//
// What the outputs depend on, fixed here once:
// - Lists are singly linked and last-in-first-out: a chain that "goes on"
//   the finished list or the final list is pushed on its front.
// - The piece table and its nodes live until the next reset (NetReconn);
//   nodes are never freed one by one, the arena is cleared whole.
// - Free pieces (list 0) that a net's rebuild does not use stay in list 0 in
//   their order, pins included: a free pin joins a net only when a piece of
//   that net's routing reaches it, never as a lone pin of whichever net is
//   built next. The net's own leftovers that came from list 0 earlier go to
//   its front.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "boarddb/core/records.h"

namespace kv {

constexpr uint8_t NODE_SEGMENT = 0, NODE_PIN = 1, NODE_VIA = 2;
constexpr uint16_t NODE_LOCKED = 1, NODE_LATCHED = 2, NODE_ARC = 4;

// The highest net a board holds (15 pages of 1489 nets, slot 0 unused).
constexpr int NET_TABLE_MAX = 22334;

struct ChainNode {
  ChainNode *link = nullptr; // successor in the list or ring that holds the node
  ChainNode *next = nullptr; // next node of the chain
  int32_t sx = 0, sy = 0;    // start
  int32_t ex = 0, ey = 0;    // end; a pin or via has start = end
  int32_t cx = 0, cy = 0;    // centre of an arc
  uint16_t lockBits = 0;     // NODE_LOCKED, NODE_LATCHED, NODE_ARC
  int16_t degree = 0;        // connections a daisy chain gave a pin
  uint8_t kind = NODE_SEGMENT;
  uint8_t fromFree = 0; // collected from a connection of net 0
  uint8_t arc = 0;
  uint8_t copied = 0;    // a copy made while joining, not a collected piece
  int32_t filedIn = 0;   // net + 1 while the node is filed in the piece table
  uint8_t fromList0 = 0; // taken from list 0 by the rebuild under way
  uint8_t swapped = 0;   // its start and end were exchanged while growing
  // The collected piece a copy was made from (itself when not a copy), so
  // that a piece only copies of which reached a chain counts as used.
  const ChainNode *origin = nullptr;
  uint32_t layerMask = 0;
  // Segment part.
  uint8_t layer = 0; // 0 = unrouted
  uint16_t width = 0;
  // Pin part.
  int16_t comp = 0, pin = 0, thru = 0, pinClass = 0;
  // Via part.
  int16_t via = 0;
};

inline bool samePin(const ChainNode *a, const ChainNode *b) {
  return a->comp == b->comp && a->pin == b->pin;
}

// The state of one rebuild, shared by every call; calls do not nest.
struct ReconnState {
  std::deque<ChainNode> arena; // every node, until the reset
  // The piece table: one list per net 0..size; -1 = no table.
  std::vector<ChainNode *> lists;
  int32_t size = -1;
  uint64_t list0Version = 0; // changes whenever list 0 does
  // Filed pieces by what makes two of them the same, so that filing looks
  // at one key instead of the whole list; entries of nodes no longer filed
  // are stale and skipped.
  std::unordered_multimap<uint64_t, ChainNode *> filed;
  // The tip ring lives in boarddb/reconnect/rebuild.cpp, the loose list in
  // boarddb/reconnect/loose.h.
  ChainNode *finished = nullptr;
  int32_t pinChains = 0;
  ChainNode *finalList = nullptr;
  int16_t net = 0;
  int32_t pinCount = 0;
  int32_t converted = 0;
  // The serial of the board the nodes were made from; 0 while there are none.
  uint64_t board = 0;
};

ReconnState &Reconn();

// A new node from the arena, all fields zero.
ChainNode *NewNode();
// A copy of n with start and end exchanged and no links.
ChainNode *ReversedCopy(const ChainNode *n);
// An unrouted segment from (x1, y1) to (x2, y2).
ChainNode *UnroutedPiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t width);
// Ends the chain at last with a copy of pin node target, joined by an
// unrouted segment of this width unless the two already meet; the copy.
ChainNode *AppendPinCopy(ChainNode *last, const ChainNode *target, uint16_t width);

// Empties the loose, finished and final lists and the counts.
void ClearWorkLists(int16_t net);
// Forgets the piece table and every node.
void ReconnReset();
// Resets when the nodes were made from the board of this serial, which is
// closing.
void ReconnForget(uint64_t board);

// The joining rule for two nodes that meet at one point.
bool NodesJoin(const ChainNode *x, const ChainNode *y);

// Fills a pin node's board position, padstack and layer mask.
void PlacePinNode(ChainNode *n);

// The chain's last node.
ChainNode *ChainLast(ChainNode *head);
// The first pin after the chain's head, or null.
ChainNode *FirstPin(ChainNode *head);
// Copies of head's chain from head up to and including its first pin node
// (head itself when it is a pin), reversed and with start and end
// exchanged; the last copy's next is `then`. Returns the new head.
ChainNode *ReversedPrefix(ChainNode *head, ChainNode *then);

// Pushes a chain on the finished list, counting it when pin-headed.
void PushFinished(ChainNode *head);
// Removes a chain from the finished list (prev: its predecessor or null).
void UnlinkFinished(ChainNode *prev, ChainNode *chain);

// The width new unrouted pieces of the net take.
uint16_t NetPieceWidth(const Net &n);

// The do-nothing trace hook of the rebuild steps.
void ReconnTrace(const char *step);

} // namespace kv
