// The connections (".CON") and routes (".ROU") of a CadStar board.
//
// A connection line joins its first pin to each further pin, under a track
// code and, optionally, a quoted net name. Pins without a named net go into
// automatic nets per code ("code-index"), merged when a connection joins
// two of them; after the section the merged-away numbers are closed up. A
// route replaces the connection whose ends lie where the route starts and
// ends; connections are indexed by their ends, so each route is found by one
// lookup, in the order the file lists them.
#include <cctype>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_import.h"
#include "translators/cadstar/cdi_partlist.h"

namespace cadstar {
namespace {

Conn g_conn, g_route;

struct NexEntry {
  int16_t next = 0;
  int16_t code = -1;
};

// The nets of one ".CON" section: merges and the codes they were made under.
struct NetTables {
  std::vector<NexEntry> nex;
  std::unordered_set<int16_t> named;
  NexEntry &at(int16_t net) {
    if (net >= int16_t(nex.size())) nex.resize(size_t(net) + 100);
    return nex[size_t(net)];
  }
};
NetTables g_nets;

// Reads connection c into g_conn; false when it holds no record.
bool connExists(int16_t c) {
  ConnGet(c, &g_conn);
  return g_conn.compA != 0 || g_conn.compB != 0;
}

int16_t netCount() {
  Db h;
  DbGet(&h);
  return h.netCount;
}

bool startsWith(const char *line, const char *word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// A width in thousandths as the board holds it.
uint16_t boardWidth(int32_t thousandths) {
  const int32_t w = thousandths * kUnit;
  return uint16_t(w < 0 ? 0 : w > 65535 ? 65535 : w);
}

void setNetWidth(Net &n, int code) {
  const int16_t w = trackWidth(code, -1);
  n.W = n.minWidth = n.maxWidth = boardWidth(w);
  if (w == 0)
    n.flags |= NET_FLAG_DISABLED | NET_FLAG_NOSHOVE | NET_FLAG_NORIPUP | NET_FLAG_NOSHARE |
               NET_FLAG_NORECONNECT;
}

int16_t makeNet(const std::string &name, int code) {
  const int16_t net = NetCreate();
  Net n;
  NetGet(net, &n);
  n.name = NameCreate(name.c_str());
  setNetWidth(n, code);
  NetPut(net, &n);
  g_nets.at(net).code = int16_t(code);
  return net;
}

bool resolveNet(int16_t &net) {
  const int16_t count = netCount();
  if (net < 1 || net > count) {
    LogLineError(Msg<5711>(int(net)).c_str());
    return true;
  }
  const int16_t start = net;
  int guard = 0;
  while (g_nets.at(net).next != 0 && g_nets.at(net).next != net && guard++ < 32767) {
    net = g_nets.at(net).next;
    if (net < 1 || net > count) {
      LogLineError(Msg<5713>(int(net)).c_str());
      net = start;
      return true;
    }
  }
  return net == start;
}

// Whether the number before the hyphen of the net's name is code.
bool automaticOfCode(int16_t net, int code) {
  Net n;
  NetGet(net, &n);
  const char *name = n.name ? NameStr(n.name) : "";
  if (DebugMode) OutFormat("Net name %s, number %d", name, int(net));
  if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  return std::atoi(name) == code && std::strchr(name, '-') != nullptr;
}

int16_t connOfPin(int16_t comp, int16_t pin, int code) {
  for (int16_t c = ConnFind(comp, pin, 0); c; c = ConnFind(comp, pin, c)) {
    ConnGet(c, &g_conn);
    if (g_nets.named.count(g_conn.net) || automaticOfCode(g_conn.net, code)) return c;
  }
  return 0;
}

// The net of a connection after its merges; the connection is stored again
// when its net changed.
int16_t resolvedNetOf(int16_t conn) {
  ConnGet(conn, &g_conn);
  int16_t net = g_conn.net;
  if (!resolveNet(net)) {
    g_conn.net = net;
    ConnPut(conn, &g_conn);
  }
  return net;
}

// Whether pin is a pad of the component's footprint.
bool pinOnFootprint(int16_t comp, int16_t pin) {
  Comp c;
  CompGet(comp, &c);
  return pin >= 1 && pin <= SymPads(c.footprint);
}

void makeConnection(const std::string &name1, int16_t pin1, const std::string &name2, int16_t pin2,
                    int16_t net, int code) {
  const int16_t c1 = CompFind(name1.c_str()), c2 = CompFind(name2.c_str());
  // A connection to no component, or to no pin, cannot be routed nor
  // written back: it is reported and not made.
  if (!c1) return LogLineError(Msg<5717>(name1.c_str()).c_str());
  if (!c2) return LogLineError(Msg<5719>(name2.c_str()).c_str());
  if (!pinOnFootprint(c1, pin1)) return LogLineError(Msg<5722>(name1.c_str()).c_str());
  if (!pinOnFootprint(c2, pin2)) return LogLineError(Msg<5722>(name2.c_str()).c_str());
  if (net == 0) {
    const int16_t a = connOfPin(c1, pin1, code), b = connOfPin(c2, pin2, code);
    if (!a && !b) {
      char autoName[32];
      Db h;
      DbGet(&h);
      std::snprintf(autoName, sizeof autoName, "%d-%d", code, h.netCount + 1);
      net = makeNet(autoName, code);
    } else if (!a || !b) {
      net = resolvedNetOf(a ? a : b);
    } else {
      int16_t na = resolvedNetOf(a), nb = resolvedNetOf(b);
      if (na != nb) {
        const int16_t low = std::min(na, nb), high = std::max(na, nb);
        g_nets.at(low).next = high;
        const int16_t moved = na == low ? a : b;
        ConnGet(moved, &g_conn);
        g_conn.net = high;
        ConnPut(moved, &g_conn);
      }
      net = std::max(na, nb);
    }
  }
  const int16_t conn = ConnCreate();
  ConnGet(conn, &g_conn);
  g_conn.compA = c1;
  g_conn.pinA = pin1;
  g_conn.compB = c2;
  g_conn.pinB = pin2;
  g_conn.net = net;
  g_conn.corners = 0;
  g_conn.corner[0].info = boardWidth(trackWidth(code, -1));
  ConnPut(conn, &g_conn);
  TheImport().lastConn = conn;
}

struct PinRef {
  std::string comp;
  int16_t pin = 0;
};

// One pin of a connection line; false at the line's end.
bool readPinRef(const char *&p, PinRef &pin) {
  p = skipWhite(p);
  if (*p == '/') p = skipWhite(p + 1);
  if (!*p) return false;
  const char *start = p;
  while (std::isalnum(static_cast<unsigned char>(*p)))
    ++p;
  pin.comp.assign(start, p);
  p = skipWhite(p);
  start = p;
  while (std::isalnum(static_cast<unsigned char>(*p)))
    ++p;
  const std::string designator(start, p);
  // Anything else on the line is passed over to the next blank.
  if (*p && !IsBlank(*p) && *p != '/') p = skipWord(p);
  bool digits = !designator.empty();
  for (char c : designator)
    digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits)
    pin.pin = int16_t(std::min(std::atoi(designator.c_str()), 32767));
  else
    pin.pin =
        designator.empty()
            ? 0
            : int16_t(PinLookUp(NameCreate(designator.c_str()), NameCreate(pin.comp.c_str())));
  return !pin.comp.empty() || !designator.empty();
}

void readConnectionLine(const char *p, int16_t net, int code) {
  PinRef first, other;
  if (!readPinRef(p, first)) return;
  while (readPinRef(p, other)) {
    const bool letters = std::isalpha(static_cast<unsigned char>(first.comp[0])) &&
                         !other.comp.empty() &&
                         std::isalpha(static_cast<unsigned char>(other.comp[0]));
    if (first.comp.empty() || !letters) return LineWarning(Msg<5731>().c_str());
    if (TheImport().debugCon && DebugMode)
      OutFormat("PARSECON: comp1Name %s, pin %d, comp2Name %s, pin %d, code %d\n",
                first.comp.c_str(), int(first.pin), other.comp.c_str(), int(other.pin), code);
    makeConnection(first.comp, first.pin, other.comp, other.pin, net, code);
  }
}

void createNetWidths(int16_t newCount, const std::vector<int16_t> &newIndex) {
  Import &im = TheImport();
  Db h;
  DbGet(&h);
  for (size_t old = 1; old < newIndex.size(); ++old) {
    const int16_t net = newIndex[old];
    if (net < 1 || net > newCount || g_nets.at(int16_t(old)).next != 0) continue;
    const int code = g_nets.at(int16_t(old)).code;
    if (code < 0 || code >= kTrackCodes || !im.trackCodeFlag[code]) continue;
    if (DebugMode) OutFormat("createNetWidths:net %d cod %d BOOL %d", int(net), code, 1);
    for (int16_t l = 1; l <= h.layerCount; ++l) {
      if (!(LevFlags(l) & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED))) continue;
      const int16_t w = trackWidthAt(code, l);
      // A layer without a width for the code has no rule to write.
      if (w < 0) continue;
      Attr a;
      AttrGet(ATTR_NETWIDTH_BY_LEV, KIND_NET, net, l, &a);
      a.kind = ATTR_NETWIDTH_BY_LEV;
      a.ownerKind = KIND_NET;
      a.owner = net;
      a.sub = l;
      a.secondKind = 6;
      a.value = int32_t(w) * kUnit;
      AttrPut(&a);
    }
  }
}

// Closes the numbers of merged-away nets: the highest standing net takes
// the lowest free number, until the two meet.
void RenumNet() {
  const int16_t count = netCount();
  Db h;
  DbGet(&h);
  for (int16_t c = 1; c <= h.connCount; ++c)
    if (connExists(c)) resolvedNetOf(c);
  std::vector<int16_t> newIndex(size_t(count) + 1);
  for (int16_t n = 0; n <= count; ++n)
    newIndex[size_t(n)] = n;
  int16_t low = 1, top = count;
  auto merged = [&](int16_t n) { return g_nets.at(n).next != 0; };
  for (;;) {
    while (low <= count && !merged(low))
      ++low;
    while (top >= 1 && merged(top))
      --top;
    if (low > top) break;
    newIndex[size_t(top)] = low;
    newIndex[size_t(low)] = 0;
    ++low;
    --top;
  }
  int16_t standing = 0;
  for (int16_t n = 1; n <= count; ++n)
    if (!merged(n)) ++standing;
  if (TheImport().debugCon && DebugMode)
    OutFormat("RenumNet top %d, bottom %d", int(top), int(low));
  Net rec;
  for (int16_t n = 1; n <= count; ++n)
    if (!merged(n) && newIndex[size_t(n)] != n) {
      NetGet(n, &rec);
      NetPut(newIndex[size_t(n)], &rec);
    }
  DbGet(&h);
  for (int16_t c = 1; c <= h.connCount; ++c) {
    if (!connExists(c)) continue;
    if (g_conn.net < 1 || g_conn.net > count) continue;
    const int16_t to = newIndex[size_t(g_conn.net)];
    if (to != g_conn.net && to > 0) {
      g_conn.net = to;
      ConnPut(c, &g_conn);
    }
  }
  createNetWidths(standing, newIndex);
  // The numbers above the standing nets now hold no connection.
  for (int16_t n = count; n > standing; --n)
    NetDelete(n);
}

} // namespace

