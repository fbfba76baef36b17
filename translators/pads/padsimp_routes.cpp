// The *CONNECTION* and *ROUTE* sections: the nets with their widths and
// spacing, and each pin pair as a board connection, unrouted from
// *CONNECTION*, with its corners, layers, vias and arcs from *ROUTE*. The
// older corner form marks a via by a letter, the newer one names it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "platform/console.h"
#include "translators/common/vector_angle.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {

// Returns the net's number, or -1 if the name is unknown. The first call builds the index from the
// stored nets; after that only createNet adds to it, so a net made in another way later on is not
// found. Unnamed nets share the empty name, and of two nets with one name the higher number wins.
int16_t NetByName(const char *name) {
  Run &g = R();
  if (!g.netsIndexed) {
    Db h;
    DbGet(&h);
    for (int16_t n = 1; n <= h.netCount; ++n) {
      Net net;
      NetGet(n, &net);
      g.netByName[net.name ? NameStr(net.name) : ""] = n;
    }
    g.netsIndexed = true;
  }
  auto it = g.netByName.find(name);
  return it == g.netByName.end() ? -1 : it->second;
}

namespace {

// A new net of that name, known to NetByName from now on.
int16_t createNet(const char *name) {
  // Called for its side effect: the index must exist before the new net is entered below.
  NetByName(name);
  const int16_t n = NetCreate();
  Net net;
  NetGet(n, &net);
  net.name = NameCreate(name);
  net.flags = 0;
  NetPut(n, &net);
  R().netByName[name] = n;
  return n;
}

// One connection record, allocated on first use and shared by later calls. Its contents last only
// until readConnection clears it for the next pin pair.
Conn &connBuffer() {
  static auto c = std::make_unique<Conn>();
  return *c;
}

int askOkCancel(const char *text) {
  // With this flag set the answer is OK, without a box and without logging the text.
  if (Flags['b' - 'a']) return 1;
  const bool ok = platform::MessageBox(platform::Caption(), text, platform::BoxKind::OkCancel,
                                       platform::Button::Ok) == platform::Button::Ok;
  if (ok) OutStr(text);
  return ok ? 1 : 0;
}

// Returns the first pad of the component's footprint with exactly that name, or 0 after logging an
// error. It loads the footprint into the buffer from SymBuffer, replacing what was there.
int16_t padByName(const std::string &pin, int16_t comp) {
  Comp c;
  CompGet(comp, &c);
  Sym &s = SymBuffer();
  SymGet(c.footprint, &s);
  for (int16_t p = 1; p <= s.hdr.pads; ++p)
    if (s.pad[p].name && pin == NameStr(s.pad[p].name)) return p;
  pads::LogLineError(LangStr(41123), c.name ? NameStr(c.name) : "", pin.c_str());
  return 0;
}

// One end of a pin pair, from at in the line: its component and pin.
bool readEnd(const std::string &line, size_t &at, int16_t &comp, int16_t &pin, uint16_t noDot,
             uint16_t noComp) {
  // The dot must come before the next blank. In "U1 U2.3" the first dot belongs to the second end,
  // so the first end is refused instead of being read as "U1 U2".
  const size_t dot = line.find('.', at);
  const size_t blank = line.find_first_of(" \t", at);
  if (dot == std::string::npos || (blank != std::string::npos && blank < dot)) {
    pads::LogLineError("%s", LangStr(noDot));
    return false;
  }
  const std::string ref = line.substr(at, dot - at);
  comp = CompFind(ref.c_str());
  if (comp <= 0) {
    comp = 0;
    pads::LogLineError(LangStr(noComp), ref.c_str());
    return false;
  }
  const std::string pinText =
      line.substr(dot + 1, blank == std::string::npos ? std::string::npos : blank - dot - 1);
  // A component beyond this table, or one with a negative type, counts as having no pin names, and
  // its pin is then read as a number.
  const std::vector<int32_t> &types = R().compPartType;
  const int type = size_t(comp) < types.size() ? types[comp] : -1;
  if (type >= 0 && R().partTypes[type].pinNames > 0) {
    pin = padByName(pinText, comp);
  } else {
    // Text that does not start with a number gives 0, which the range check below rejects like any
    // pin outside the footprint.
    pin = int16_t(std::atoi(pinText.c_str()));
    Comp c;
    CompGet(comp, &c);
    if (pin < 1 || pin > SymPads(c.footprint)) {
      pads::LogLineError(LangStr(41123), ref.c_str(), pinText.c_str());
      pin = 0;
    }
  }
  // Leaves at on the first non-blank character after this end, where the call for the second end
  // starts.
  at = blank == std::string::npos ? line.size() : blank;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    ++at;
  return pin > 0;
}

bool readPinPair(Conn &conn) {
  const std::string &line = pads::TheReader().current;
  // Leading blanks must be skipped here, because readEnd would take one as the end of the
  // reference. A failure at the first end leaves the second unread; the different message numbers
  // tell which end was wrong.
  size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    ++at;
  return readEnd(line, at, conn.compA, conn.pinA, 41125, 41127) &&
         readEnd(line, at, conn.compB, conn.pinB, 41129, 41132);
}

uint32_t layerOf(uint32_t info) { return info >> CORNER_LAYER_SHIFT; }
// Packs layer, via and width into one word and sets no flags, so callers add the locked, latched
// and arc bits themselves. Because the width is masked, a caller may pass a whole info word as
// width to carry over its width.
uint32_t info(uint32_t layer, uint32_t via, uint32_t width) {
  return (layer << CORNER_LAYER_SHIFT) | ((via & 0xFF) << CORNER_VIA_SHIFT) |
         (width & CORNER_WIDTH_MASK);
}

bool definedExactly(const Thru &t, int lo, int hi, int layers) {
  // Layers outside the span must be undefined as well: a via through layers 1 to 4 does not match
  // a request for 1 to 2.
  for (int l = 1; l <= layers; ++l)
    if ((t.pad[l].shape != PAD_UNDEF) != (l >= lo && l <= hi)) return false;
  return true;
}

} // namespace

