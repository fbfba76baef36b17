// NETDEF records: each node becomes a pin of the net handed to the piece
// collector; a node's pin also names the net of the first netless obstacle
// that ends on it. And the nets that loose copper is given at the end.
#include "translators/protel/protel_nets.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

int16_t findOrCreateNet(const std::string &fileName, bool setWidth) {
  const std::string name = BoardNameText(fileName, true);
  int16_t net = NetFind(name.c_str());
  if (net != 0) return net;
  net = NetCreate();
  Net rec;
  NetGet(net, &rec);
  rec.name = NameCreate(name.c_str());
  if (setWidth) rec.W = 10;
  NetPut(net, &rec);
  char text[64];
  kv::MsgFormat<58510>(text, sizeof text, int(net));
  tr::Status(10, text);
  return net;
}

uint64_t pointKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

uint32_t pinKey(int16_t comp, int16_t pin) {
  return (uint32_t(uint16_t(comp)) << 16) | uint16_t(pin);
}

// The netless obstacle (first in index order) that starts or ends at the
// pin takes the pin's net. Obstacles are indexed by their ends as they come.
void AssignObstacleNet(int16_t net, int32_t x, int32_t y) {
  State &s = St();
  Db h;
  DbGet(&h);
  auto o = std::make_unique<Obs>();
  if (s.obstaclesIndexed > h.obsCount) {
    s.netlessByEnd.clear();
    s.obstaclesIndexed = 0;
  }
  for (int16_t i = int16_t(s.obstaclesIndexed + 1); i <= h.obsCount; ++i) {
    ObsGet(i, o.get());
    if (o->net != 0 || o->corners < 1) continue;
    const ObsCorner &a = o->corner[0], &b = o->corner[o->corners - 1];
    s.netlessByEnd[pointKey(a.x, a.y)].push_back(i);
    if (a.x != b.x || a.y != b.y) s.netlessByEnd[pointKey(b.x, b.y)].push_back(i);
  }
  s.obstaclesIndexed = h.obsCount;
  auto it = s.netlessByEnd.find(pointKey(x, y));
  if (it == s.netlessByEnd.end()) return;
  for (int16_t i : it->second) {
    ObsGet(i, o.get());
    if (o->net != 0) continue;
    o->net = net;
    ObsPut(i, o.get());
    return;
  }
}

void addPin(int16_t comp, int16_t pin, int16_t net) {
  auto conn = std::make_unique<Conn>();
  *conn = Conn{};
  conn->compA = comp;
  conn->pinA = pin;
  conn->net = net;
  SegAdd(conn.get());
  St().netOfPin.emplace(pinKey(comp, pin), net);
  Comp c;
  CompGet(comp, &c);
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  AssignObstacleNet(net, pad.x, pad.y);
}

void AddNetNode4(const std::string &netName, const std::string &compName, const std::string &pin) {
  const int16_t net = findOrCreateNet(netName, true);
  const int16_t comp = CompFind(BoardNameText(compName, false).c_str());
  if (comp == 0) return;
  Comp c;
  CompGet(comp, &c);
  const uint32_t pinName = NameFind(BoardNameText(pin, false).c_str());
  if (pinName == 0) return;
  for (int16_t i = SymPads(c.footprint); i >= 1; --i) {
    SymPad pad;
    SymGetPad(&c, i, &pad);
    if (pad.name == pinName) {
      addPin(comp, i, net);
      return;
    }
  }
}

int16_t ComponentByNumber(long number) {
  const auto &list = St().components;
  return number >= 1 && size_t(number) < list.size() ? list[size_t(number)] : 0;
}

// The net's width from the file's width (none gives 10 mils).
void setNetWidth(int16_t net, int32_t width) {
  State &s = St();
  Net rec;
  NetGet(net, &rec);
  const int64_t mils = width > 0 ? int64_t(width) * s.unitFactor / s.userDiv : 10;
  rec.W = uint16_t(mils > 0xFFFF ? 0xFFFF : mils);
  // The store keeps a width within the net's range: the range takes in the
  // width the file gives.
  if (rec.maxWidth < rec.W) rec.maxWidth = rec.W;
  NetPut(net, &rec);
}

