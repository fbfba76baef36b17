// What the board holds that the file's records no longer carry, appended as
// Tango records after the last one: the routed segments and vias of every
// net, the unrouted stretches of every connection on CONNS, and the board's
// outline obstacles as lines.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/tango/tback.h"

namespace tangoback {
namespace {

constexpr uint8_t kOutline = 0;

int16_t planeNet1 = 0, planeNet2 = 0;

int layerOf(const ConnCorner &k) { return int(k.info >> CORNER_LAYER_SHIFT); }
int widthOf(const ConnCorner &k) { return int(k.info & CORNER_WIDTH_MASK); }
int16_t viaOf(const ConnCorner &k) {
  return int16_t((k.info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT);
}

int32_t tangoNet(int16_t net) {
  const auto &t = B().tangoOfNet;
  return net > 0 && size_t(net) < t.size() ? t[net] : 0;
}

void writeLine(int width, int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t net) {
  Write("%s %d %d %d %d %d %d %d %d %d\n", LineKeyword(), width, layer, int(x1), int(y1), int(x2),
        int(y2), int(net), 0, 0);
}

// A plane via's type word goes by its padstack's name; any other via is a
// plain one, so that every VIA record has its type field.
const char *viaWord(int16_t thru) {
  Thru t;
  ThruGet(thru, &t);
  const std::string name = t.name ? NameStr(t.name) : "";
  for (const char *w : {"PD", "PT", "GD", "GT"})
    if (name.compare(0, 2, w) == 0) return w;
  return "NP";
}

void writeVia(int16_t thru, int32_t x, int32_t y, int32_t net) {
  Thru t;
  ThruGet(thru, &t);
  const char *shape = t.pad[1].shape == PAD_ROUND ? "CR" : "SQ";
  const int32_t size = TangoSize(2 * int64_t(t.pad[1].extent[0]));
  int32_t drill = ViaDrill(thru);
  if (drill == 0) drill = 20;
  Write("VIA %s %d %d %s %d %d %d 0 0\n", shape, int(size), int(drill), viaWord(thru),
        int(TangoX(x)), int(TangoY(y)), int(net));
}

// The routed segments and vias of one piece. Segments without a layer are
// unrouted stretches, written by writeconn; the routed ones around them
// are kept.
void writePiece(const Conn &piece, int16_t net) {
  for (int16_t j = 0; j + 1 < piece.corners; ++j) {
    const ConnCorner &a = piece.corner[j], &e = piece.corner[j + 1];
    if (layerOf(a) == 0) continue;
    const int t = TangoLayerOfMask(LayerBit(layerOf(a)));
    if (DebugMode) {
      OutFormat("\nwriteTrace: layer=%d", t);
      OutFormat("writeTrace: x1=%d, x2=%d", int(a.x), int(e.x));
      OutFormat("writeTrace: y1=%d, y2=%d", int(a.y), int(e.y));
    }
    if (t < 0) continue;
    writeLine(widthOf(a), t, TangoX(a.x), TangoY(a.y), TangoX(e.x), TangoY(e.y), tangoNet(net));
  }
  for (int16_t j = 0; j < piece.corners; ++j) {
    const ConnCorner &k = piece.corner[j];
    const int16_t via = viaOf(k);
    if (via != 0 && !IsPlanePadAt(k.x, k.y)) writeVia(via, k.x, k.y, tangoNet(net));
  }
}

bool sameShape(const Obs &a, const Obs &b) {
  if (a.type != b.type || a.corners != b.corners) return false;
  for (int16_t k = 0; k < a.corners; ++k)
    if (a.corner[k].x != b.corner[k].x || a.corner[k].y != b.corner[k].y) return false;
  return true;
}

uint64_t shapeHash(const Obs &o) {
  uint64_t h = 1469598103934665603ull ^ o.type ^ (uint64_t(uint16_t(o.corners)) << 8);
  for (int16_t k = 0; k < o.corners; ++k) {
    h = (h ^ uint32_t(o.corner[k].x)) * 1099511628211ull;
    h = (h ^ uint32_t(o.corner[k].y)) * 1099511628211ull;
  }
  return h;
}

bool isArcObstacle(const Obs &o) {
  if (o.flags & 0x2) return true;
  for (int16_t k = 0; k < o.corners; ++k)
    if (o.corner[k].direction != 0) return true;
  return false;
}

} // namespace

void CollectBoardPieces() {
  const Db &h = B().hdr;
  auto c = std::make_unique<Conn>();
  for (int16_t i = 1; i <= h.connCount; ++i) {
    ConnGet(i, c.get());
    c->compA = c->compB = 0;
    SegAdd(c.get());
  }
}

bool IsPlanePadAt(int32_t x, int32_t y) {
  const int32_t tx = TangoX(x), ty = TangoY(y);
  return B().planePadSet.count((uint64_t(uint32_t(tx)) << 32) | uint32_t(ty)) > 0;
}

int32_t ViaDrill(int16_t thru) {
  Thru t;
  ThruGet(thru, &t);
  const Db &h = B().hdr;
  for (int16_t l = 1; l <= h.layerCount && l < LEV_SLOTS; ++l) {
    Lev lev;
    LevGet(l, &lev);
    if (lev.flags & 0x10) return TangoSize(2 * int64_t(t.pad[l].extent[0]));
  }
  return 0;
}

void writeconn() {
  const Db &h = B().hdr;
  auto c = std::make_unique<Conn>();
  for (int16_t i = 1; i <= h.connCount; ++i) {
    ConnGet(i, c.get());
    if (c->net != 0 && (c->net == planeNet1 || c->net == planeNet2)) continue;
    const int16_t n = c->corners;
    int16_t j = 0;
    while (j < n - 1 && layerOf(c->corner[j]) != 0)
      ++j;
    while (j < n - 1) {
      int16_t k = j + 1;
      while (k < n - 1 && layerOf(c->corner[k]) == 0)
        ++k;
      const ConnCorner &a = c->corner[j], &e = c->corner[k];
      writeLine(widthOf(a), kConnsLayer, TangoX(a.x), TangoY(a.y), TangoX(e.x), TangoY(e.y),
                tangoNet(c->net));
      j = k + 1;
      while (j < n - 1 && layerOf(c->corner[j]) != 0)
        ++j;
    }
  }
}

void writeTrace() {
  Back &b = B();
  planeNet1 = b.planeName1.empty() ? 0 : NetFind(b.planeName1.c_str());
  planeNet2 = b.planeName2.empty() ? 0 : NetFind(b.planeName2.c_str());
  planeNet1 = planeNet1 > 0 ? planeNet1 : 0;
  planeNet2 = planeNet2 > 0 ? planeNet2 : 0;
  writeconn();
  auto piece = std::make_unique<Conn>();
  // Net 0 holds the copper of no net: it is written too, without a net.
  for (int16_t n = 0; n <= b.hdr.netCount; ++n) {
    if (n > 0) {
      Net net;
      NetGet(n, &net);
      frame::StatusPrintf(4, LangCache(40224), net.name ? NameStr(net.name) : "");
    }
    while (SegGet(n, piece.get()))
      writePiece(*piece, n);
  }
}

void writeOutlineobs() {
  const Db &h = B().hdr;
  std::vector<int32_t> group(size_t(std::max<int16_t>(h.obsCount, 0)) + 1, 0);
  auto o = std::make_unique<Obs>();
  auto p = std::make_unique<Obs>();
  std::unordered_map<uint64_t, std::vector<int16_t>> firstOfShape;
  // Each outline joins the first earlier one of its shape: one Tango line
  // stands for a shape drawn on all the board layers its Tango layer maps.
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, o.get());
    // Arcs are copied from their ARC records: their corners are no lines.
    if (o->type != kOutline || isArcObstacle(*o)) {
      group[i] = -2;
      continue;
    }
    auto &same = firstOfShape[shapeHash(*o)];
    int16_t head = 0;
    for (int16_t f : same) {
      ObsGet(f, p.get());
      if (sameShape(*o, *p)) {
        head = f;
        break;
      }
    }
    if (DebugMode) OutFormat("obsId %d flags %ld", int(i), long(o->flags));
    if (head) {
      group[head] |= int32_t(LayerBit(o->layer));
      group[i] = -head;
    } else {
      group[i] = int32_t(LayerBit(o->layer));
      same.push_back(i);
    }
  }
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    if (group[i] <= 0) continue;
    const int t = TangoLayerOfMask(uint32_t(group[i]));
    if (DebugMode) OutFormat("WriteOutLine: obsId %d layer %d", int(i), t);
    if (t < 0 || t == kBoardLayer) continue;
    ObsGet(i, o.get());
    for (int16_t k = 0; k + 1 < o->corners; ++k)
      writeLine(TangoSize(o->width), t, TangoX(o->corner[k].x), TangoY(o->corner[k].y),
                TangoX(o->corner[k + 1].x), TangoY(o->corner[k + 1].y), 0);
  }
}

} // namespace tangoback