// The via between two layers: a template via beyond those the file fills
// that spans exactly those layers, else the next such via not yet taken,
// made from via 2 for those layers; a pair once given a via keeps it. Once
// every template via is taken, via 2 stands in, and the run says so.
int16_t ViaForLayers(int l1, int l2) {
  Run &g = R();
  int lo = std::min(l1, l2), hi = std::max(l1, l2);
  // Layer 0 stands for unrouted, so it borrows the other layer: 0 and 3 asks for a via on layer 3
  // alone.
  if (lo == 0) lo = hi;
  Db h;
  DbGet(&h);
  const int layers = std::min<int>(h.layerCount, LEV_MAX);
  Thru t;
  // Only slots already handed out are searched. With viaSlots 5, a first request for layers 1 and
  // 2 takes slot 6, a repeat finds 6 again, and layers 2 and 3 take 7.
  for (int16_t v = int16_t(g.viaSlots + 1); v <= g.lastViaPadstack && v <= h.viaCount; ++v) {
    ThruGet(v, &t);
    if (definedExactly(t, lo, hi, layers)) return v;
  }
  if (g.lastViaPadstack + 1 > h.viaCount) {
    pads::LogLineWarning("%s", LangStr(41134));
    // The minimum keeps the number within the stored vias when there are fewer than two.
    return int16_t(std::min<int>(2, h.viaCount));
  }
  const int16_t v = int16_t(++g.lastViaPadstack);
  Thru two;
  ThruGet(2, &two);
  ThruGet(v, &t);
  // Slots beyond the board's layers are reset too, so nothing is left over from the template. The
  // via keeps its other fields, because it was loaded before its pads are replaced.
  for (int l = 1; l < LEV_SLOTS; ++l)
    t.pad[l] = l >= lo && l <= hi ? two.pad[l] : PadShape{};
  ThruPut(v, &t);
  return v;
}

