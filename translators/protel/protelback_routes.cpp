// The board's routing written in place of the file's free copper: routed
// segments as free tracks, vias as free vias (plane vias as free pads), and
// the ends of an unrouted gap inside a partly routed connection as
// zero-size junction pads that the net definitions refer to. Version 6
// files get them net by net where ENDPCB or DEFAULTS stands; version 4
// files get them for every connection at the end.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "boarddb/core/name.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/protel/protelback_state.h"

namespace protelback {
namespace {

// Written by viaGeometry when a through via shows a larger pad, and read by each free pad and via
// record from sub-version 2.7 on. A value stays in force for later records until another via
// changes it, so the order of calls matters.
int32_t g_maskExpansion = 2000, g_planeClearance = 10000;

// A corner's info word packs the layer in its top bits, then the via's padstack and the width,
// plus flag bits. Layer 0 marks the segment that starts at this corner as unrouted.
int layerOf(uint32_t info) { return int(info >> CORNER_LAYER_SHIFT); }
int viaOf(uint32_t info) { return int((info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT); }
int32_t widthOf(uint32_t info) { return int32_t(info & CORNER_WIDTH_MASK); }

bool anyRouted(const Conn &c) {
  // The last corner starts no segment, so its layer is not looked at.
  for (int k = 0; k + 1 < c.corners; ++k)
    if (layerOf(c.corner[k].info) != 0) return true;
  return false;
}

int protelLayer(int boardLayer) {
  return boardLayer > 0 ? ProtelLayerOfMask(1u << (boardLayer - 1)) : -1;
}

// Both halves go through uint32_t first: a negative y would otherwise sign-extend over the x half.
// The point (1, -1) gives 0x00000001FFFFFFFF.
uint64_t pointKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

// first and last are the lowest and highest board layers with a defined pad; last is 0 when fewer
// than two layers have one.
struct ViaEntry {
  int16_t conn, corner;
  int32_t size;
  int16_t first, last;
  bool dropped;
};

// The extent is doubled before the division so that less is lost to truncation: extent 15 at scale
// 2 gives 15, where halving first would give 14.
int32_t padSize(const PadShape &p) { return 2 * p.extent[0] / R().scale; }

struct ViaGeo {
  int shape = 0, pair = 0;
  int32_t size = 0;
};

// Shape and size come from the lowest layer with a round, oblong, square or rectangular pad.
// Besides its result this updates the mask expansion and plane clearance, so callers run it before
// printing those two.
ViaGeo viaGeometry(int16_t thru) {
  Run &g = R();
  Thru t;
  ThruGet(thru, &t);
  ViaGeo v;
  const int L = std::min<int>(g.header.layerCount, LEV_SLOTS - 1);
  for (int l = 1; l <= L; ++l) {
    const uint8_t s = t.pad[l].shape;
    if (s == PAD_ROUND || s == PAD_OBLONG || s == PAD_SQUARE || s == PAD_RECT) {
      v.shape = s == PAD_ROUND || s == PAD_OBLONG ? 1 : 2;
      v.size = padSize(t.pad[l]);
      break;
    }
  }
  // The via counts as through only if no etch or unused layer lacks a pad; padMask meanwhile
  // collects the layers that have one, bit 0 for layer 1.
  bool through = true;
  uint32_t padMask = 0;
  for (int l = 1; l <= L; ++l) {
    Lev lev;
    LevGet(int16_t(l), &lev);
    if (t.pad[l].shape != PAD_UNDEF) padMask |= 1u << (l - 1);
    if ((lev.flags & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED)) && t.pad[l].shape == PAD_UNDEF)
      through = false;
  }
  if (through) {
    // Only the first board layer in the named layer's mask is measured. With a via of 50 and a pad
    // of 58 there the value becomes 8; a pad that is no larger leaves the earlier value standing.
    auto grow = [&](const char *name, int32_t &value) {
      const int n = LayerIndexOf(name);
      const uint32_t mask = n > 0 ? g.layerMask[n] : 0;
      for (int l = 1; l <= L; ++l)
        if (mask & (1u << (l - 1))) {
          const int32_t s = padSize(t.pad[l]);
          if (s > v.size) value = s - v.size;
          break;
        }
    };
    grow("TSOLDER", g_maskExpansion);
    grow("PLANE 1", g_planeClearance);
  } else {
    // A blind via names the first layer pair its pads cover.
    for (int p = 1; p <= 8; ++p)
      if (g.pairMask[p] && (g.pairMask[p] & padMask) == g.pairMask[p]) {
        // The pair's whole mask must lie within the pads: pads on layers 1 to 3 satisfy a pair of
        // layers 1 and 2, pads on 2 and 3 do not. With no match the pair stays 0.
        v.pair = p;
        break;
      }
  }
  return v;
}

// Reads the first run of digits in the padstack's name, so P-PLANE10 gives 10. Call it only after
// IsPlanePadstack has accepted the padstack, since the name is not tested for null here.
int planeNumber(int16_t thru) {
  Thru t;
  ThruGet(thru, &t);
  const char *name = NameStr(t.name);
  const char *p = name;
  while (*p && !(*p >= '0' && *p <= '9'))
    ++p;
  return std::atoi(p);
}

// The default holds unless the padstack has a user attribute; with several, the last one read
// wins. The attribute's value is used as stored, without dividing by the scale.
int32_t holeOf(int16_t thru) {
  int32_t hole = R().version >= 6 && Sub(2000) ? 28000 : 28;
  AttrSearch(ATTR_USER, KIND_THRU, thru, 0);
  Attr a;
  while (AttrNext(&a))
    if (a.kind == ATTR_USER && a.ownerKind == KIND_THRU && a.owner == thru) hole = a.value;
  return hole;
}

// A corner removed: the corners after it move down, each keeping the flag
// bits of the place it moves to.
void removeCorner(Conn &c, int k) {
  for (int i = k; i + 1 < c.corners; ++i) {
    // Layer, via and width travel with the corner that moves down, while the locked, latched and
    // arc bits stay with the index.
    const uint32_t keep = c.corner[i].info & (CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC);
    c.corner[i].x = c.corner[i + 1].x;
    c.corner[i].y = c.corner[i + 1].y;
    c.corner[i].info =
        (c.corner[i + 1].info & ~(CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC)) | keep;
  }
  --c.corners;
}

// Works in two passes: short gaps are closed by removing their starting corner, then the remaining
// gaps are merged into one. Afterwards a partly routed connection has at most one gap, which
// writeSegments6 relies on. Changes are stored with ConnPut, so later readers of the connection
// see them too.
void closeGaps(int16_t index, Conn &c) {
  // A single unrouted segment is a wholly unrouted connection and stays as it is, however short.
  if (c.corners == 2 && layerOf(c.corner[0].info) == 0) return;
  // From sub-version 2 on the scale was divided by 1000, so the factor brings the width limit back
  // to board units.
  const int32_t f = Sub(2000) && R().version >= 6 ? 1000 : 1;
  for (int k = 0; k + 1 < c.corners; ++k) {
    if (layerOf(c.corner[k].info) != 0) continue;
    const int64_t mean = (int64_t(widthOf(c.corner[k].info)) + widthOf(c.corner[k + 1].info)) / 2;
    // A gap is short when it is no longer than the mean width of its two corners. Widths 10 and 20
    // at scale 100 and factor 1000 give a limit of 1500000 board units. The 64-bit arithmetic
    // keeps such products from overflowing.
    const int64_t limit = int64_t(R().scale) * mean * f;
    if (DistPointPoint(c.corner[k].x, c.corner[k].y, c.corner[k + 1].x, c.corner[k + 1].y) <=
        limit) {
      removeCorner(c, k);
      ConnPut(index, &c);
    }
  }
  int first = -1, last = -1;
  for (int k = 0; k + 1 < c.corners; ++k)
    if (layerOf(c.corner[k].info) == 0) {
      if (first < 0) first = k;
      last = k;
    }
  if (first >= 0 && c.corners - first != 2 && last != 0 && last != first) {
    // Removing the corner after the first gap again and again joins the first gap's start to the
    // last gap's end, and routed segments in between go too. With gaps at 1 and 4, corners 2, 3
    // and 4 vanish and old corner 5 becomes corner 2.
    for (int n = last - first; n > 0; --n)
      removeCorner(c, first + 1);
    ConnPut(index, &c);
  }
}

bool viaDropped(int16_t conn, int corner) {
  // The key must be built just as PrepareRoutes builds it: connection 3, corner 2 is 0x00030002.
  return R().droppedVia.count((uint32_t(uint16_t(conn)) << 16) | uint32_t(corner)) != 0;
}

// The pad takes the next free pad number and is remembered under its exact board coordinates,
// which is how JunctionNumber finds it again. The end, 1 or 2, selects the pin whose node number
// is written; that pin must already be in the node list or the number is 0.
void writeJunction(int16_t net, int16_t conn, const Conn &c, int corner, int layer, int end,
                   int32_t protelNet) {
  Run &g = R();
  FILE *out = g.out;
  const int32_t number = ++g.freePad;
  g.junctions[net].push_back({conn, c.corner[corner].x, c.corner[corner].y, number});
  const int node = PinNode(c, end);
  const long x = OutX(c.corner[corner].x), y = OutY(c.corner[corner].y);
  std::fprintf(out, "FP\n");
  // From sub-version 2.555 the record holds three size and shape triples instead of one, and from
  // 2.7 further fields follow.
  if (Sub(2555)) {
    std::fprintf(out, "%d %d %ld %ld %d %d %d", 0, 0, x, y, 0, 0, 6);
    std::fprintf(out, " %d %d %d %d %d %d", 0, 0, 6, 0, 0, 6);
    if (Sub(2700)) {
      std::fprintf(out, " %d %d %d %d %d ", 0, 0, layer, int(protelNet), node);
      std::fprintf(out, "%f %d %d ", 0.0, int(g_maskExpansion), 0);
      std::fprintf(out, "%d %d %d ", 10000, 10000, int(g_planeClearance));
      std::fprintf(out, "%d %d\n", 4, 0);
    } else {
      std::fprintf(out, " %d %d %d %d %d\n", 0, 0, layer, int(protelNet), node);
    }
  } else {
    std::fprintf(out, "%d %d %ld %ld %d %d %d %d %d %d %d %d\n", 0, 0, x, y, 0, 0, 6, 0, 0, layer,
                 int(protelNet), node);
  }
  std::fprintf(out, "\n");
}

void writeVias6(int16_t ci, const Conn &c, int32_t protelNet) {
  Run &g = R();
  FILE *out = g.out;
  for (int k = 0; k < c.corners; ++k) {
    const int thru = viaOf(c.corner[k].info);
    if (!thru || viaDropped(ci, k)) continue;
    const long x = OutX(c.corner[k].x), y = OutY(c.corner[k].y);
    const long hole = holeOf(int16_t(thru));
    if (!IsPlanePadstack(int16_t(thru), true)) {
      // This call may change the mask expansion and plane clearance printed below, so it has to
      // come before the record is written.
      const ViaGeo v = viaGeometry(int16_t(thru));
      std::fprintf(out, "FV\n");
      std::fprintf(out, "%d %d %ld %ld %ld %ld %d %d %d %d", 0, 0, x, y, long(v.size), hole, 0,
                   v.pair, int(protelNet), 0);
      if (Sub(2700))
        std::fprintf(out, " %d %d %d\n", int(g_maskExpansion), int(g_planeClearance), 0);
      else
        std::fprintf(out, "\n");
      continue;
    }
    const int plane = planeNumber(int16_t(thru));
    const ViaGeo v = viaGeometry(int16_t(thru));
    // Plane pads share the counter with junction pads; leaving one out would shift the numbers of
    // the junctions after it.
    ++g.freePad;
    const long s = v.size;
    std::fprintf(out, "FP\n");
    if (Sub(2555)) {
      std::fprintf(out, "%d %d %ld %ld %ld %ld %d", 0, 0, x, y, s, s, v.shape);
      std::fprintf(out, " %ld %ld %d %ld %ld %d", s, s, v.shape, s, s, v.shape);
      if (Sub(2700)) {
        std::fprintf(out, " %ld %d %d %d %d ", hole, plane, 34, int(protelNet), 0);
        std::fprintf(out, "%f %d %d ", 0.0, int(g_maskExpansion), 0);
        std::fprintf(out, "%d %d %d ", 10000, 10000, int(g_planeClearance));
        std::fprintf(out, "%d %d\n", 4, 0);
      } else {
        std::fprintf(out, " %ld %d %d %d %d\n", hole, plane, 34, int(protelNet), 0);
      }
    } else {
      std::fprintf(out, "%d %d %ld %ld %ld %ld %d %ld %d %d %d %d\n", 0, 0, x, y, s, s, v.shape,
                   hole, plane, 34, int(protelNet), 0);
    }
    std::fprintf(out, "0\n");
  }
}

void writeSegments6(int16_t net, int16_t ci, const Conn &c, int32_t protelNet) {
  Run &g = R();
  FILE *out = g.out;
  // A wholly unrouted connection needs neither tracks nor junctions.
  if (!anyRouted(c)) return;
  const int32_t f = Sub(2000) ? 1000 : 1;
  const int last = c.corners - 2;
  for (int k = 0; k <= last; ++k) {
    const uint32_t info = c.corner[k].info;
    if (layerOf(info) != 0) {
      std::fprintf(out, "FT\n");
      std::fprintf(out, "%d %d %ld %ld %ld %ld %ld %d %d %d %d\n", 0, 0, long(OutX(c.corner[k].x)),
                   long(OutY(c.corner[k].y)), long(OutX(c.corner[k + 1].x)),
                   long(OutY(c.corner[k + 1].y)), long(widthOf(info)) * f,
                   protelLayer(layerOf(info)), 0, int(protelNet), 0);
      // With the short format the three extra arguments are simply ignored by fprintf.
      std::fprintf(out, Sub(2700) ? " %d %d %d\n" : "0\n", 0, 0, 0);
      continue;
    }
    // Since at most one gap is left, the segments beside it are routed and give the junction its
    // layer.
    auto segLayer = [&](int s) {
      return s >= 0 && s <= last ? protelLayer(layerOf(c.corner[s].info)) : -1;
    };
    auto noVia = [&](int corner) { return viaOf(c.corner[corner].info) == 0; };
    // A gap that starts or ends at a pin needs a junction only at its other end. A gap at segment
    // 1 of four corners gets two: corner 1 on segment 0's layer for end 1, and corner 2 on segment
    // 2's layer for end 2. A corner with a via gets none.
    if (k == 0) {
      if (noVia(1)) writeJunction(net, ci, c, 1, segLayer(1), 2, protelNet);
    } else if (k == last) {
      if (noVia(k)) writeJunction(net, ci, c, k, segLayer(k - 1), 1, protelNet);
    } else {
      if (noVia(k)) writeJunction(net, ci, c, k, segLayer(k - 1), 1, protelNet);
      if (noVia(k + 1)) writeJunction(net, ci, c, k + 1, segLayer(k + 1), 2, protelNet);
    }
  }
  (void)g;
}

} // namespace

// The whole name must match, and the two lists differ: G-PLANE3 is a plane only for version 4,
// P-PLANE10 only for version 6.
bool IsPlanePadstack(int16_t thru, bool format6) {
  static const char *const k6[] = {"G-PLANE1", "G-PLANE2", "P-PLANE4",  "P-PLANE5",
                                   "P-PLANE7", "P-PLANE8", "P-PLANE10", "P-PLANE11"};
  static const char *const k4[] = {"P-PLANE4", "P-PLANE5", "G-PLANE2", "G-PLANE3"};
  if (thru <= 0) return false;
  Thru t;
  ThruGet(thru, &t);
  const char *name = NameStr(t.name);
  if (!name) return false;
  if (format6) {
    for (const char *n : k6)
      if (!std::strcmp(name, n)) return true;
  } else {
    for (const char *n : k4)
      if (!std::strcmp(name, n)) return true;
  }
  return false;
}

// Node numbers count from 1 in order of arrival within a net; a pin already listed keeps its
// number, so connections that share a pin share its node.
int AddNode(int16_t comp, int16_t pin) {
  auto &n = R().nodes;
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i].first == comp && n[i].second == pin) return int(i) + 1;
  n.emplace_back(comp, pin);
  return int(n.size());
}