void ProcessNetDef2(const std::string &netName, const std::string &compText,
                    const std::string &padText, int32_t width) {
  State &s = St();
  const int16_t net = findOrCreateNet(netName, false);
  setNetWidth(net, width);
  const int16_t comp = ComponentByNumber(std::strtol(compText.c_str(), nullptr, 10));
  if (comp == 0) return;
  const long pad = std::strtol(padText.c_str(), nullptr, 10);
  Comp c;
  CompGet(comp, &c);
  // A pad number the footprint does not have is a fault of the line.
  if (pad < 1 || pad > SymPads(c.footprint)) {
    tr::LogLineError(s.reader, "%s", LangStr(58441));
    return;
  }
  addPin(comp, int16_t(pad), net);
}

bool startsWith(const char *line, char c) { return line[0] == c; }

// The lines from "{" to "}" after the node list.
void skipBraces() {
  State &s = St();
  if (!startsWith(tr::PtRest(s.reader), '{')) {
    tr::PtUnreadLine(s.reader);
    return;
  }
  while (NextLine())
    if (startsWith(tr::PtRest(s.reader), '}')) return;
}

void readNet4(const std::string &name) {
  State &s = St();
  NextLine(); // an integer, not used
  NextLine();
  if (startsWith(tr::PtRest(s.reader), '(')) {
    while (NextLine()) {
      const std::string node = tr::PtRest(s.reader);
      if (!node.empty() && node[0] == ')') break;
      const size_t cut = node.find_first_of("-.");
      if (cut == std::string::npos) continue;
      AddNetNode4(name, node.substr(0, cut), node.substr(cut + 1));
    }
    if (s.reader.endOfInput) return;
    NextLine();
  }
  skipBraces();
}

// The width line: blanks, a sign, digits up to a blank or the end.
bool widthOf(const char *line, int32_t &width) {
  while (*line == ' ')
    ++line;
  const char *p = line;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9')
    ++p;
  if (*p != '\0' && *p != ' ') return false;
  const long v = std::strtol(line, nullptr, 10);
  if (v <= 0) return false;
  width = int32_t(v > INT32_MAX ? INT32_MAX : v);
  return true;
}

void readNet6(const std::string &name) {
  State &s = St();
  int32_t width = 0;
  while (NextLine()) {
    if (startsWith(tr::PtRest(s.reader), '(')) break;
    widthOf(tr::PtRest(s.reader), width);
  }
  // A net whose nodes make no connection (a copy of a board lists only the
  // ends of its connections) still keeps the width the file gives it.
  if (width > 0) setNetWidth(findOrCreateNet(name, false), width);
  while (NextLine()) {
    const std::string node = tr::PtRest(s.reader);
    if (!node.empty() && node[0] == ')') break;
    const size_t blank = node.find(' ');
    ProcessNetDef2(name, node.substr(0, blank),
                   blank == std::string::npos ? "" : node.substr(blank + 1), width);
  }
  if (s.reader.endOfInput) return;
  NextLine();
  skipBraces();
}

} // namespace

void p_net() {
  const std::string name = NextTextLine();
  if (St().version >= 6)
    readNet6(name);
  else
    readNet4(name);
}