// Looks only at the slots the file fills, not at the template vias above them. The match is exact,
// and 0 means no such via.
int16_t ViaByName(const char *name) {
  for (int16_t v = 1; v <= R().viaSlots; ++v) {
    Thru t;
    ThruGet(v, &t);
    if (t.name && !std::strcmp(NameStr(t.name), name)) return v;
  }
  return 0;
}

namespace {

// Two more corners at the middle of an arc of half a turn or more, and the
// centre again, so that each piece of the arc turns less than half a turn.
int addCrnInArc(Conn &conn, int h, int sweep, int start) {
  // Expects the arc's centre at h - 1 and its start at h - 2. It writes the corners h to h + 2 and
  // returns the new count, after which the caller adds the arc's end.
  if (h - 1 > 998 || h < 2) {
    LogStr("AddCrnInArc");
    pads::LogLineError("%s", LangCache(41147));
    return -1;
  }
  const ConnCorner c = conn.corner[h - 1], s = conn.corner[h - 2];
  const int32_t r = Clamp32(int64_t(std::hypot(double(s.x) - c.x, double(s.y) - c.y)));
  // Angles are in minutes, 21600 to the full turn. Start 0 with sweep 16200 puts the middle at
  // 8100, or 135 degrees; start 5400 with sweep -16200 gives -2700, which becomes 18900.
  int a = int16_t(start + sweep / 2);
  if (a < 0) a += 21600;
  OutFormat("angle %d startAngle %d", sweep, start);
  int32_t mx, my;
  // At the quarter turns the point follows from the centre and radius alone, without sine or
  // cosine.
  if (a == 0 || a == 21600)
    mx = c.x + r, my = c.y;
  else if (a == 5400 || a == -16200)
    mx = c.x, my = c.y + r;
  else if (a == 10800 || a == -10800)
    mx = c.x - r, my = c.y;
  else if (a == 16200 || a == -5400)
    mx = c.x, my = c.y - r;
  else {
    const double phi = a * M_PI / 10800.0;
    mx = Clamp32(int64_t(c.x) + int64_t(r * std::cos(phi)));
    my = Clamp32(int64_t(c.y) + int64_t(r * std::sin(phi)));
  }
  // The middle is stored twice, once as the end of the first half and once as the start of the
  // second. The arc then runs start, centre, middle, middle, centre, end, with the layer and width
  // of the first centre and no via.
  const uint32_t prev = conn.corner[h - 1].info;
  const uint32_t plain = info(layerOf(prev), 0, prev) | CORNER_LOCKED | CORNER_LATCHED;
  conn.corner[h] = {mx, my, plain};
  conn.corner[h + 1] = {mx, my, plain};
  conn.corner[h + 2] = {
      c.x, c.y, info(layerOf(plain), 0, plain) | CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC};
  return h + 3;
}

struct CornerRead {
  // The number of fields sscanf stored. readCorners uses it to tell whether the line gave a width.
  int values = 0;
  int32_t x = 0, y = 0, width = 0;
  int layer = 0;
  // A line without a letter keeps T, for which viaAt picks via 1.
  char letter = 'T';
  std::string word;
};

// A corner line that stops short keeps the PADS layer of the line before
// it (its width is the running width); an arc's direction is the last word
// of its line, after any width and arc values.
CornerRead readCorner(const std::string &line, int previousLayer) {
  Run &g = R();
  CornerRead c;
  c.layer = previousLayer;
  LineWords w(line, 1);
  // The field read with %*d is skipped and not counted, so a width means at least 4 values in the
  // newer form and 5 in the older ones. BASIC widths are divided down to whole user units here,
  // which is why ScaleBasicBoard leaves them alone.
  if (g.newRouteFormat) {
    c.values =
        std::sscanf(line.c_str(), "%d %d %d %d %*d %s", &c.x, &c.y, &c.layer, &c.width, w[0]);
    c.width /= 38100;
  } else if (g.basicUnits) {
    c.values = std::sscanf(line.c_str(), "%d %d %c %d %d %*d %s", &c.x, &c.y, &c.letter, &c.layer,
                           &c.width, w[0]);
    c.width /= 38100;
  } else {
    c.values =
        std::sscanf(line.c_str(), "%d %d %c %d %d", &c.x, &c.y, &c.letter, &c.layer, &c.width);
  }
  c.word = w[0];
  // Finds the last word by stepping back over trailing blanks. Only CW or CCW replaces the word
  // read above, so a via name stays; a blank line gives an empty word.
  const size_t end = line.find_last_not_of(" \t");
  const size_t start = line.find_last_of(" \t", end);
  const std::string last =
      end == std::string::npos
          ? ""
          : line.substr(start == std::string::npos ? 0 : start + 1,
                        end - (start == std::string::npos ? 0 : start + 1) + 1);
  if (last == "CW" || last == "CCW") c.word = last;
  return c;
}

// The via where a route changes from layer prev to layer next.
int viaAt(const CornerRead &c, int prev, int next) {
  Run &g = R();
  int via;
  if (g.newRouteFormat)
    via = ViaByName(c.word.c_str());
  else if (c.letter == 'B')
    via = ViaForLayers(prev, next);
  else if (c.letter == 'M')
    via = g.viaSlots;
  else
    via = 1;
  // A change to or from layer 0 has an unrouted side. The question is asked once, and the answer
  // holds for later routes of the run. The via is already chosen by then, so a template slot may
  // have been taken even if the via is dropped.
  if (prev == 0 || next == 0) {
    if (!g.viaAsked) {
      g.viaAsked = true;
      g.viaDropped = askOkCancel(LangStr(41102)) == 1;
    }
    if (g.viaDropped) via = 0;
  }
  return via;
}

// The corner lines of a route, up to the one on layer 31.
bool readCorners(Conn &conn, int32_t &width) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  const int64_t cf = g.basicUnits ? 1 : g.coordinateFactor;
  // h counts the corners stored so far, and centre is the index of an arc centre still waiting for
  // its end, or -1. prevArcEnd starts at -10 so that it cannot equal h - 1 before an arc has
  // ended.
  int h = 0, prevArcEnd = -10, centre = -1;
  bool clockwise = false;
  int start = 0, padsLayer = 0;
  for (;;) {
    if (pads::LineIn() != 0 || !rd.open) {
      pads::LogLineError("%s", LangCache(41133));
      return false;
    }
    const CornerRead c = readCorner(rd.current, padsLayer);
    padsLayer = c.layer;
    int lev = 0;
    // Layers 0 and 31 are markers, for unrouted and for the last corner, and have no board layer
    // to look up.
    if (c.layer != 0 && c.layer != 31) {
      lev = PadsLayerLev(c.layer);
      if (lev <= 0) {
        pads::LogLineError("%s", LangCache(41131));
        return false;
      }
    }
    // One line can add four corners: three from addCrnInArc and the arc's end. Past this check h
    // is at most CONN_MAX_CORNERS - 4, so h to h + 3 still fit.
    if (h >= CONN_MAX_CORNERS - 3) {
      LogStr(g.newRouteFormat ? "getNewConnSegs" : "getConnSeg2");
      pads::LogLineError("%s", LangCache(41141));
      return false;
    }
    const int32_t x = Clamp32(c.x * cf), y = Clamp32(c.y * cf);
    const bool arcWord = c.word == "CW" || c.word == "CCW";
    // A line with a direction word gives the centre of an arc, not a point on the route. The
    // corner before it is the arc's start and the next line is its end, so a corner must already
    // exist.
    if (g.basicUnits && arcWord && h > 0) {
      clockwise = c.word == "CW";
      if (prevArcEnd == h - 1 && h >= 3 && x != conn.corner[h - 3].x && y != conn.corner[h - 3].y) {
        // Repeats the end of the previous arc as the start of this one, without the arc flag, the
        // same doubling addCrnInArc uses at its middle.
        conn.corner[h] = conn.corner[h - 1];
        conn.corner[h].info = (conn.corner[h].info & ~CORNER_ARC) | CORNER_LOCKED | CORNER_LATCHED;
        ++h;
      }
      start = tr::VectorAngle(int64_t(conn.corner[h - 1].x) - x, int64_t(conn.corner[h - 1].y) - y);
      const uint32_t prev = conn.corner[h - 1].info;
      conn.corner[h] = {x, y,
                        info(layerOf(prev), 0, prev) | CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC};
      conn.flags |= CONN_FLAG_ARC;
      centre = h++;
      continue;
    }
    // The last line, on layer 31, takes the layer of the corner before it, so it causes no layer
    // change and no via.
    uint32_t layer = c.layer == 31 ? (h > 0 ? layerOf(conn.corner[h - 1].info) : 0) : uint32_t(lev);
    const int32_t w = c.values >= (g.newRouteFormat ? 4 : 5) ? c.width : width;
    int via = 0;
    if (centre >= 0) {
      const ConnCorner ctr = conn.corner[centre];
      int end = tr::VectorAngle(int64_t(x) - ctr.x, int64_t(y) - ctr.y);
      // An end at angle 0 counts as a full turn, and negative angles are brought up by one turn.
      // The sweep is then given the sign of the direction: clockwise from 5400 to 0 gives 21600 -
      // 5400 = 16200, which becomes -5400, a quarter turn.
      if (end == 0) end = 21600;
      if (start < 0) start += 21600;
      if (end < 0) end += 21600;
      int sweep = end - start;
      if (clockwise && sweep > 0) sweep -= 21600;
      if (!clockwise && sweep < 0) sweep += 21600;
      OutFormat("Sa %d Ea %d angle %d", start, end, sweep);
      // Half a turn is split as well: counter-clockwise from 16200 to 5400 gives -10800, which
      // becomes 10800. The returned h is where the arc's end goes.
      if (sweep >= 10800 || sweep <= -10800) {
        h = addCrnInArc(conn, h, sweep, start);
        if (h < 0) return false;
      }
      conn.corner[h] = {x, y, info(layer, 0, uint32_t(w)) | CORNER_LOCKED | CORNER_LATCHED};
      prevArcEnd = h;
      centre = -1;
      clockwise = false;
    } else {
      if (c.layer != 31 && h > 0 && layer != layerOf(conn.corner[h - 1].info))
        via = viaAt(c, int(layerOf(conn.corner[h - 1].info)), int(layer));
      conn.corner[h] = {x, y, info(layer, uint32_t(via), uint32_t(w))};
    }
    // At a corner with a via the running width stays as it was, so a following line without a
    // width uses the one from before the via.
    if (!via) width = w;
    ++h;
    if (c.layer == 31) break;
  }
  conn.corners = int16_t(h);
  return true;
}