// Looks up without adding, unlike AddNode; 0 means the pin is not in the current net's list.
int PinNode(const Conn &c, int end) {
  const int16_t comp = end == 1 ? c.compA : c.compB, pin = end == 1 ? c.pinA : c.pinB;
  const auto &n = R().nodes;
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i].first == comp && n[i].second == pin) return int(i) + 1;
  return 0;
}

// Coordinates are compared exactly in board units, so pass those of the stored connection rather
// than output coordinates. Returns 0 if the net is out of range or has no such junction.
int32_t JunctionNumber(int16_t net, int16_t conn, int32_t x, int32_t y) {
  if (net <= 0 || size_t(net) >= R().junctions.size()) return 0;
  for (const Junction &j : R().junctions[net])
    if (j.conn == conn && j.x == x && j.y == y) return j.number;
  return 0;
}

// Keeps one via at each point, marks the others as dropped and counts those that will be free
// vias. It must run before the copy starts, because the count goes into a line near the head of
// the output.
void PrepareRoutes() {
  Run &g = R();
  g.droppedVia.clear();
  g.viaCount = 0;
  auto c = std::make_unique<Conn>();
  // Vias by point, each point's list newest first.
  std::unordered_map<uint64_t, std::vector<ViaEntry>> at;
  std::vector<uint64_t> order;
  const int L = std::min<int>(g.header.layerCount, LEV_SLOTS - 1);
  for (int16_t i = 1; i <= g.header.connCount; ++i) {
    ConnGet(i, c.get());
    for (int k = 0; k < c->corners; ++k) {
      const int thru = viaOf(c->corner[k].info);
      if (!thru) continue;
      Thru t;
      ThruGet(int16_t(thru), &t);
      ViaEntry e{i, int16_t(k), 0, 0, 0, false};
      int count = 0;
      for (int l = 1; l <= L; ++l) {
        if (t.pad[l].shape == PAD_UNDEF) continue;
        // Overwritten on each layer, so the size of the highest layer with a pad remains.
        e.size = padSize(t.pad[l]);
        if (!e.first) e.first = int16_t(l);
        e.last = int16_t(l);
        ++count;
      }
      if (count <= 1) e.last = 0;
      const uint64_t key = pointKey(c->corner[k].x, c->corner[k].y);
      auto &list = at[key];
      if (list.empty()) order.push_back(key);
      // Inserting at the front makes the via met last the first candidate, which therefore wins
      // between equal sizes.
      list.insert(list.begin(), e);
    }
  }
  for (uint64_t key : order) {
    auto &list = at[key];
    size_t cur = 0;
    for (size_t j = 1; j < list.size(); ++j) {
      // The candidate gives way only to a strictly larger via on the same layers. Sizes 50, 60, 55
      // on one span leave the 60; a via with another span is dropped whatever its size.
      if (list[j].size > list[cur].size && list[j].first == list[cur].first &&
          list[j].last == list[cur].last) {
        list[cur].dropped = true;
        cur = j;
      } else {
        list[j].dropped = true;
      }
    }
    for (const ViaEntry &e : list) {
      if (e.dropped) {
        g.droppedVia[(uint32_t(uint16_t(e.conn)) << 16) | uint32_t(e.corner)] = true;
        continue;
      }
      ConnGet(e.conn, c.get());
      // Plane vias are written as pads and so stay out of the via count.
      if (!IsPlanePadstack(int16_t(viaOf(c->corner[e.corner].info)), true)) ++g.viaCount;
    }
  }
}