namespace {

struct PointKey {
  int32_t x, y;
  bool operator==(const PointKey &o) const { return x == o.x && y == o.y; }
};
struct PointHash {
  size_t operator()(const PointKey &p) const {
    return std::hash<uint64_t>()((uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y));
  }
};

struct Piece {
  std::vector<ConnCorner> corners;
};

size_t findRoot(std::vector<size_t> &parent, size_t i) {
  while (parent[i] != i)
    i = parent[i] = parent[parent[i]];
  return i;
}

// Whether (x, y) on board layer lies on the pad: round pads are circles,
// every other shape the box of its extents. Layer 0 (a via) meets the pad
// on any layer.
bool onPad(int16_t thru, int32_t cx, int32_t cy, int layer, int16_t layers, int32_t x, int32_t y) {
  const int64_t dx = int64_t(x) - cx, dy = int64_t(y) - cy;
  for (int16_t n = 1; n <= layers; ++n) {
    if (layer != 0 && n != layer) continue;
    PadShape p;
    ThruGetLev(thru, n, &p);
    if (p.shape == PAD_UNDEF) continue;
    if (p.shape == PAD_ROUND || p.shape == PAD_THERMAL || p.shape == PAD_ANNULAR) {
      if (dx * dx + dy * dy <= int64_t(p.extent[0]) * p.extent[0]) return true;
    } else if (dx >= -p.extent[0] && dx <= p.extent[2] && dy >= -p.extent[1] && dy <= p.extent[3]) {
      return true;
    }
  }
  return false;
}

// A piece with a corner on the pad (the groups of all such pieces are
// joined), SIZE_MAX when none has.
template <class CellOf>
size_t
padGroup(const std::vector<Piece> &pieces, std::vector<size_t> &parent,
         const std::unordered_map<uint64_t, std::vector<std::pair<size_t, size_t>>> &cornersIn,
         const SymPad &pad, int16_t layers, CellOf cellOf) {
  int32_t reach = 0;
  for (int16_t n = 1; n <= layers; ++n) {
    PadShape p;
    ThruGetLev(pad.thru, n, &p);
    for (int32_t e : p.extent)
      reach = std::max(reach, e);
  }
  reach = std::min(reach, int32_t(1) << 24);
  constexpr int kCellShift = 12;
  size_t found = SIZE_MAX;
  auto visit = [&](const std::vector<std::pair<size_t, size_t>> &in) {
    for (const auto &[i, k] : in) {
      const ConnCorner &c = pieces[i].corners[k];
      const int layer = int(c.info >> CORNER_LAYER_SHIFT);
      if (!onPad(pad.thru, pad.x, pad.y, layer, layers, c.x, c.y)) continue;
      const size_t root = findRoot(parent, i);
      if (found == SIZE_MAX) found = root;
      // A pad joins the groups that end on it.
      else if (root != found)
        parent[root] = found;
    }
  };
  const int64_t x1 = (int64_t(pad.x) - reach) >> kCellShift,
                x2 = (int64_t(pad.x) + reach) >> kCellShift,
                y1 = (int64_t(pad.y) - reach) >> kCellShift,
                y2 = (int64_t(pad.y) + reach) >> kCellShift;
  if ((x2 - x1 + 1) * (y2 - y1 + 1) > int64_t(cornersIn.size())) {
    // A pad wider than the copper around it: the cells that hold corners
    // are fewer than the pad's, and are taken in the order the pad's would
    // be, so the groups come out alike.
    struct Hit {
      int64_t cx, cy;
      const std::vector<std::pair<size_t, size_t>> *in;
    };
    std::vector<Hit> hits;
    for (const auto &[key, in] : cornersIn) {
      const int64_t cx = int32_t(uint32_t(key >> 32)), cy = int32_t(uint32_t(key));
      if (cx >= x1 && cx <= x2 && cy >= y1 && cy <= y2) hits.push_back({cx, cy, &in});
    }
    std::sort(hits.begin(), hits.end(),
              [](const Hit &a, const Hit &b) { return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy; });
    for (const Hit &h : hits)
      visit(*h.in);
    return found;
  }
  for (int64_t cx = x1; cx <= x2; ++cx)
    for (int64_t cy = y1; cy <= y2; ++cy) {
      auto it = cornersIn.find(cellOf(int32_t(cx << kCellShift), int32_t(cy << kCellShift)));
      if (it != cornersIn.end()) visit(it->second);
    }
  return found;
}

} // namespace