// One pin pair, with its corner lines in a route; stored as a connection.
bool readConnection(int16_t net, int32_t &width) {
  Run &g = R();
  Conn &conn = connBuffer();
  // The shared record still holds the previous pin pair. Clearing it leaves corners at 0, which is
  // how a pair from *CONNECTION* is stored as unrouted.
  std::memset(&conn, 0, sizeof conn);
  if (!readPinPair(conn)) return false;
  if (g.routeMode && !readCorners(conn, width)) return false;
  if (conn.corners > 0) {
    Comp a, b;
    CompGet(conn.compA, &a);
    CompGet(conn.compB, &b);
    SymPad pa, pb;
    SymGetPad(&a, conn.pinA, &pa);
    SymGetPad(&b, conn.pinB, &pb);
    // The pads' positions replace the file's first and last points, so that the route ends exactly
    // on its pins.
    conn.corner[0].x = pa.x, conn.corner[0].y = pa.y;
    conn.corner[conn.corners - 1].x = pb.x, conn.corner[conn.corners - 1].y = pb.y;
    // One arc locks the whole routed part of the connection, not just the arc's own corners.
    if (conn.flags & CONN_FLAG_ARC)
      for (int k = 0; k < conn.corners; ++k)
        if (layerOf(conn.corner[k].info)) conn.corner[k].info |= CORNER_LOCKED | CORNER_LATCHED;
    // Two corners starting on layer 0 are just a straight unrouted line, so the pair is stored
    // without corners, as from *CONNECTION*.
    if (conn.corners == 2 && layerOf(conn.corner[0].info) == 0) conn.corners = 0;
  }
  conn.net = net;
  // The record is created only after the whole pair has been read, so a bad line leaves no empty
  // connection behind.
  const int16_t n = ConnCreate();
  ConnPut(n, &conn);
  frame::StatusPrintf(10, LangStr(41110), int(n));
  return true;
}