void parseCon() {
  Reader &r = TheReader();
  Import &im = TheImport();
  g_nets = NetTables{};
  g_nets.at(netCount());
  int code = -1;
  int16_t net = 0;
  for (;;) {
    if (im.lastConn % 10 == 0) {
      frame::StatusPrintf(12, "%s", Msg<5723>(int(im.lastConn)).c_str());
      if (frame::AskInterrupt()) {
        im.interrupted = true;
        break;
      }
    }
    if (!nextDataLine()) break;
    const char *p = Current();
    if (p[0] == '.') {
      if (startsWith(p, ".COD")) {
        int16_t v = 0, ok = 0;
        int32_t errors = 0;
        readInt(p + 4, v, ok, errors);
        if (ok == 1 && v >= 0 && v < kTrackCodes)
          code = v;
        else
          LineWarning(Msg<5725>().c_str());
        net = 0;
      } else if (startsWith(p, ".REM")) {
        net = 0;
      } else if (!startsWith(p, ".REF")) {
        break;
      }
      r.pending = false;
      continue;
    }
    r.pending = false;
    if (p[0] == '"') {
      const char *end = std::strchr(p + 1, '"');
      const std::string name = end ? std::string(p + 1, end) : std::string(p + 1);
      net = NetFind(name.c_str());
      if (!net) {
        net = makeNet(name, code);
        g_nets.named.insert(net);
      }
      continue;
    }
    if (code < 0) {
      LineWarning(Msg<5727>().c_str());
      continue;
    }
    const std::string line = p;
    readConnectionLine(line.c_str(), net, code);
  }
  if (DebugMode) OutStr("End of conn section");
  RenumNet();
  frame::StatusPrintf(12, "%s", Msg<5733>(int(im.lastConn)).c_str());
  g_nets = NetTables{};
}

