// The net definitions: the file's NETDEF records are read for the nets they
// name, their order and a few values, and written again from the board's
// nets and connections; version 6 files in the file's order where the
// routes are written, version 4 files for every board net at the end.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "translators/protel/protelback_state.h"

namespace protelback {
namespace {

// The bits above CORNER_LAYER_SHIFT hold a layer that belongs to the segment from this corner to
// the next. The writers below take layer 0 as a segment without copper.
int layerOf(uint32_t info) { return int(info >> CORNER_LAYER_SHIFT); }
bool hasVia(const Conn &c, int k) { return (c.corner[k].info & CORNER_VIA_MASK) != 0; }

// Looks at the reader's position, not at column one. At the end of the input ReadLine puts the
// position at the end of the line, so this gives false there.
bool lineBegins(char ch) {
  const tr::PtReader &rd = R().reader;
  return rd.pos < rd.line.size() && rd.line[rd.pos] == ch;
}
bool lineBeginsWithDigit() {
  const tr::PtReader &rd = R().reader;
  return rd.pos < rd.line.size() &&
         ((rd.line[rd.pos] >= '0' && rd.line[rd.pos] <= '9') || rd.line[rd.pos] == '-');
}

// Skips lines up to the one that begins with ch.
void skipTo(char ch) {
  // The line that begins with ch is consumed too. The end of the input also stops the loop,
  // without a sign to the caller.
  while (ReadLine())
    if (lineBegins(ch)) return;
}

// The line after a node list: a connection list is skipped; anything else
// belongs to the next record and is left to the file loop.
void skipConnections() {
  if (!ReadLine()) return;
  if (lineBegins('{'))
    skipTo('}');
  else
    tr::PtUnreadLine(R().reader);
}

// Each non-digit ends a value, so "10 8 1 0" gives 10, 8, 1, 0, while two blanks in a row put a 0
// between their neighbours. Values the line lacks stay 0.
void attributeValues(const std::string &line, NetEntry &e) {
  int32_t v[4] = {};
  int piece = 0;
  int64_t cur = 0;
  // The pass with i equal to the size sees a null character, which closes a number that runs to
  // the end of the line.
  for (size_t i = 0; i <= line.size() && piece < 4; ++i) {
    const char ch = i < line.size() ? line[i] : '\0';
    if (ch >= '0' && ch <= '9') {
      // The bound stops the accumulation at twelve digits, so a long run of digits can't overflow
      // the 64-bit sum.
      if (cur < 100000000000LL) cur = cur * 10 + (ch - '0');
      continue;
    }
    v[piece++] = int32_t(cur);
    cur = 0;
    if (!ch) break;
  }
  e.v1 = v[0], e.v2 = v[1], e.v3 = v[2], e.v4 = v[3];
}

// Reads three values from one line. A line that begins with neither a digit nor a minus belongs to
// the next record: it is put back, and the values stay 0.
void threeInts(int32_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (!ReadLine()) return;
  if (!lineBeginsWithDigit()) {
    tr::PtUnreadLine(R().reader);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    NextToken(kIntOrEnd);
    out[i] = R().tok.intValue;
  }
}

// Finds a pin the file names by Protel component number in the nodes of the net being written,
// which hold board components. The result is its position counted from 1, or 0 when the net no
// longer has that pin.
int nodeOfProtelPin(int32_t compNumber, int32_t pin) {
  const auto &n = R().nodes;
  for (size_t i = 0; i < n.size(); ++i) {
    const int16_t c = n[i].first;
    const int32_t num = c > 0 && size_t(c) < R().compNumber.size() ? R().compNumber[c] : 0;
    if (num == compNumber && n[i].second == pin) return int(i) + 1;
  }
  return 0;
}

bool plainUnrouted(const Conn &c) { return c.corners == 2 && layerOf(c.corner[0].info) == 0; }

} // namespace

// Version 4 records are only skipped, as WriteNetDefs4 takes its nets from the board. For version
// 6 the net's place in the file and its values are kept for WriteNetDefs, while nodes and
// connections are dropped and later rebuilt from the board.
void p_net() {
  Run &g = R();
  if (g.version < 6) {
    // The 0 makes WriteNetDefs pass over this entry.
    g.netOrder.push_back(0);
    ReadTextLine();
    ReadLine();
    if (!ReadLine()) return;
    if (lineBegins('(')) {
      skipTo(')');
      if (!ReadLine()) return;
    }
    if (lineBegins('{'))
      skipTo('}');
    else
      tr::PtUnreadLine(g.reader);
    return;
  }
  const std::string name = ReadTextLine();
  const int16_t n = name.empty() ? 0 : NetFind(name.c_str());
  OutFormat("p_net: netName: %d %s", n, name.c_str());
  // Taken before the push, so it is the index of this net's own entry in netOrder.
  const int16_t count = int16_t(g.netOrder.size());
  g.netOrder.push_back(n > 0 ? n : 0);
  // Entry 0 takes the values of a name the board doesn't have, so the record can be read to its
  // end without touching a real net.
  NetEntry &e = g.nets[n > 0 && size_t(n) < g.nets.size() ? n : 0];
  e = NetEntry{};
  e.order = count;
  // Every line up to the parenthesis is parsed into the same four fields, so the last one counts.
  while (ReadLine() && !lineBegins('(')) {
    if (n > 0) attributeValues(g.reader.line.substr(g.reader.pos), e);
  }
  std::vector<std::pair<int32_t, int32_t>> list;
  while (ReadLine() && !lineBegins(')')) {
    const std::string line = g.reader.line.substr(g.reader.pos);
    const size_t blank = line.find(' ');
    const int32_t comp = std::atoi(line.substr(0, blank).c_str());
    const int32_t pin = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
    bool known = false;
    for (const auto &p : list)
      known = known || (p.first == comp && p.second == pin);
    // Repeated pins are left out, since the start and end numbers read below are taken as
    // positions among distinct pins.
    if (!known) list.emplace_back(comp, pin);
  }
  skipConnections();
  if (Sub(2550)) {
    int32_t a[3], u[3];
    threeInts(a);
    threeInts(u);
    e.t3 = a[2], e.u1 = u[0], e.u2 = u[1], e.u3 = u[2];
    auto node = [&](int32_t k) {
      return k >= 1 && size_t(k) <= list.size() ? list[k - 1] : std::pair<int32_t, int32_t>{0, 0};
    };
    // Positions are turned into component and pin because the rewritten list may be in another
    // order. With nodes (3,1) and (5,2), a start of 2 is kept as component 5, pin 2; a position
    // outside the list gives 0 and 0.
    e.startComp = node(a[0]).first, e.startPin = node(a[0]).second;
    e.endComp = node(a[1]).first, e.endPin = node(a[1]).second;
  }
}

// Each net takes two passes over its connections. The first writes the node list, pins and then
// junctions; the second writes connections as pairs of positions in that list, so the order of the
// lines in the first pass fixes the numbers in the second.
void WriteNetDefs() {
  Run &g = R();
  FILE *out = g.out;
  auto c = std::make_unique<Conn>();
  for (size_t k = 1; k < g.netOrder.size(); ++k) {
    const int16_t n = g.netOrder[k];
    if (n <= 0) continue;
    const NetEntry &e = g.nets[n];
    Net net;
    NetGet(n, &net);
    // The width in the file's units: thousandths of a mil from 2.0.
    const long width = long(net.W) * (Sub(2000) ? 1000 : 1);
    std::fprintf(out, "NETDEF\n%s\n%ld %ld %d %d\n", NameStr(net.name), width, long(e.v2),
                 int(e.v3), int(e.v4));
    std::fprintf(out, "(\n");
    g.nodes.clear();
    for (int16_t ci = ConnNetFirst(n); ci > 0; ci = ConnNetNext(ci)) {
      ConnGet(ci, c.get());
      for (int end = 1; end <= 2; ++end) {
        const int16_t comp = end == 1 ? c->compA : c->compB;
        const int16_t pin = end == 1 ? c->pinA : c->pinB;
        // A pin shared by several connections is listed once, at the first connection that reaches
        // it.
        if (PinNode(*c, end)) continue;
        AddNode(comp, pin);
        const int number = comp > 0 && size_t(comp) < g.compNumber.size() ? g.compNumber[comp] : 0;
        std::fprintf(out, "%d %d\n", number, int(pin));
      }
    }
    const int pins = int(g.nodes.size());
    // Must follow the pin loop, which fills the nodes searched here.
    const int startPos = nodeOfProtelPin(e.startComp, e.startPin);
    const int endPos = nodeOfProtelPin(e.endComp, e.endPin);
    int junctions = 0;
    for (int16_t ci = ConnNetFirst(n); ci > 0; ci = ConnNetNext(ci)) {
      ConnGet(ci, c.get());
      if (plainUnrouted(*c)) continue;
      const int last = c->corners - 2;
      auto put = [&](int corner) {
        std::fprintf(out, "%d %d\n", 0,
                     int(JunctionNumber(n, ci, c->corner[corner].x, c->corner[corner].y)));
        ++junctions;
      };
      for (int k = 0; k <= last; ++k) {
        // Only a segment without copper needs junctions, at the corners where it meets routed
        // copper. The first segment starts at a pin and can give only corner 1, the last can give
        // only its near corner, and one in the middle can give both. A corner with a via gets
        // none.
        if (layerOf(c->corner[k].info) != 0) continue;
        if (k == 0) {
          if (!hasVia(*c, 1)) put(1);
        } else if (k == last) {
          if (!hasVia(*c, k)) put(k);
        } else if (!hasVia(*c, k)) {
          put(k);
          if (!hasVia(*c, k + 1)) put(k + 1);
        }
      }
    }
    std::fprintf(out, ")\n{\n");
    const int total = pins + junctions;
    // An end that is not among the nodes gets the position just past the list, such as 8 when
    // there are 7 entries.
    auto pos = [&](const Conn &cc, int end) {
      const int p = PinNode(cc, end);
      return p ? p : total + 1;
    };
    // Junction lines follow the pins, so counting goes on from the last pin position.
    int counter = pins;
    for (int16_t ci = ConnNetFirst(n); ci > 0; ci = ConnNetNext(ci)) {
      ConnGet(ci, c.get());
      if (plainUnrouted(*c)) {
        std::fprintf(out, "%d ", pos(*c, 1));
        std::fprintf(out, "%d", pos(*c, 2));
        std::fprintf(out, " %d %d %d \n", 9, 0, 0);
        continue;
      }
      // The first segment without copper decides which ends are written; k stays -1 when the whole
      // connection is routed.
      int k = -1;
      for (int j = 0; j + 1 < c->corners; ++j)
        if (layerOf(c->corner[j].info) == 0) {
          k = j;
          break;
        }
      const int last = c->corners - 2;
      if (k < 0) {
        std::fprintf(out, "%d %d", pos(*c, 1), pos(*c, 2));
      } else if (k == 0 && !hasVia(*c, 1)) {
        ++counter;
        std::fprintf(out, "%d %d", pos(*c, 1), counter);
      } else if (k == last && !hasVia(*c, k)) {
        ++counter;
        std::fprintf(out, "%d %d", pos(*c, 2), counter);
      } else if (k != 0 && k != last && !hasVia(*c, k)) {
        if (!hasVia(*c, k + 1)) {
          // Both corners of the gap were listed as junctions. With 3 pins and no junction used
          // yet, the counter goes to 5 and the line reads "4 5".
          counter += 2;
          std::fprintf(out, "%d %d", counter - 1, counter);
        } else {
          ++counter;
          std::fprintf(out, "%d %d", pos(*c, 1), counter);
        }
      } else {
        std::fprintf(out, "%d %d", pos(*c, 1), pos(*c, 2));
      }
      std::fprintf(out, " %d %d %d \n", 8, 0, 0);
    }
    std::fprintf(out, "}\n");
    if (Sub(2550)) {
      std::fprintf(out, "%d %d %d\n", startPos, endPos, int(e.t3));
      std::fprintf(out, "%d %ld %ld\n", int(e.u1), long(e.u2), long(e.u3));
    } else if (Sub(2200)) {
      std::fprintf(out, "0 0\n");
    }
  }
}

// Unlike WriteNetDefs this ignores the file's order and writes the board's nets by number, with
// pins as component and pad names.
void WriteNetDefs4() {
  Run &g = R();
  FILE *out = g.out;
  auto c = std::make_unique<Conn>();
  // The segment store must hold all connections before the first SegGet, as each net's pins are
  // drawn from it.
  for (int16_t i = 1; i <= g.header.connCount; ++i) {
    ConnGet(i, c.get());
    SegAdd(c.get());
  }
  auto sym = std::make_unique<Sym>();
  for (int16_t n = 1; n <= g.header.netCount; ++n) {
    Net net;
    NetGet(n, &net);
    std::fprintf(out, "NETDEF\n%s\n%d\n(\n", NameStr(net.name), 1);
    g.nodes.clear();
    while (SegGet(n, c.get())) {
      // Only entries without corners that have a component are pins; the others are passed over.
      if (c->corners != 0 || c->compA <= 0) continue;
      AddNode(c->compA, c->pinA);
      Comp comp;
      CompGet(c->compA, &comp);
      SymGet(comp.footprint, sym.get());
      const char *pad =
          c->pinA >= 1 && c->pinA <= sym->hdr.pads ? NameStr(sym->pad[c->pinA].name) : nullptr;
      // A pad named by its pin number (leading zeros allowed) is written
      // as the number.
      bool digits = pad && *pad;
      // A null or empty name has already made digits false, so p is not read in that case. On pin
      // 7 a pad "07" is written as 7, while "A7" and "08" keep their names.
      for (const char *p = pad; digits && *p; ++p)
        digits = *p >= '0' && *p <= '9';
      if (digits && std::atol(pad) == c->pinA)
        std::fprintf(out, "%s-%d\n", NameStr(comp.name), int(c->pinA));
      else
        std::fprintf(out, "%s-%s\n", NameStr(comp.name), pad ? pad : "");
    }
    std::fprintf(out, ")\n{\n");
    const int total = int(g.nodes.size());
    for (int16_t ci = ConnNetFirst(n); ci > 0; ci = ConnNetNext(ci)) {
      ConnGet(ci, c.get());
      const int a = PinNode(*c, 1), b = PinNode(*c, 2);
      // One segment on layer 0 is enough to write the connection with 0 instead of 1.
      bool routed = true;
      for (int k = 0; k + 1 < c->corners; ++k)
        routed = routed && layerOf(c->corner[k].info) != 0;
      std::fprintf(out, "%d ", a ? a : total + 1);
      std::fprintf(out, "%d", b ? b : total + 1);
      std::fprintf(out, " %d\n", routed ? 1 : 0);
    }
    std::fprintf(out, "}\n");
  }
}

} // namespace protelback