void GiveNetsToLooseCopper() {
  std::vector<Piece> pieces;
  auto conn = std::make_unique<Conn>();
  while (SegGet(0, conn.get())) {
    if (conn->corners <= 0) continue;
    Piece p;
    p.corners.assign(conn->corner, conn->corner + conn->corners);
    pieces.push_back(std::move(p));
  }
  if (pieces.empty()) return;

  // Pieces that share a corner are one group.
  std::vector<size_t> parent(pieces.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::unordered_map<PointKey, size_t, PointHash> firstAt;
  for (size_t i = 0; i < pieces.size(); ++i)
    for (const ConnCorner &c : pieces[i].corners) {
      if (c.info & CORNER_ARC) continue;
      auto [it, added] = firstAt.emplace(PointKey{c.x, c.y}, i);
      if (!added) parent[findRoot(parent, i)] = findRoot(parent, it->second);
    }

  // The pads the groups' corners lie on: a track may end anywhere on a
  // pad's copper, not only at its centre.
  constexpr int kCellShift = 12;
  auto cellOf = [](int32_t x, int32_t y) {
    return (uint64_t(uint32_t(x >> kCellShift)) << 32) | uint32_t(y >> kCellShift);
  };
  std::unordered_map<uint64_t, std::vector<std::pair<size_t, size_t>>> cornersIn;
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t k = 0; k < pieces[i].corners.size(); ++k) {
      const ConnCorner &c = pieces[i].corners[k];
      if (!(c.info & CORNER_ARC)) cornersIn[cellOf(c.x, c.y)].push_back({i, k});
    }
  Db h;
  DbGet(&h);
  struct PadOn {
    size_t piece;
    int16_t comp, pin;
  };
  std::vector<PadOn> padsOn;
  for (int16_t comp = 1; comp <= h.compCount; ++comp) {
    Comp c;
    CompGet(comp, &c);
    const int16_t pads = c.footprint ? SymPads(c.footprint) : 0;
    for (int16_t pin = 1; pin <= pads; ++pin) {
      SymPad pad;
      SymGetPad(&c, pin, &pad);
      if (const size_t piece = padGroup(pieces, parent, cornersIn, pad, h.layerCount, cellOf);
          piece != SIZE_MAX)
        padsOn.push_back({piece, comp, pin});
    }
  }
  // Ordered by group, so that the nets are numbered alike in every run.
  std::map<size_t, std::vector<std::pair<int16_t, int16_t>>> pins;
  for (const PadOn &p : padsOn)
    pins[findRoot(parent, p.piece)].push_back({p.comp, p.pin});

  std::unordered_map<size_t, int16_t> netOf;
  int made = 0;
  const std::unordered_map<uint32_t, int16_t> &netOfPin = St().netOfPin;
  for (const auto &[root, list] : pins) {
    // Copper that reaches pins of one of the file's nets is that net's
    // (a net of its own would split the net in two, and the net's own
    // reconnection only meets copper that ends on a pad's centre); copper
    // between pins of two nets is left as it is.
    int16_t named = 0;
    bool two = false;
    for (const auto &[comp, pin] : list)
      if (auto it = netOfPin.find(pinKey(comp, pin)); it != netOfPin.end()) {
        two = two || (named != 0 && named != it->second);
        named = it->second;
      }
    if (two) continue;
    if (named != 0) {
      netOf[root] = named;
      continue;
    }
    // One pin makes no connection: such copper stays unrouted.
    if (list.size() < 2) continue;
    char name[32];
    int16_t net = 0;
    do {
      std::snprintf(name, sizeof name, "NET%d", ++made);
    } while (NetFind(name) != 0);
    net = NetCreate();
    Net rec;
    NetGet(net, &rec);
    rec.name = NameCreate(name);
    NetPut(net, &rec);
    netOf[root] = net;
    for (const auto &[comp, pin] : list) {
      *conn = Conn{};
      conn->compA = comp;
      conn->pinA = pin;
      conn->net = net;
      SegAdd(conn.get());
    }
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto it = netOf.find(findRoot(parent, i));
    if (it == netOf.end()) continue;
    *conn = Conn{};
    conn->net = it->second;
    conn->corners = int16_t(pieces[i].corners.size());
    for (size_t k = 0; k < pieces[i].corners.size(); ++k)
      conn->corner[k] = pieces[i].corners[k];
    SegAdd(conn.get());
  }
}

} // namespace protel