void WriteRoutes() {
  Run &g = R();
  g_maskExpansion = 2000;
  g_planeClearance = 10000;
  auto c = std::make_unique<Conn>();
  for (int16_t n = 1; n <= g.header.netCount; ++n) {
    // Nets without a NETDEF in the file have order 0 and get no copper.
    if (size_t(n) >= g.nets.size() || g.nets[n].order == 0) continue;
    Net net;
    NetGet(n, &net);
    frame::StatusPrintf(6, "Nets: %-60s", NameStr(net.name));
    // Node numbers start again at 1 for each net.
    g.nodes.clear();
    for (int16_t ci = ConnNetFirst(n); ci > 0; ci = ConnNetNext(ci)) {
      ConnGet(ci, c.get());
      closeGaps(ci, *c);
      ConnGet(ci, c.get());
      // Both pins must be in the node list before writeSegments6 runs, as its junctions look them
      // up there.
      AddNode(c->compA, c->pinA);
      AddNode(c->compB, c->pinB);
      const int32_t protelNet = g.nets[n].order;
      writeVias6(ci, *c, protelNet);
      writeSegments6(n, ci, *c, protelNet);
    }
  }
}

// Goes through connections rather than nets, so the records carry no net number, and gaps are
// neither closed nor given junctions.
void WriteTrace() {
  Run &g = R();
  FILE *out = g.out;
  auto c = std::make_unique<Conn>();
  // The last connection with a plane via at each output point and size.
  std::map<std::tuple<long, long, int32_t>, int16_t> lastPlaneVia;
  for (int16_t i = 1; i <= g.header.connCount; ++i) {
    ConnGet(i, c.get());
    for (int k = 0; k < c->corners; ++k) {
      const int thru = viaOf(c->corner[k].info);
      if (!thru || !IsPlanePadstack(int16_t(thru), false)) continue;
      Thru t;
      ThruGet(int16_t(thru), &t);
      // Later connections overwrite earlier ones. Dropped vias are entered as well, so the lookup
      // in the second pass always finds its key.
      lastPlaneVia[{OutX(c->corner[k].x), OutY(c->corner[k].y), padSize(t.pad[1])}] = i;
    }
  }
  for (int16_t i = 1; i <= g.header.connCount; ++i) {
    ConnGet(i, c.get());
    for (int k = 0; k < c->corners; ++k) {
      const int thru = viaOf(c->corner[k].info);
      if (!thru || viaDropped(i, k)) continue;
      Thru t;
      ThruGet(int16_t(thru), &t);
      const long x = OutX(c->corner[k].x), y = OutY(c->corner[k].y);
      const int32_t size = padSize(t.pad[1]);
      if (!IsPlanePadstack(int16_t(thru), false)) {
        std::fprintf(out, "FV\n%ld %ld %d %d\n", x, y, int(size), 28);
      } else if (lastPlaneVia[{x, y, size}] == i) {
        // Connections that meet at one plane via would each repeat the pad; only the last of them
        // writes it.
        std::fprintf(out, "FP\n%ld %ld %d %d %d %d %ld %d\n0\n", x, y, int(size), int(size), 1, 28,
                     long(planeNumber(int16_t(thru))), 13);
      }
    }
    for (int k = 0; k + 1 < c->corners; ++k) {
      const uint32_t info = c->corner[k].info;
      if (layerOf(info) == 0) continue;
      const int layer = protelLayer(layerOf(info));
      std::fprintf(out, "FT\n%ld %ld %ld %ld %d %d\n", long(OutX(c->corner[k].x)),
                   long(OutY(c->corner[k].y)), long(OutX(c->corner[k + 1].x)),
                   long(OutY(c->corner[k + 1].y)), int(widthOf(info)), layer);
      if (getenv("VEKDEBUG")) {
        OutFormat("WriteTrace: layer=%d, lev=%d", layer, layerOf(info));
        OutFormat("WriteTrace: x1=%ld, y1=%ld", long(c->corner[k].x), long(c->corner[k].y));
        OutFormat("WriteTrace: x2=%ld, y2=%ld", long(c->corner[k + 1].x), long(c->corner[k + 1].y));
      }
    }
  }
}

} // namespace protelback