struct SignalLine {
  int values = 0;
  std::string name;
  int32_t width = 0, second = 0, spacing = 0;
};

SignalLine readSignal(const std::string &line) {
  LineWords w(line, 1);
  SignalLine s;
  int unused = 0;
  // The keyword is skipped and not counted, so 2 values mean a name and a width, the least
  // readSignals accepts.
  s.values = std::sscanf(line.c_str(), "%*s %s %d %d %d %d", w[0], &s.width, &unused, &s.second,
                         &s.spacing);
  if (R().basicUnits) s.width /= 38100, s.second /= 38100, s.spacing /= 38100;
  s.name = w[0];
  return s;
}

int16_t takeNet(const SignalLine &s) {
  // A signal that appears in both sections uses one net; a later positive width replaces the
  // earlier one.
  int16_t n = NetByName(s.name.c_str());
  if (n < 0) n = createNet(s.name.c_str());
  Net net;
  NetGet(n, &net);
  // Without a positive width, 10 is stored and the minimum and maximum stay as they are.
  if (s.width <= 0) {
    net.W = 10;
  } else {
    const uint16_t w = uint16_t(std::min<int32_t>(s.width, 65535));
    net.minWidth = net.W = net.maxWidth = w;
    // The second width widens the range on one side: width 12 with second 8 gives 8 to 12, and
    // with second 20 gives 12 to 20. Both are capped at 65535 to fit 16 bits.
    if (s.second > 0) {
      const uint16_t w2 = uint16_t(std::min<int32_t>(s.second, 65535));
      if (w < w2) net.maxWidth = w2;
      if (w > w2) net.minWidth = w2;
    }
  }
  NetPut(n, &net);
  NetGet(n, &net);
  Attr a{};
  a.kind = ATTR_NET_SPACE;
  a.ownerKind = KIND_NET;
  a.secondKind = KIND_NOATTR;
  a.owner = n;
  a.sub = 0;
  a.string = net.name;
  a.Uid = net.id;
  a.value = s.spacing;
  AttrPut(&a);
  return n;
}

