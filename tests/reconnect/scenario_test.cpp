// A board with one net of each kind of rebuild, reconnected whole, then
// rebuilt whole from its collected pieces with a free track added; the
// nets and connections after each step are compared with a reviewed dump
// (tests/data/reconnect/scenario.txt).
#include "tests/reconnect/reconnect_fixture.h"

#include <sstream>

#include "boarddb/files/dump.h"
#include "boarddb/reconnect/passes.h"
#include "tests/golden.h"

namespace {

uint32_t on(int layer, int via = 0, uint32_t bits = 0) { return cornerInfo(layer, via, 10, bits); }

// The dump lines of the nets and connections.
std::string netsAndConns() {
  std::string all;
  kv::DumpBoard(all);
  std::istringstream in(all);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("net ", 0) == 0 || line.rfind("conn ", 0) == 0) out += line + "\n";
  }
  return out;
}

class Scenario : public Reconnect {
protected:
  void build() {
    // Three pins of the standard kind.
    int16_t std3 = namedNet("STD3");
    int16_t a = part(0, 0, "A"), b = part(1000, 0, "B"), c = part(1000, 300, "C");
    link(std3, a, 1, c, 1);
    link(std3, a, 1, b, 1);
    // One pin 800 to the right, one 200 above: Horz joins the right one
    // first, Vert the upper one.
    for (auto [name, kind, y] :
         {std::tuple{"HORZ", RECONN_HORZ, 2000}, std::tuple{"VERT", RECONN_VERT, 3000}}) {
      int16_t n = namedNet(name, kind);
      std::string base = name;
      int16_t p0 = part(0, y, (base + "0").c_str());
      int16_t p1 = part(800, y, (base + "1").c_str());
      int16_t p2 = part(0, y + 200, (base + "2").c_str());
      // The oldest link is converted last, so the tree starts at p0.
      link(n, p0, 1, p1, 1);
      link(n, p1, 1, p2, 1);
    }
    // Eleven pins in a row, linked out of order: the candidate search.
    int16_t cand = namedNet("CAND");
    std::vector<int16_t> row;
    for (int i = 0; i < 11; ++i)
      row.push_back(part(i * 200, 5000, ("K" + std::to_string(i)).c_str()));
    for (int i : {3, 0, 7, 1, 9, 5, 2, 8, 4, 6})
      link(cand, row[size_t(i)], 1, row[size_t(i + 1)], 1);
    // Source, three loads and a terminator in a row, linked as a star.
    int16_t ecl = namedNet("ECL5", RECONN_ECL);
    const uint8_t classes[] = {1, 2, 2, 2, 4};
    std::vector<int16_t> e;
    for (int i = 0; i < 5; ++i)
      e.push_back(part(i * 300, 7000, ("E" + std::to_string(i)).c_str(), classes[i]));
    for (int i : {1, 2, 4, 0})
      link(ecl, e[3], 1, e[size_t(i)], 1);
    // A route with an arc and a via, a track that ends in the open, one
    // that ends inside a pad away from its centre.
    int16_t rn = namedNet("ROUTE");
    int16_t r1 = part(0, 9000, "R1"), r2 = part(2000, 9000, "R2"), r3 = part(2000, 10000, "R3");
    int16_t r4 = part(3000, 9000, "R4");
    auto arc = routeRecord(rn, r1, 1, r2, 1,
                           {{0, 9000, on(1)},
                            {500, 9000, on(1)},
                            {1000, 9000, on(1, 0, CORNER_ARC)},
                            {1500, 9000, on(2, 1)},
                            {2000, 9000, 0}});
    arc->flags |= CONN_FLAG_ARC;
    int16_t ai = ConnCreate();
    ConnPut(ai, arc.get());
    route(rn, r2, 1, r3, 1, {{2000, 9000, on(2)}, {2000, 9500, on(0)}, {2000, 10000, 0}});
    route(rn, r2, 1, 0, 0, {{2000, 9000, on(1)}, {2970, 9000, 0}});
    link(rn, r3, 1, r4, 1);
    // Routed nets that no pass may touch.
    int16_t none = namedNet("NONE", RECONN_NONE);
    int16_t off = namedNet("OFF", RECONN_STD, NET_FLAG_DISABLED);
    int16_t n1 = part(0, 12000, "N1"), n2 = part(1000, 12000, "N2");
    int16_t o1 = part(0, 13000, "O1"), o2 = part(1000, 13000, "O2");
    route(none, n1, 1, n2, 1, {{0, 12000, on(1)}, {500, 12000, on(1)}, {1000, 12000, 0}});
    route(off, o1, 1, o2, 1, {{0, 13000, on(2)}, {500, 13000, on(2)}, {1000, 13000, 0}});
  }
};

TEST_F(Scenario, ReconnectsThenRebuildsToTheReviewedDump) {
  build();
  expectConsistent();
  std::string out = "# after NetReconnAll\n";
  kv::NetReconnAll();
  expectConsistent();
  out += netsAndConns();
  // A free track from pin A's centre on layer 1: it joins net STD3.
  auto free = routeRecord(0, 0, 0, 0, 0, {{0, 0, on(1)}, {0, -500, 0}});
  SegAdd(free.get());
  kv::NetRebuildAll();
  expectConsistent();
  out += "# after NetRebuildAll\n" + netsAndConns();
  golden::expectText(out, "reconnect/scenario.txt");
}

} // namespace
