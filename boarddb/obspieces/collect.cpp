// Joining loose obstacle pieces into polylines. Pieces are grouped by what
// an obstacle shares (type, layer, width); inside a group an index from end
// point to the pieces that touch it lets a chain grow from both ends in
// time linear in the number of pieces.
#include "boarddb/obspieces/collect.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/stores/obs.h"

namespace kv {
namespace {

struct Piece {
  int32_t x1, y1, x2, y2;
  int32_t width;
  uint8_t type, layer;
};

// A point of one group: pieces join only within their group.
struct EndKey {
  int32_t x, y, width;
  uint8_t type, layer;
  bool operator==(const EndKey &) const = default;
};

struct EndKeyHash {
  size_t operator()(const EndKey &k) const {
    uint64_t h = uint64_t(uint32_t(k.x)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(k.y)) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= uint64_t(uint32_t(k.width)) * 0xC2B2AE3D27D4EB4Full + (uint64_t(k.type) << 8 | k.layer);
    return size_t(h ^ (h >> 29));
  }
};

// The largest obstacle type a board holds.
constexpr int32_t kLastObsType = 19;

std::vector<Piece> g_pieces;

EndKey keyAt(const Piece &p, int32_t x, int32_t y) {
  return EndKey{x, y, p.width, p.type, p.layer};
}

// A chain stops one short of the corner limit: ObsPut may still close an
// area shape with a copy of its first corner.
constexpr size_t kChainMax = OBS_MAX_CORNERS - 1;

// One polyline in the making: its corners, grown at both ends.
using Chain = std::deque<std::pair<int32_t, int32_t>>;

using EndIndex = std::unordered_map<EndKey, std::vector<int>, EndKeyHash>;

// Grows chain at one end (its back, or its front) through unused pieces
// that touch that end, until none does or the chain is full.
void grow(Chain &chain, bool atBack, const Piece &seed, const std::vector<Piece> &pieces,
          EndIndex &ends, std::vector<bool> &used) {
  while (chain.size() < kChainMax) {
    auto [x, y] = atBack ? chain.back() : chain.front();
    auto it = ends.find(keyAt(seed, x, y));
    if (it == ends.end()) return;
    auto &list = it->second;
    while (!list.empty() && used[list.back()])
      list.pop_back();
    if (list.empty()) return;
    int i = list.back();
    used[i] = true;
    const Piece &p = pieces[i];
    std::pair<int32_t, int32_t> far =
        p.x1 == x && p.y1 == y ? std::pair{p.x2, p.y2} : std::pair{p.x1, p.y1};
    if (atBack)
      chain.push_back(far);
    else
      chain.push_front(far);
  }
}

void storeChain(const Chain &chain, const Piece &seed, Obs &rec) {
  int16_t obs = ObsCreate();
  DbDefault(KIND_OBS, &rec, obs);
  rec.type = seed.type;
  rec.layer = seed.layer;
  rec.width = seed.width;
  rec.corners = int16_t(chain.size());
  for (size_t k = 0; k < chain.size(); ++k) {
    rec.corner[k] = ObsCorner{};
    rec.corner[k].x = chain[k].first;
    rec.corner[k].y = chain[k].second;
  }
  ObsPut(obs, &rec);
}

// Makes one obstacle per chain of the collected pieces and empties the list.
int16_t makeObstacles() {
  std::vector<Piece> pieces;
  pieces.swap(g_pieces);
  if (pieces.empty()) return 0;
  RequireDb(5245270);
  EndIndex ends;
  ends.reserve(pieces.size() * 2);
  // Pushed in reverse so that a chain takes the earliest piece first.
  for (int i = int(pieces.size()) - 1; i >= 0; --i) {
    const Piece &p = pieces[i];
    ends[keyAt(p, p.x1, p.y1)].push_back(i);
    if (p.x1 != p.x2 || p.y1 != p.y2) ends[keyAt(p, p.x2, p.y2)].push_back(i);
  }
  std::vector<bool> used(pieces.size(), false);
  auto rec = std::make_unique<Obs>();
  int16_t made = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    const Piece &seed = pieces[i];
    Chain chain{{seed.x1, seed.y1}, {seed.x2, seed.y2}};
    grow(chain, true, seed, pieces, ends, used);
    grow(chain, false, seed, pieces, ends, used);
    storeChain(chain, seed, *rec);
    ++made;
  }
  return made;
}

} // namespace

size_t ObsPiecesPending() { return g_pieces.size(); }

void ObsPiecesForget() { g_pieces.clear(); }

} // namespace kv

extern "C" {

void ObsSegAdd(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t type,
               int32_t layer) {
  kv::Database &db = kv::RequireDb(5245271);
  if (type < 0 || type > kv::kLastObsType) return;
  if (layer < 0 || layer > db.hdr.layerCount) return;
  if (width < 0) width = 0;
  kv::g_pieces.push_back(kv::Piece{x1, y1, x2, y2, width, uint8_t(type), uint8_t(layer)});
}

int16_t PlMakePoly() { return kv::makeObstacles(); }

int16_t PlObsSeg(int16_t) { return kv::makeObstacles(); }

} // extern "C"
