// The back-annotator's route section, written from the board: per net a
// *SIGNAL* line, then its connections as pin pairs with their corner lines
// in the form the extractor reads. A net's connections are written in
// groups joined through shared pins, each from the lowest-numbered
// connection left; a net in several parts is said. Every connection and
// every corner is written, whatever the number of pins of a net.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/common/vector_angle.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsback_state.h"

namespace padsback {
namespace {

// The layer fills the top bits of info, so the shift alone isolates it.
uint32_t layerOf(uint32_t info) { return info >> CORNER_LAYER_SHIFT; }
// Gives 0 for an index outside the corners, which lets viaLetter ask for the corner after the last
// one.
int viaOf(const Conn &c, int k) {
  if (k < 0 || k >= c.corners) return 0;
  return int((c.corner[k].info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT);
}
uint32_t widthOf(uint32_t info) { return info & CORNER_WIDTH_MASK; }
uint32_t withLayer(uint32_t info, uint32_t layer) {
  return (info & ~CORNER_LAYER_MASK) | (layer << CORNER_LAYER_SHIFT);
}

int64_t div0(int64_t v, int64_t d) { return d ? v / d : 0; }

// With UserDiv equal to DisplayGrid the two cancel and the division is left out. Otherwise it
// comes first and cuts: width 10, UserDiv 2 and DisplayGrid 1 give 381000 / 2 * 1 = 190500.
int64_t basicWidth(uint32_t width) {
  const Db &h = R().header;
  int64_t v = int64_t(width) * 38100;
  if (h.UserDiv != h.DisplayGrid) v = div0(v, h.UserDiv) * h.DisplayGrid;
  return v;
}

// A pad without a name is written by its pin number.
std::string padName(int16_t comp, int16_t pin) {
  Comp c;
  CompGet(comp, &c);
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  return pad.name ? NameStr(pad.name) : std::to_string(pin);
}

std::string compName(int16_t comp) {
  Comp c;
  CompGet(comp, &c);
  return c.name ? NameStr(c.name) : "";
}

// The offset of pad p of component c, turned with it, in BASIC units.
void padOffsetBasic(const Comp &c, int16_t p, int64_t &x, int64_t &y) {
  const Db &h = R().header;
  auto sym = std::make_unique<Sym>();
  SymGet(c.footprint, sym.get());
  // A pin number outside the footprint's pads falls back to entry 0.
  const SymPad &pad = sym->pad[p >= 1 && p <= sym->hdr.pads ? p : 0];
  int64_t rx, ry;
  // Turned before scaling, so that the division cuts the final x and y and not the values the
  // rotation starts from.
  RotateByAngle(c.rotation, pad.x, pad.y, rx, ry);
  x = div0(rx, h.UserDiv) * 38100;
  y = div0(ry, h.UserDiv) * 38100;
}

// The BASIC position of a route's end at its pin: the component's BASIC
// position and its pad's, with the remainders the scaling dropped.
void pinPositionBasic(const Conn &conn, int i, int64_t &x, int64_t &y) {
  Run &g = R();
  const Db &h = g.header;
  const int16_t c = i == 0 ? conn.compA : conn.compB;
  const int16_t p = i == 0 ? conn.pinA : conn.pinB;
  Comp comp;
  CompGet(c, &comp);
  // Pad remainders are kept under the source footprint, not under the copy derived from it, so
  // they are looked up there.
  const int16_t f = SourceFootprint(comp.footprint);
  const bool compFlag = size_t(c) < g.compRemainder.size() && g.compRemainder[c];
  const bool symFlag = f > 0 && size_t(f) < g.symRemainder.size() && g.symRemainder[f];
  // With no remainder on either side, the route's own corner scales to the position directly and
  // no attribute is read.
  if (!compFlag && !symFlag) {
    x = div0(int64_t(conn.corner[i].x) - h.refPoint[0], h.UserDiv) * 38100;
    y = div0(int64_t(conn.corner[i].y) - h.refPoint[1], h.UserDiv) * 38100;
    return;
  }
  int64_t cx, cy;
  if (compFlag) {
    // For a flagged component these attributes already hold the full position that basicPlacement
    // stored when the part line was written, so the reference point is not taken off again.
    cx = LastAttr(ATTR_PADS_COMP_XMOD, KIND_COMP, c, 0);
    cy = LastAttr(ATTR_PADS_COMP_YMOD, KIND_COMP, c, 0);
  } else {
    cx = div0(int64_t(comp.x) - h.refPoint[0], h.UserDiv) * 38100;
    cy = div0(int64_t(comp.y) - h.refPoint[1], h.UserDiv) * 38100;
  }
  const int32_t rx = LastAttr(ATTR_PADS_FP_XMOD, KIND_SYM, f, p);
  const int32_t ry = LastAttr(ATTR_PADS_FP_YMOD, KIND_SYM, f, p);
  int64_t ox, oy;
  padOffsetBasic(comp, p, ox, oy);
  // The pad's remainders are stored unturned, so they go through the component's rotation like the
  // pad offset before the two are added.
  if (rx || ry) {
    int64_t tx, ty;
    RotateByAngle(comp.rotation, rx, ry, tx, ty);
    ox += tx, oy += ty;
  }
  x = cx + ox;
  y = cy + oy;
}

// What carries over between connections: netWidth stands in for missing widths, runningWidth is
// the last width written in the net, visited holds the pins the current group has reached, and
// viaSlots is the via number at which viaLetter changes its answer.
struct Writer {
  FILE *out = nullptr;
  int netWidth = 0, runningWidth = 0;
  std::unordered_set<uint32_t> visited;
  int viaSlots = 2;
};

uint32_t pinKey(int16_t comp, int16_t pin) {
  // The casts to 16 bits keep a negative number from spreading its sign over the other half.
  // Component 3, pin 5 gives 3 * 65536 + 5 = 196613.
  return (uint32_t(uint16_t(comp)) << 16) | uint16_t(pin);
}

// The first test that holds decides, so the order matters: the via of the next corner comes before
// the corner's own. With S 3, a next via of 4 gives B and one of 3 gives M; with S 2 the M cases
// cannot occur. lastLayer is the layer written before this corner, -1 at the start.
char viaLetter(const Conn &conn, int i, int P, int lastLayer, char route, int S) {
  Run &g = R();
  const bool last = i == conn.corners - 1;
  const int v = viaOf(conn, i), next = viaOf(conn, i + 1), prev = i > 0 ? viaOf(conn, i - 1) : 0;
  if (last) return 'T';
  if (P == 0 && route == 'P' && i > 0 && g.explicitUnits && v == 0) return 'N';
  if (v == 0 && lastLayer == 0 && route == 'P' && g.explicitUnits) return 'N';
  if (next > S) return 'B';
  if (next == S && S > 2) return 'M';
  if (v == 2) return 'B';
  if (v > S) return 'B';
  if (v == S && S > 2) return 'M';
  if (i > 0 && prev == S && S > 2) return 'M';
  return 'T';
}

void cornerPosition(const Conn &conn, int i, int64_t &x, int64_t &y) {
  Run &g = R();
  const Db &h = g.header;
  const ConnCorner &k = conn.corner[i];
  if (!g.basicUnits) {
    x = div0(int64_t(k.x) - h.refPoint[0], h.UserDiv);
    y = div0(int64_t(k.y) - h.refPoint[1], h.UserDiv);
  } else if (g.unitsMode == 1) {
    // The ends are worked out from component and pad, so that they carry the same remainders as
    // the part lines; inner corners have none to add.
    if (i == 0 || i == conn.corners - 1) {
      pinPositionBasic(conn, i, x, y);
    } else {
      x = div0(int64_t(k.x) - h.refPoint[0], h.UserDiv) * 38100;
      y = div0(int64_t(k.y) - h.refPoint[1], h.UserDiv) * 38100;
    }
  } else {
    x = div0(int64_t(k.x) - h.refPoint[0], g.basicFactor);
    y = div0(int64_t(k.y) - h.refPoint[1], g.basicFactor);
  }
}

// Changes conn while writing it. That is the caller's working copy, and nothing here stores it
// back on the board.
void convertConn(Writer &w, Conn &conn) {
  Run &g = R();
  // Both pins are marked so that later connections sharing either one join this group.
  w.visited.insert(pinKey(conn.compA, conn.pinA));
  w.visited.insert(pinKey(conn.compB, conn.pinB));
  // A connection without corners runs unrouted from pin to pin.
  if (conn.corners < 2) {
    Comp a, b;
    CompGet(conn.compA, &a);
    CompGet(conn.compB, &b);
    SymPad pa, pb;
    SymGetPad(&a, conn.pinA, &pa);
    SymGetPad(&b, conn.pinB, &pb);
    conn.corners = 2;
    // The info holds the net's width alone, which leaves the layer 0; the connection then comes
    // out as U below.
    conn.corner[0] = {pa.x, pa.y, uint32_t(w.netWidth)};
    conn.corner[1] = {pb.x, pb.y, uint32_t(w.netWidth)};
  }
  const int n = conn.corners;
  // A segment without width gets the net's width and layer 0, which makes it unrouted. This has to
  // precede the choice of the route letter, which looks at the layers. The last corner starts no
  // segment and is left out.
  for (int k = 0; k < n - 1; ++k)
    if (widthOf(conn.corner[k].info) == 0)
      conn.corner[k].info =
          withLayer((conn.corner[k].info & ~CORNER_WIDTH_MASK) | uint32_t(w.netWidth & 0xFFFF), 0);
  char route = 'R';
  bool unrouted = false;
  // Any segment on layer 0 makes the connection partly routed: layers 1, 0, 1 give P, all above 0
  // give R, and a single segment on layer 0 gives U.
  for (int k = 0; k < n - 1; ++k)
    if (layerOf(conn.corner[k].info) == 0) unrouted = true;
  if (n == 2 && layerOf(conn.corner[0].info) == 0)
    route = 'U';
  else if (unrouted)
    route = 'P';
  std::fprintf(w.out, "%s.%s    %s.%s    %c\n", compName(conn.compA).c_str(),
               padName(conn.compA, conn.pinA).c_str(), compName(conn.compB).c_str(),
               padName(conn.compB, conn.pinB).c_str(), route);
  // No layer is written yet; starting over for each connection makes its first corner state its
  // layer even if the last connection used the same one.
  int lastLayer = -1;
  for (int i = 0; i < n; ++i) {
    int64_t x, y;
    cornerPosition(conn, i, x, y);
    std::fprintf(w.out, "%lld   %lld  ", static_cast<long long>(x), static_cast<long long>(y));
    ConnCorner &k = conn.corner[i];
    const bool last = i == n - 1;
    // The end corner takes the width of the segment that reaches it, so it brings no width change
    // of its own, and layer 31, written as the end mark.
    if (last)
      k.info = withLayer((k.info & ~CORNER_WIDTH_MASK) | widthOf(conn.corner[i - 1].info), 31);
    const int layer = int(layerOf(k.info));
    const int P = last ? 31 : PadsLayerOf(layer);
    OutFormat("convertConn:  crn %d intlev %d extlev %d", i, layer, P);
    const int width = int(widthOf(k.info));
    if (g.newRouteFormat) {
      std::fprintf(w.out, "%d ", P);
    } else if (P != lastLayer || width != w.runningWidth || g.explicitUnits) {
      // viaLetter must see the layer of the corner before, so lastLayer is updated only after the
      // call.
      std::fprintf(w.out, "%c%d", viaLetter(conn, i, P, lastLayer, route, w.viaSlots), P);
      lastLayer = P;
    }
    // Only a change of width is written unless units are explicit. In a net of width 10, segments
    // of 10, 10 and 25 write just the 25. The layer test above compares with the old runningWidth,
    // so this update has to follow it.
    if (width != w.runningWidth || g.explicitUnits) {
      w.runningWidth = width;
      if (g.basicUnits)
        std::fprintf(w.out, " %lld 0", static_cast<long long>(basicWidth(uint32_t(width))));
      else
        std::fprintf(w.out, " %d", width);
    }
    const int via = viaOf(conn, i);
    if (g.newRouteFormat && via > 0) {
      Thru t;
      ThruGet(int16_t(via), &t);
      std::fprintf(w.out, " %s", t.name ? NameStr(t.name) : std::to_string(via).c_str());
    }
    // An arc corner is the centre, and the angles are taken from it to the corners before and
    // after; the two end corners lack a neighbour and cannot be arcs.
    if (i > 0 && !last && (k.info & CORNER_ARC)) {
      const ConnCorner &p = conn.corner[i - 1], &q = conn.corner[i + 1];
      int a = tr::VectorAngle(int64_t(p.x) - k.x, int64_t(p.y) - k.y);
      int b = tr::VectorAngle(int64_t(q.x) - k.x, int64_t(q.y) - k.y);
      // An end angle of 0 counts as a full turn. With a = 5400 and b = 0, d is 21600 - 5400 =
      // 16200, then -5400, written CW; a = 0 and b = 5400 give 5400, CCW.
      if (b == 0) b = 21600;
      if (a < 0) a += 21600;
      if (b < 0) b += 21600;
      int d = int16_t(b - a);
      if (d >= 10800) d -= 21600;
      std::fprintf(w.out, " %d %s", 4096, d < 0 ? "CW" : "CCW");
    }
    std::fputc('\n', w.out);
  }
}

} // namespace

// Returns 1 when all nets are written and 0 when interrupted, in which case the output stops
// partway through a net.
int WriteRoutes() {
  Run &g = R();
  Db h;
  DbGet(&h);
  Writer w;
  w.out = g.out;
  w.viaSlots = g.basicUnits ? 3 : 2;
  // Each net's connections in their order on the board, which is the order
  // the extractor made them in: written in that order, a copy extracted and
  // written again is the same copy.
  std::vector<std::vector<int16_t>> byNet(size_t(h.netCount) + 1);
  auto conn = std::make_unique<Conn>();
  int skipped = 0;
  for (int16_t j = 1; j <= h.connCount; ++j) {
    ConnGet(j, conn.get());
    // A connection lacking a component at either end has no pin to name; such connections are
    // counted and reported in one message.
    if (conn->compA <= 0 || conn->compB <= 0) {
      ++skipped;
      continue;
    }
    // The range check keeps the index inside byNet, whose entry 0 stays unused because nets count
    // from 1.
    if (conn->net >= 1 && conn->net <= h.netCount) byNet[conn->net].push_back(j);
  }
  if (skipped) frame::ShowMessage(LangStr(42508));
  for (int16_t n = 1; n <= h.netCount; ++n) {
    frame::StatusPrintf(7, LangStr(42506), int(n));
    Net net;
    NetGet(n, &net);
    // Reset to the width the *SIGNAL* line states, so that segments of that width need not repeat
    // it.
    w.netWidth = w.runningWidth = net.W;
    const std::string name = net.name ? NameStr(net.name) : "";
    if (g.basicUnits)
      std::fprintf(w.out, "\n\n*SIGNAL* %s  %lld  0\n", name.c_str(),
                   static_cast<long long>(basicWidth(net.W)));
    else
      std::fprintf(w.out, "\n*SIGNAL* %s  %d  0\n", name.c_str(), int(net.W));
    // A group grows from the lowest-numbered connection left through the
    // pins it has reached; a connection that joins none of them starts the
    // next group, so that every connection of the net is written.
    std::vector<int16_t> &todo = byNet[n];
    int groups = 0;
    while (!todo.empty()) {
      w.visited.clear();
      ++groups;
      // Passes repeat until one writes nothing, because a later connection may reach pins an
      // earlier one needed. With 1: A-B, 2: C-D and 3: B-C, the first pass writes 1 and 3, the
      // second writes 2, all in one group.
      for (bool wrote = true; wrote && !todo.empty();) {
        wrote = false;
        std::vector<int16_t> rest;
        for (int16_t j : todo) {
          if (frame::AskInterrupt()) return 0;
          ConnGet(j, conn.get());
          // An empty set means a new group, whose first connection is always taken. Every group
          // thus writes at least one, and the outer loop ends.
          if (w.visited.empty() || w.visited.count(pinKey(conn->compA, conn->pinA)) ||
              w.visited.count(pinKey(conn->compB, conn->pinB))) {
            convertConn(w, *conn);
            wrote = true;
          } else {
            rest.push_back(j);
          }
        }
        // The connections left keep their ascending order, so the next group again starts from the
        // lowest number.
        todo.swap(rest);
      }
    }
    if (groups > 1) {
      LogStrStr("Net in parts:", name.c_str());
      frame::StatusPrintf(9, LangStr(42510), groups, name.c_str());
    }
  }
  return 1;
}

} // namespace padsback
