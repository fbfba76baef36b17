// The jumper repair: on a layer flagged Jumper, a routed piece is a valid
// jumper only when it is straight, ends at a via or an unrouted piece on
// both sides, and (when the layer has Jumper attributes) has one of their
// lengths. Every other piece on the layer becomes unrouted.
#include <cstdlib>
#include <memory>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/lev.h"

namespace kv {
namespace {

// The lengths that the layer's Jumper attributes allow; empty: any length.
std::vector<int32_t> jumperLengths(int16_t lev) {
  std::vector<int32_t> lengths;
  AttrSearch(ATTR_JUMPER, uint8_t(KIND_LEV), lev, 0);
  Attr a;
  while (AttrNext(&a))
    if (a.owner == lev) lengths.push_back(a.value);
  return lengths;
}

bool validJumper(const Conn &c, int k, const std::vector<int32_t> &lengths) {
  const ConnCorner &a = c.corner[k], &b = c.corner[k + 1];
  const bool lastEnd = k + 1 == c.corners - 1;
  const bool startOk = CornerVia(a.info) != 0 || (k > 0 && CornerLayer(c.corner[k - 1].info) == 0);
  const bool endOk = CornerVia(b.info) != 0 || (!lastEnd && CornerLayer(b.info) == 0);
  if (!startOk || !endOk || (a.x != b.x && a.y != b.y)) return false;
  if (lengths.empty()) return true;
  const int64_t length =
      a.x == b.x ? std::llabs(int64_t(b.y) - a.y) : std::llabs(int64_t(b.x) - a.x);
  for (int32_t l : lengths)
    if (l == length) return true;
  return false;
}

int jumperConn(Conn &c, int16_t lev, const std::vector<int32_t> &lengths) {
  if (c.corners == 2 && CornerLayer(c.corner[0].info) == lev && c.compA != 0 &&
      c.compA == c.compB && ((c.pinA == 1 && c.pinB == 2) || (c.pinA == 2 && c.pinB == 1)))
    return 1;
  if (c.corners < 2) return 0;
  int result = 0;
  for (int k = 0; k < c.corners - 1; ++k) {
    if (CornerLayer(c.corner[k].info) != lev || validJumper(c, k, lengths)) continue;
    c.corner[k].info = WithVia(WithLayer(c.corner[k].info, 0), 0);
    c.corner[k + 1].info = WithVia(c.corner[k + 1].info, 0);
    result = 1;
    // Unrouted pieces in a row become one.
    if (k > 0 && CornerLayer(c.corner[k - 1].info) == 0) {
      ConnDeleteCorners(&c, int16_t(k), 1);
      --k;
    }
    if (k < c.corners - 2 && CornerLayer(c.corner[k + 1].info) == 0)
      ConnDeleteCorners(&c, int16_t(k + 1), 1);
  }
  return result;
}

} // namespace

int LevJumperConn(Conn *conn, int16_t lev) { return jumperConn(*conn, lev, jumperLengths(lev)); }

void LevJumperRepair() {
  Database &db = RequireDb(21382);
  if (kv::DebugLines()) OutStr("LevJumperRepair: starting");
  auto c = std::make_unique<Conn>();
  for (int lev = 1; lev <= db.hdr.layerCount; ++lev) {
    if (!(db.lev.lev[lev].flags & LEV_FLAG_JUMPER)) continue;
    const std::vector<int32_t> lengths = jumperLengths(lev);
    int repaired = 0;
    // Downwards: a Put may delete a connection and move the last one into
    // its place, which has been seen already.
    for (int16_t i = db.hdr.connCount; i >= 1; --i) {
      if (!ConnRef(i)) continue;
      ConnGet(i, c.get());
      if (!jumperConn(*c, lev, lengths)) continue;
      ConnPut(i, c.get());
      ++repaired;
    }
    if (kv::DebugLines()) OutFormat("LevJumperRepair: modified %d connections", repaired);
    if (repaired > 0) {
      char line[256];
      MsgFormat<21360>(line, sizeof line, repaired, NameStr(db.lev.lev[lev].name));
      LogStr(line);
    }
  }
}

} // namespace kv