// ---- Routes --------------------------------------------------------------

namespace {

using Ends = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// The connections up to the last one made, by their two end corners.
std::map<Ends, std::vector<int16_t>> indexConnections(int16_t last) {
  std::map<Ends, std::vector<int16_t>> index;
  for (int16_t c = 1; c <= last; ++c) {
    if (!connExists(c) || g_conn.corners < 1) continue;
    const ConnCorner &a = g_conn.corner[0], &b = g_conn.corner[g_conn.corners - 1];
    index[{a.x, a.y, b.x, b.y}].push_back(c);
  }
  return index;
}

struct RouteState {
  int code = -1;
  uint16_t width = 0;
  int16_t layer = 1;
  int corners = 0;
  bool first = true;
  bool neck = false;
  int routes = 0;
  int16_t searchStart = 1;
  bool overflow = false; // the route has been said to be too long
};

void matchRoute(RouteState &s, const std::map<Ends, std::vector<int16_t>> &index) {
  const ConnCorner &a = g_route.corner[0], &b = g_route.corner[s.corners - 1];
  int16_t found = 0;
  auto it = index.find({a.x, a.y, b.x, b.y});
  if (it != index.end()) {
    auto at = std::lower_bound(it->second.begin(), it->second.end(), s.searchStart);
    if (at != it->second.end()) found = *at;
  }
  if (found) {
    ConnGet(found, &g_conn);
    g_route.compA = g_conn.compA;
    g_route.compB = g_conn.compB;
    g_route.pinA = g_conn.pinA;
    g_route.pinB = g_conn.pinB;
    g_route.net = g_conn.net;
    g_route.corners = int16_t(s.corners);
    if (s.neck)
      for (int k = 0; k < s.corners - 1; ++k)
        g_route.corner[k].info =
            (g_route.corner[k].info | CORNER_LOCKED) & ~(CORNER_LATCHED | CORNER_ARC);
    s.neck = false;
    ConnPut(found, &g_route);
    if (TheImport().debugRou && DebugMode) OutFormat("conn %d matches", int(found));
    s.searchStart = int16_t(found + 1);
  } else {
    LogLineError(Msg<5749>().c_str());
    s.searchStart = 1;
    s.neck = false;
  }
  DbDefault(KIND_CONN, &g_route, 0);
  g_route.corners = 0;
  s.corners = 0;
  s.overflow = false;
  ++s.routes;
  frame::StatusPrintf(14, "%s", Msg<5751>(s.routes).c_str());
}

uint32_t layerBits(int16_t layer) {
  return layer > 0 ? (uint32_t(layer) << CORNER_LAYER_SHIFT) & CORNER_LAYER_MASK : 0;
}

void readCorner(RouteState &s, const char *p, const std::map<Ends, std::vector<int16_t>> &index) {
  int16_t x = 0, y = 0, ok = 0;
  int32_t errors = 0;
  const char *q = ParseDec2Mils(p, x, ok, errors);
  q = ParseDec2Mils(q, y, ok, errors);
  if (errors) return LineWarning(Msg<5741>().c_str());
  // A route longer than a connection holds keeps its last corner in the
  // last slot, so that it still ends where it ends.
  int slot = s.corners;
  if (slot >= CONN_MAX_CORNERS) {
    if (!s.overflow) LineWarning(Msg<5747>().c_str());
    s.overflow = true;
    slot = CONN_MAX_CORNERS - 1;
  }
  ConnCorner &c = g_route.corner[slot];
  c.x = int32_t(x) * kUnit;
  c.y = int32_t(y) * kUnit;
  q = skipWhite(q);
  if (!*q) {
    c.info = (s.width & CORNER_WIDTH_MASK) | layerBits(s.layer);
    s.corners = slot + 1;
    s.first = true;
    return matchRoute(s, index);
  }
  if (*q != 'L') {
    LineWarning(Msg<5743>().c_str());
    if (s.first) return;
  }
  const int16_t before = s.layer;
  int16_t number = 0, via = 0;
  int32_t layerErrors = 0;
  q = readInt(q + 1, number, ok, layerErrors);
  if (DebugMode && TheImport().debugRou) OutFormat("EXTLAYER is: %d", int(number));
  int16_t layer = before;
  if (layerErrors) {
    LineWarning(Msg<5745>().c_str());
    if (s.first) return;
  } else if (number < 1 || number > kCadLayers) {
    LineWarning(Msg<5746>().c_str());
    if (s.first) return;
  } else {
    layer = singleBoardLayer(number);
    s.layer = layer;
    if (layer != before && !s.first) via = 1;
  }
  q = skipWhite(q);
  if (*q == 'U') {
    layer = 0;
    q = skipWhite(q + 1);
  }
  if (*q == 'N') {
    s.neck = true;
    s.width = boardWidth(neckWidth(s.code, s.layer));
    q = skipWhite(q + 1);
  }
  if (*q == 'V') {
    int16_t a = 0, b = 0;
    int32_t viaErrors = 0;
    q = readInt(q + 1, a, ok, viaErrors);
    if (*q) ++q;
    readInt(q, b, ok, viaErrors);
    if (viaErrors)
      LineWarning(Msg<5759>().c_str());
    else if (b < 0 || b >= kLayerPairs)
      LineWarning(Msg<5760>().c_str());
    else
      via = int16_t(b + 1);
  }
  // A via the board has no padstack for would be refused with the route.
  Db h;
  DbGet(&h);
  if (via > h.viaCount) {
    LineWarning(Msg<5761>().c_str());
    via = 0;
  }
  c.info =
      (s.width & CORNER_WIDTH_MASK) | (uint32_t(via & 0xff) << CORNER_VIA_SHIFT) | layerBits(layer);
  s.first = false;
  s.width = boardWidth(trackWidth(s.code, -1));
  s.corners = slot + 1;
}

} // namespace

