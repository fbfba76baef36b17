// The loose list and its indexes.
#include "boarddb/reconnect/loose.h"

#include <algorithm>

namespace kv {
namespace {

// Cells of this size group end points for the searches within a pad.
constexpr int32_t CELL = 512;
// A box covering more cells than this is answered by the whole list.
constexpr int64_t MAX_CELLS = 4096;

// The one list the functions here share. A slot number is a piece's position in slots and stays
// valid until LooseClear, so the two indexes can hold plain numbers.
LooseList g_loose;

// Going through uint32_t keeps a negative y from spreading its sign bits over x's half.
uint64_t pointKey(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

// Rounds down instead of toward zero, so cells left of or below the origin are full size: -1 and
// -512 give cell -1, -513 gives -2.
int32_t cellOf(int32_t v) { return int32_t((int64_t(v) - (v < 0 ? CELL - 1 : 0)) / CELL); }

// Slots arrive in rising order, so a repeat can only be the last entry: a piece whose two ends
// share a point or cell is entered once.
void addUnique(std::vector<int32_t> &v, int32_t slot) {
  if (v.empty() || v.back() != slot) v.push_back(slot);
}

// Live slots of v, newest (first in list order) first, without repeats.
std::vector<int32_t> inListOrder(std::vector<int32_t> v) {
  // The highest slot was pushed last, so falling order is list order; sorting also brings repeats
  // together, as unique needs.
  std::sort(v.begin(), v.end(), std::greater<int32_t>());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  std::erase_if(v, [](int32_t s) { return g_loose.slots[size_t(s)] == nullptr; });
  return v;
}

} // namespace

LooseList &Loose() { return g_loose; }

void LooseClear() {
  g_loose.slots.clear();
  g_loose.count = 0;
  g_loose.byPoint.clear();
  g_loose.byCell.clear();
}

void LoosePush(ChainNode *n) {
  const int32_t slot = int32_t(g_loose.slots.size());
  g_loose.slots.push_back(n);
  ++g_loose.count;
  addUnique(g_loose.byPoint[pointKey(n->sx, n->sy)], slot);
  addUnique(g_loose.byPoint[pointKey(n->ex, n->ey)], slot);
  addUnique(g_loose.byCell[pointKey(cellOf(n->sx), cellOf(n->sy))], slot);
  addUnique(g_loose.byCell[pointKey(cellOf(n->ex), cellOf(n->ey))], slot);
}

// The indexes keep the number; inListOrder drops it once the slot is null. Removing a slot twice
// lowers count only once.
void LooseRemove(int32_t slot) {
  if (g_loose.slots[size_t(slot)]) --g_loose.count;
  g_loose.slots[size_t(slot)] = nullptr;
}

std::vector<int32_t> LooseAt(int32_t x, int32_t y) {
  auto it = g_loose.byPoint.find(pointKey(x, y));
  if (it == g_loose.byPoint.end()) return {};
  return inListOrder(it->second);
}

// Expects x1 <= x2 and y1 <= y2. A piece that crosses the box with no end in its cells is not
// found.
std::vector<int32_t> LooseNear(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t cx1 = cellOf(x1), cx2 = cellOf(x2), cy1 = cellOf(y1), cy2 = cellOf(y2);
  std::vector<int32_t> out;
  if ((int64_t(cx2) - cx1 + 1) * (int64_t(cy2) - cy1 + 1) > MAX_CELLS) {
    for (int32_t s = 0; s < int32_t(g_loose.slots.size()); ++s)
      out.push_back(s);
    return inListOrder(std::move(out));
  }
  for (int32_t cx = cx1; cx <= cx2; ++cx)
    for (int32_t cy = cy1; cy <= cy2; ++cy) {
      auto it = g_loose.byCell.find(pointKey(cx, cy));
      if (it != g_loose.byCell.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
  // A piece with its ends in two of the cells is in out twice here; inListOrder leaves it once.
  return inListOrder(std::move(out));
}

std::vector<ChainNode *> LooseInOrder() {
  std::vector<ChainNode *> out;
  for (auto it = g_loose.slots.rbegin(); it != g_loose.slots.rend(); ++it)
    if (*it) out.push_back(*it);
  return out;
}

} // namespace kv
