// The grid of the cells that hold free pieces.
#include "boarddb/reconnect/freezone.h"

#include <algorithm>
#include <unordered_set>

#include "boarddb/core/database.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int32_t CELL = 1024;

struct FreeZone {
  uint64_t board = 0; // the serial of the board the cells were found on
  uint64_t version = ~0ull;
  std::unordered_set<uint64_t> cells;
  int32_t reach = 0;
};

FreeZone g_zone;

int64_t cellOf(int64_t v) { return v >= 0 ? v / CELL : -((-v + CELL - 1) / CELL); }

uint64_t cellKey(int64_t cx, int64_t cy) { return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy); }

// The farthest any pad of the board reaches from its centre.
int32_t padReachAll() {
  const Db &h = CurrentDb()->hdr;
  int32_t r = 0;
  for (int16_t t = 1; t <= h.thruCount; ++t)
    for (int16_t l = 1; l <= h.layerCount; ++l) {
      const PadShape &p = ThruGetLevRef(t, l);
      if (p.shape == PAD_UNDEF) continue;
      for (int32_t e : p.extent)
        r = std::max(r, e < 0 ? -e : e);
    }
  return r;
}

void rebuild() {
  g_zone.cells.clear();
  for (ChainNode *n = ChainLists()[0]; n; n = n->link) {
    if (n->kind == NODE_PIN) PlacePinNode(n);
    g_zone.cells.insert(cellKey(cellOf(n->sx), cellOf(n->sy)));
    g_zone.cells.insert(cellKey(cellOf(n->ex), cellOf(n->ey)));
  }
  g_zone.reach = padReachAll();
  g_zone.board = CurrentDb()->serial;
  g_zone.version = Reconn().list0Version;
}

} // namespace

bool FreePieceNear(const int32_t box[4]) {
  if (!ChainLists() || !ChainLists()[0]) return false;
  if (g_zone.board != CurrentDb()->serial || g_zone.version != Reconn().list0Version) rebuild();
  // Two reaches: a free pin's pad may hold a net's track end, and the net's
  // pad may hold the free track's.
  const int64_t r = 2 * int64_t(g_zone.reach) + 1;
  const int64_t cx1 = cellOf(box[0] - r), cy1 = cellOf(box[1] - r);
  const int64_t cx2 = cellOf(box[2] + r), cy2 = cellOf(box[3] + r);
  if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > int64_t(g_zone.cells.size())) {
    for (uint64_t k : g_zone.cells) {
      const int64_t cx = int32_t(uint32_t(k >> 32)), cy = int32_t(uint32_t(k));
      if (cx >= cx1 && cx <= cx2 && cy >= cy1 && cy <= cy2) return true;
    }
    return false;
  }
  for (int64_t cx = cx1; cx <= cx2; ++cx)
    for (int64_t cy = cy1; cy <= cy2; ++cy)
      if (g_zone.cells.count(cellKey(cx, cy))) return true;
  return false;
}

} // namespace kv
