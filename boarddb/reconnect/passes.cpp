// The whole-board reconnection passes and the plane-net test.
#include "boarddb/reconnect/passes.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/corners.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"

namespace kv {
namespace {

constexpr int BIG_PLANE_ROUTED = 50;
constexpr uint8_t ATTR_KIND_LEVNET = 12;

void clearReconNeeded(int16_t net) {
  Net rec;
  NetGet(net, &rec);
  rec.flags &= uint16_t(~NET_FLAG_RECON_NEEDED);
  NetPut(net, &rec);
}

// One corner on a layer other than 0 is enough; a connection with all its corners on layer 0
// counts as unrouted.
bool routed(const ConnSlot &s) {
  for (const ConnCorner &k : ConnCornersOf(s))
    if (CornerLayer(k.info) != 0) return true;
  return false;
}

// Nets a rebuild from collected pieces would write: enabled, of a kind
// other than None, and with at least two pins among their connections'
// ends. The others keep their connections untouched.
std::vector<bool> rebuildableNets(const Database &db) {
  // Entry 0 stays false, so NetRebuildAll leaves the connections of net 0 in place.
  std::vector<bool> ok(size_t(db.hdr.netCount) + 1, false);
  for (int16_t n = 1; n <= db.hdr.netCount; ++n) {
    const Net &rec = NetRef(n);
    if ((rec.flags & NET_FLAG_DISABLED) || rec.Reconn == RECONN_NONE) continue;
    ok[size_t(n)] = NetHasTwoPins(n);
  }
  return ok;
}

} // namespace

bool NetHasTwoPins(int16_t net) {
  // Holds component and pin packed in one key, so a pin shared by several connections counts once.
  // The walk stops at the second different pin.
  std::unordered_set<uint32_t> pins;
  for (int16_t c = ConnNetFirst(net); c && pins.size() < 2; c = ConnNetNext(c)) {
    const ConnHead &h = ConnRef(c)->head;
    if (h.compA) pins.insert(uint32_t(uint16_t(h.compA)) << 16 | uint16_t(h.pinA));
    if (h.compB) pins.insert(uint32_t(uint16_t(h.compB)) << 16 | uint16_t(h.pinB));
  }
  return pins.size() >= 2;
}

void NetReconnAll() {
  Database &db = RequireDb(5233261);
  for (int16_t n = db.hdr.netCount; n >= 1; --n) {
    // Comes before the test of the kind, so a net of kind None loses its flag too.
    clearReconNeeded(n);
    if (NetRef(n).Reconn != RECONN_NONE) NetReconn(n);
  }
}

void NetRebuildAll() {
  Database &db = RequireDb(5233264);
  // Must be settled before the deletion below, because NetHasTwoPins reads the stored connections.
  const std::vector<bool> ok = rebuildableNets(db);
  auto c = std::make_unique<Conn>();
  std::vector<int16_t> gone;
  for (int16_t i = 1; i <= db.hdr.connCount; ++i) {
    const ConnSlot *s = ConnRef(i);
    if (!s || !ok[size_t(s->head.net)]) continue;
    ConnCopyOut(*s, *c);
    SegAdd(c.get());
    // Only noted here; deleting inside the loop could disturb the connection numbers it counts
    // through.
    gone.push_back(i);
  }
  ConnDeleteDescending(gone);
  // The free pieces are joined first, so that the nets rebuilt below can include those that touch
  // them.
  SegReconn(0);
  for (int16_t n = db.hdr.netCount; n >= 1; --n) {
    clearReconNeeded(n);
    if (ok[size_t(n)]) SegReconn(n);
  }
}

int16_t NetIsBigPlaneNet(int16_t net) {
  Net rec;
  AltGet(KIND_NET, net, &rec);
  if (!(rec.flags & NET_FLAG_LEVNET)) return 0;
  const Database &db = *CurrentDb();
  bool onPlane = false;
  AttrSearch(ATTR_KIND_LEVNET, uint8_t(KIND_NET), net, 0);
  Attr a;
  // The range test on sub stands first because LevRef may only be asked for a layer the board has.
  while (!onPlane && AttrNext(&a))
    onPlane = a.sub >= 1 && a.sub <= db.hdr.layerCount && (LevRef(a.sub).flags & LEV_FLAG_PLANE);
  if (!onPlane) return 0;
  int count = 0;
  // Counting ends at the fiftieth routed connection, so a large net is not walked to its end; 49
  // still gives 0.
  for (int16_t c = ConnNetFirst(net); c && count < BIG_PLANE_ROUTED; c = ConnNetNext(c))
    if (routed(*ConnRef(c))) ++count;
  return count >= BIG_PLANE_ROUTED;
}

} // namespace kv
