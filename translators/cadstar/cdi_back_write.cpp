// The sections the back-annotator writes anew from the board: the
// components (".COM"), the connections (".CON") and the routes (".ROU").
#include <cstdlib>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_back.h"
#include "translators/cadstar/cdi_partlist.h"

namespace cadstar {
namespace {

// Turns board records into the text lines of the sections that are written anew. Each of writeCon,
// writeCom and writeRou fetches the board header again, walks its records from 1 up and sends
// lines through WriteOutLine, whose running error count ends the section with 0. Connections and
// routes share the g_conn buffer and take their codes from NetCodeOf, so parseBackCon must have
// run before them. For routes, each corner becomes a line with its position and the layer of the
// segment that starts there, and the version noted on the board decides which further fields
// follow.
Conn g_conn;

template <unsigned Id, typename... Args> std::string msg(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  return text;
}

// The format must hold exactly one %ld, since v is passed on as a long.
std::string format(const char *f, long v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

std::string compName(int16_t comp) {
  Comp c;
  CompGet(comp, &c);
  return c.name ? NameStr(c.name) : "";
}

// A pin by its name in the part list, else by its number.
std::string pinText(int16_t comp, int16_t pin) {
  Comp c;
  CompGet(comp, &c);
  const uint32_t name = PinNameOf(c.name, pin);
  if (DebugMode) OutFormat("convertToPinName comp %s pin %d", c.name ? NameStr(c.name) : "", pin);
  return name ? NameStr(name) : std::to_string(pin);
}

// Reports on the given status line; the false becomes the 0 a section writer returns on failure.
bool failed(int line) {
  frame::StatusPrintf(int16_t(line), "%s", msg<6017>().c_str());
  return false;
}

// The name of the library footprint a component's footprint was made from:
// the board may hold a copy of it per component.
std::string patternName(int16_t fp) {
  SymHeader h;
  SymGetHeader(fp, &h);
  // Follows the Derived links back to the first footprint. The guard stops after eight steps, so
  // links that form a ring cannot hang the run.
  for (int guard = 0; h.Derived > 0 && guard < 8; ++guard) {
    fp = h.Derived;
    SymGetHeader(fp, &h);
  }
  return h.name ? NameStr(h.name) : "";
}

// A footprint name taken apart. The side is 0 for none, 1 for TOP, 2 for BTM and 3 for OUT, and
// mirror is 1 when an M follows the first dash. "DIP14BTM-M" gives base "DIP14", side 2, mirror 1.
struct Pattern {
  std::string base;
  int side = 0;
  int mirror = 0;
};

Pattern SplitPatternName(int16_t fp) {
  Pattern p;
  const std::string name = patternName(fp);
  const size_t dash = name.find('-');
  p.base = name.substr(0, dash);
  if (dash != std::string::npos && dash + 1 < name.size() && name[dash + 1] == 'M') p.mirror = 1;
  static const char *const kSides[] = {"TOP", "BTM", "OUT"};
  // A base of three letters or fewer is left whole, so that a footprint called just "TOP" does not
  // end up with an empty name.
  if (p.base.size() > 3)
    for (int s = 0; s < 3; ++s)
      if (p.base.compare(p.base.size() - 3, 3, kSides[s]) == 0) {
        p.side = s + 1;
        p.base.resize(p.base.size() - 3);
        break;
      }
  return p;
}

} // namespace

// A net found in the source keeps its code from there. Otherwise the number its name begins with
// is used: a net named "12" gets 12, one named "GND" gets 0.
int NetCodeOf(int16_t net) {
  Back &b = TheBack();
  if (net > 0 && size_t(net) < b.nets.size() && b.nets[size_t(net)].name)
    return b.nets[size_t(net)].code;
  Net n;
  NetGet(net, &n);
  return n.name ? std::atoi(NameStr(n.name)) : 0;
}

int writeCon() {
  Back &b = TheBack();
  DbGet(&b.hdr);
  WriteOutLine("");
  WriteOutLine(".CON");
  int previous = -1;
  for (int16_t c = 1; c <= b.hdr.connCount; ++c) {
    if (c % 10 == 0) frame::StatusPrintf(5, "%s", msg<6011>(int(c)).c_str());
    ConnGet(c, &g_conn);
    if (!g_conn.compA || !g_conn.compB) continue;
    const int code = NetCodeOf(g_conn.net);
    // Connections come in board order, not sorted by code, so a .COD line is written at each
    // change: codes 1, 1, 2, 1 give three such lines.
    if (code != previous) {
      if (DebugMode) OutFormat("New Code %s %d", "", code);
      WriteOutLine(" ");
      WriteOutLine(format(".COD   %ld", code));
      previous = code;
    }
    WriteOutLine(format(".REM       %ld", g_conn.net));
    // The name is written only for nets the source's connections listed, and again for every
    // connection of the net.
    if (size_t(g_conn.net) < b.nets.size() && b.nets[size_t(g_conn.net)].name)
      WriteOutLine("\"" + std::string(NameStr(b.nets[size_t(g_conn.net)].name)) + "\"");
    std::string pins = compName(g_conn.compA) + " " + pinText(g_conn.compA, g_conn.pinA) + " " +
                       compName(g_conn.compB) + " " + pinText(g_conn.compB, g_conn.pinB) + " ";
    // The returned count covers the lines written before as well, so this one check is enough for
    // the connection.
    if (WriteOutLine(pins)) return failed(6);
  }
  frame::StatusPrintf(5, "%s", msg<6021>(int(b.hdr.connCount + 1)).c_str());
  return 1;
}

int writeCom() {
  Back &b = TheBack();
  DbGet(&b.hdr);
  WriteOutLine("");
  WriteOutLine(".COM");
  for (int16_t i = 1; i <= b.hdr.compCount; ++i) {
    Comp c;
    CompGet(i, &c);
    std::string line = c.name ? NameStr(c.name) : "";
    int16_t ref = 0;
    // Looks through the component's texts for the first one of type 1, whose place goes on the
    // line before the footprint.
    for (int16_t t = TextCompFirst(i); t && !ref; t = TextNext(t)) {
      Text rec;
      TextGet(t, &rec);
      if (rec.type == 1) ref = t;
    }
    if (ref) {
      Text rec;
      TextGet(ref, &rec);
      int angle = rec.rotation;
      // With the lowest flag bit set, 5400 and 16200 change places and other angles stay. As the
      // line carries the angle divided by 5400, a rotation of 5400 is then written as 3 instead of
      // 1.
      if (rec.flags & 0x1) angle = angle == 5400 ? 16200 : angle == 16200 ? 5400 : angle;
      const int32_t x = rec.flags == 1 ? -rec.x : rec.x;
      line += format(" %ld", angle / 5400) + " " + NumberForm(x) + " " + NumberForm(rec.y) + " 0 ";
    } else {
      line += " ";
    }
    const Pattern p = SplitPatternName(c.footprint);
    line += p.base + format(" %ld", p.side);
    // The component's position is taken relative to the board's reference point, while the text
    // position above goes out without that subtraction.
    line += format(" %ld ", c.rotation / 5400) + NumberForm(c.x - b.hdr.refPoint[0]) + " " +
            NumberForm(c.y - b.hdr.refPoint[1]);
    // The fixed flag is the component's own, so that a fixed part stays so.
    line += format(" %ld ", (c.flags & COMP_FLAG_FIXED) ? 1 : 0) + format("%ld", p.mirror);
    if (WriteOutLine(line)) return failed(5);
    frame::StatusPrintf(4, "%s", msg<6060>(int(i)).c_str());
  }
  return 1;
}

// ---- Routes --------------------------------------------------------------

namespace {

// The layer in a corner is that of the segment from it to the next corner; 0 means the segment is
// unrouted.
int16_t cornerLayer(const ConnCorner &c) {
  return int16_t((c.info & CORNER_LAYER_MASK) >> CORNER_LAYER_SHIFT);
}
int cornerVia(const ConnCorner &c) { return int((c.info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT); }

// Finds the lowest and highest board layer on which the padstack has a pad, counting only layers
// flagged as etch or unused. Pads on layers 2 and 5 give 2 and 5. A padstack number out of range,
// or one without pads, gives 0 for both.
void ViaLayerSpan(int padstack, int16_t &first, int16_t &last) {
  Back &b = TheBack();
  first = last = 0;
  if (padstack < 1 || padstack > b.hdr.thruCount) return;
  for (int16_t l = 1; l <= b.hdr.layerCount && l < LEV_SLOTS; ++l) {
    Lev lev;
    LevGet(l, &lev);
    if (!(lev.flags & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED))) continue;
    PadShape s;
    ThruGetLev(int16_t(padstack), l, &s);
    if (s.shape == PAD_UNDEF) continue;
    if (!first) first = l;
    last = l;
  }
}

// Picks the first candidate that is neither a nor b; the order of the list is the preference. For
// 13 and 12 it gives 11. At most two of the eight can be ruled out, so one is always left.
int OtherLayerCode(int a, int b) {
  for (int c : {13, 12, 11, 10, 15, 14, 2, 3})
    if (c != a && c != b) return c;
  return 0;
}

// The board layers of the CadStar layers 1 and 16, when not found by name.
int16_t topLayer() {
  const int16_t l = LevFind("TOP");
  return l ? l : TheBack().boardLayer[1];
}
int16_t botLayer() {
  const int16_t l = LevFind("BOT");
  return l ? l : TheBack().boardLayer[16];
}

// The layer of the pad of a connection end that lies on TOP, else BOT.
int padSideLayer(int16_t comp, int16_t pin, int fallback) {
  Comp c;
  CompGet(comp, &c);
  // A pin number the footprint does not have must not reach SymGetPad; the fallback is used
  // instead.
  if (pin < 1 || pin > SymPads(c.footprint)) return fallback;
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  for (int16_t l : {topLayer(), botLayer()}) {
    if (l < 1) continue;
    PadShape s;
    ThruGetLev(pad.thru, l, &s);
    if (s.shape != PAD_UNDEF) return CadstarLayerOf(l);
  }
  return fallback;
}

// A connection with two or more unrouted segments keeps one gap: up to the
// first gap, then straight to its last corner.
void CollapseUnroutedGaps(int16_t conn, Conn &rec) {
  int unrouted = 0, first = -1, lastGap = -1;
  for (int k = 0; k + 1 < rec.corners; ++k)
    if (cornerLayer(rec.corner[k]) == 0) {
      if (first < 0) first = k;
      lastGap = k;
      ++unrouted;
    }
  if (unrouted < 2) return;
  const uint32_t keep = CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC;
  auto moveCorner = [&](int to, int from) {
    // The locked, latched and arc bits stay with the corner's place in the record, while layer,
    // width and via come along with the position.
    const uint32_t bits = rec.corner[to].info & keep;
    rec.corner[to].x = rec.corner[from].x;
    rec.corner[to].y = rec.corner[from].y;
    rec.corner[to].info = (rec.corner[from].info & ~keep) | bits;
  };
  if (first > 0) {
    moveCorner(first + 1, rec.corners - 1);
    rec.corners = int16_t(first + 2);
  } else {
    int to = 1;
    for (int from = lastGap + 1; from < rec.corners; ++from)
      moveCorner(to++, from);
    rec.corners = int16_t(to);
  }
  // The shortened connection is stored in the loaded board, so writing the routes changes it. The
  // fresh read gives the caller's corner loop the stored corner count.
  ConnPut(conn, &rec);
  ConnGet(conn, &rec);
}

// An unrouted segment needs a layer on its line as well, so one is worked out from the pads and
// vias around it. It must not be called for the last corner, because the next one is read.
int layerNumber(const Conn &rec, int k) {
  Back &b = TheBack();
  const ConnCorner &c = rec.corner[k];
  const int16_t layer = cornerLayer(c);
  if (layer) return CadstarLayerOf(layer);
  int L = CadstarLayerOf(topLayer());
  if (!L) L = 1;
  if (k == 0) L = padSideLayer(rec.compA, rec.pinA, L);
  const int16_t p = k > 0 ? cornerLayer(rec.corner[k - 1]) : 0;
  const int via = cornerVia(c);
  if (via) {
    // The via is the last corner before the end pin, so the layer comes from the end corner or, if
    // that has none, from the pad of pin B.
    if (k + 2 == rec.corners) {
      const int16_t lastLayer = cornerLayer(rec.corner[k + 1]);
      L = lastLayer ? CadstarLayerOf(lastLayer) : padSideLayer(rec.compB, rec.pinB, L);
    } else {
      int16_t f = 0, e = 0;
      ViaLayerSpan(via, f, e);
      // Takes the end of the via away from the segment that arrives: for a via from layer 1 to 4
      // reached on 1, that is 4; reached on 4, it is 1.
      const int16_t o = p == f ? e : f;
      const ConnCorner &next = rec.corner[k + 1];
      if (cornerVia(next) && o == cornerLayer(next))
        L = OtherLayerCode(p, cornerLayer(next));
      else
        L = CadstarLayerOf(o);
    }
  } else if (b.version >= 11 && k > 0) {
    // Without a via there is no change of layer, so the segment carries on with the layer of the
    // one before it.
    L = CadstarLayerOf(p);
  }
  return L;
}

std::string cornerLine(const Conn &rec, const Net &net, int k) {
  Back &b = TheBack();
  const ConnCorner &c = rec.corner[k];
  std::string line =
      NumberForm(c.x - b.hdr.refPoint[0]) + " " + NumberForm(c.y - b.hdr.refPoint[1]);
  // No segment starts at the last corner, so its line ends after the position.
  if (k + 1 == rec.corners) return line;
  line += format(" L %ld", layerNumber(rec, k));
  // Below version 11 a line has only position and layer. The U for unrouted comes with 11, the
  // width and via fields with 12.
  if (b.version < 11) return line;
  const uint16_t width = uint16_t(c.info & CORNER_WIDTH_MASK);
  if (cornerLayer(c) == 0) {
    line += " U";
    if (DebugMode)
      OutFormat("CView->width is: %d, minWidth is: %d, maxWidth is: %d", width, net.minWidth,
                net.maxWidth);
  }
  if (b.version < 12) return line;
  // The N marks the net's minimum width, and only where there is a choice: with widths 10 and 20 a
  // segment of 10 gets it, with 10 and 10 none does.
  if (width == net.minWidth && net.minWidth != net.maxWidth) line += " N";
  const int via = cornerVia(c);
  // Vias count from 1 and layer pairs from 0, so via 4 is looked up and written as pair 3. Vias
  // above 16 have no slot in the table and get no field.
  if (via >= 1 && via <= 16)
    line += format(" V %ld", b.viaOfPair[via - 1]) + format(" %ld", via - 1);
  return line;
}

} // namespace

int writeRou() {
  Back &b = TheBack();
  DbGet(&b.hdr);
  WriteOutLine("");
  WriteOutLine(".ROU");
  int previous = -1;
  for (int16_t i = 1; i <= b.hdr.connCount; ++i) {
    if (i % 10 == 0) frame::StatusPrintf(6, "%s", msg<6025>(int(i)).c_str());
    ConnGet(i, &g_conn);
    if (g_conn.corners < 2) continue;
    // A connection that is one unrouted segment has no route to give; it appears among the
    // connections only.
    if (g_conn.corners == 2 && cornerLayer(g_conn.corner[0]) == 0) continue;
    // A connection without both components has no pins to write: it is
    // said and left out, and the copy goes on.
    if (!g_conn.compA || !g_conn.compB) {
      LineWarning(msg<6027>().c_str());
      continue;
    }
    Net net;
    NetGet(g_conn.net, &net);
    const int code = NetCodeOf(g_conn.net);
    if (code != previous) {
      if (DebugMode) OutFormat("New Code %s %d", "", code);
      const bool named = size_t(g_conn.net) < b.nets.size() && b.nets[size_t(g_conn.net)].name;
      if (named && WriteOutLine(" ")) return failed(6);
      if (WriteOutLine(format(".COD   %ld", code))) return failed(6);
      previous = code;
    }
    if (WriteOutLine(format(".REM   %ld", g_conn.net))) return failed(7);
    // From version 11 on, a line with a slash and both pins says which connection the corners
    // below belong to.
    if (b.version >= 11 &&
        WriteOutLine("/" + compName(g_conn.compA) + " " + pinText(g_conn.compA, g_conn.pinA) + " " +
                     compName(g_conn.compB) + " " + pinText(g_conn.compB, g_conn.pinB)))
      return failed(7);
    // This has to come before the first corner line, because it moves corners and lowers their
    // count, and layerNumber looks at the neighbours of each corner.
    CollapseUnroutedGaps(i, g_conn);
    for (int k = 0; k < g_conn.corners; ++k)
      if (WriteOutLine(cornerLine(g_conn, net, k))) return failed(7);
    frame::StatusPrintf(6, "%s", msg<6039>(int(i)).c_str());
  }
  return 1;
}

} // namespace cadstar