void parseRou() {
  Reader &r = TheReader();
  const auto index = indexConnections(TheImport().lastConn);
  RouteState s;
  DbDefault(KIND_CONN, &g_route, 0);
  g_route.corners = 0;
  while (!frame::AskInterrupt()) {
    if (!nextDataLine()) {
      if (DebugMode) OutStr("End parse ROU section");
      return;
    }
    const char *p = Current();
    if (p[0] == '.') {
      if (startsWith(p, ".COD")) {
        int16_t v = 0, ok = 0;
        int32_t errors = 0;
        readInt(p + 4, v, ok, errors);
        if (ok == 1 && v >= 0 && v < kTrackCodes) {
          s.code = v;
          s.width = boardWidth(trackWidth(v, -1));
        } else {
          LineWarning(Msg<5735>().c_str());
        }
      } else if (!startsWith(p, ".REF") && !startsWith(p, ".REM")) {
        if (DebugMode) OutStr("End parse ROU section");
        return;
      }
      r.pending = false;
      continue;
    }
    r.pending = false;
    if (s.code < 0) {
      LineWarning(Msg<5739>().c_str());
      continue;
    }
    if (p[0] == '/') continue;
    const std::string line = p;
    readCorner(s, line.c_str(), index);
  }
  TheImport().interrupted = true;
}

} // namespace cadstar