// The signals of either section: a *SIGNAL* line, then its pin pairs.
int readSignals(bool routes) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  LogStr(LangStr(routes ? 41120 : 41115));
  // Tells readConnection whether corner lines follow a pin pair.
  g.routeMode = routes;
  // r carries the code of the line last read. The inner loop leaves on a *SIGNAL* line that is
  // still current, so the outer loop uses it without reading another.
  int r = pads::LineIn();
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    if (r != pads::kSignal) return rd.open || r ? r : 0;
    const SignalLine s = readSignal(rd.current);
    if (s.values < 2) {
      pads::LogLineError("%s", LangCache(routes ? 41145 : 41143));
      return -1;
    }
    const int16_t net = takeNet(s);
    // Passed by reference through the pin pairs, so a width set by the corners of one pair carries
    // on into the next until a new signal resets it.
    int32_t width = s.width;
    for (;;) {
      r = pads::LineIn();
      if (r == pads::kSignal) break;
      // Any section keyword ends the section: a *ROUTE* section may follow
      // the *CONNECTION* section directly.
      if (r > pads::kRemark) return r;
      if (!rd.open) return 0;
      if (!readConnection(net, width)) return -1;
    }
  }
}

} // namespace

// Both parsers return the keyword code that ended the section, so the caller can go straight on to
// the next one. They return 0 on an interrupt or when the reader closes, and -1 at the first bad
// signal line or pin pair.
int ParseConnection() { return readSignals(false); }
int ParseRoute() { return readSignals(true); }

} // namespace padsimp
