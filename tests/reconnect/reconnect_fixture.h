// A two-layer board for the reconnection tests: through-hole pads of
// radius 50 on both layers, one via padstack of radius 30, parts placed
// with single-pad or multi-pad footprints, nets and stored routes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/reconnect/chain.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/stores/pack.h"
#include "tests/boarddb/objects_fixture.h"

// Gives the reconnection tests a small board and two ways to make a route: routeRecord builds a
// connection in memory, ready for SegAdd, and route also stores it. The info of a corner describes
// the track that leaves it, so the last corner normally carries 0. describe() turns a net's stored
// connections into text that can be compared before and after a rebuild. SetUp has to run before
// any part is placed, because the footprints use the padstack it creates.
struct Corner {
  int32_t x, y;
  uint32_t info;
};

class Reconnect : public Objects {
protected:
  // Padstacks are read, changed and put back, so whatever is not set here keeps its value. onePad_
  // is not cleared: a test that calls TearDown and SetUp itself must zero it, or part() would use
  // a footprint number from the previous board.
  void SetUp() override {
    Objects::SetUp();
    init(2, 1);
    via_ = 1;
    Thru v;
    ThruGet(via_, &v);
    for (int l = 1; l <= 2; ++l) {
      v.pad[l].shape = PAD_ROUND;
      for (int32_t &e : v.pad[l].extent)
        e = 30;
    }
    ThruPut(via_, &v);
    thru_ = ThruCreate();
    Thru t;
    ThruGet(thru_, &t);
    for (int l = 1; l <= 2; ++l) {
      t.pad[l].shape = PAD_ROUND;
      for (int32_t &e : t.pad[l].extent)
        e = 50;
    }
    ThruPut(thru_, &t);
    kv::ReconnReset();
  }
  void TearDown() override {
    // Drops pieces a test collected but never rebuilt, so they cannot reach the next test's board.
    kv::ReconnReset();
    Objects::TearDown();
  }
  // A footprint of through-hole pads at the given offsets.
  int16_t throughFootprint(const std::vector<std::pair<int32_t, int32_t>> &pads) {
    int16_t s = SymCreate();
    auto sym = std::make_unique<Sym>();
    SymGet(s, sym.get());
    sym->hdr.pads = int16_t(pads.size());
    for (size_t i = 0; i < pads.size(); ++i) {
      // Pads count from 1, so offset 0 of the list becomes pad 1.
      sym->pad[i + 1].x = pads[i].first;
      sym->pad[i + 1].y = pads[i].second;
      sym->pad[i + 1].thru = thru_;
    }
    SymPut(s, sym.get());
    return s;
  }
  // A one-pad part at (x, y), named name; with a package when pinClass is
  // not 0.
  int16_t part(int32_t x, int32_t y, const char *name, uint8_t pinClass = 0) {
    // The footprint is made on first use and shared by later parts of the same board.
    if (!onePad_) onePad_ = throughFootprint({{0, 0}});
    int16_t c = component(onePad_, x, y, 0, name);
    if (pinClass) {
      int16_t p = PackCreate();
      auto pack = std::make_unique<Pack>();
      PackGet(p, pack.get());
      pack->hdr.pins = 1;
      pack->pin[1].pinClass = pinClass;
      PackPut(p, pack.get());
      Comp comp;
      CompGet(c, &comp);
      comp.package = p;
      CompPut(c, &comp);
    }
    return c;
  }
  int16_t namedNet(const char *name, uint8_t reconn = RECONN_STD, uint16_t flags = 0) {
    int16_t n = net(name);
    Net rec;
    NetGet(n, &rec);
    rec.Reconn = reconn;
    // Flags are added to those the net already has, while the reconnection kind is replaced.
    rec.flags |= flags;
    NetPut(n, &rec);
    return n;
  }
  // Component 0 at an end means no pin there, and an empty corner list makes an unrouted link. The
  // corner count is not checked against the record's size, so callers must keep within it.
  std::unique_ptr<Conn> routeRecord(int16_t n, int16_t ca, int16_t pa, int16_t cb, int16_t pb,
                                    const std::vector<Corner> &corners) {
    auto c = connRecord();
    c->net = n;
    c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
    c->corners = int16_t(corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
      c->corner[i] = ConnCorner{corners[i].x, corners[i].y, corners[i].info};
    return c;
  }
  // Connection flags are not derived from the corners. A test that needs CONN_FLAG_ARC sets it on
  // a routeRecord and stores that itself.
  int16_t route(int16_t n, int16_t ca, int16_t pa, int16_t cb, int16_t pb,
                const std::vector<Corner> &corners) {
    int16_t i = ConnCreate();
    auto c = routeRecord(n, ca, pa, cb, pb, corners);
    ConnPut(i, c.get());
    return i;
  }
  std::vector<int16_t> netConns(int16_t n) {
    return walk(ConnNetFirst(n), [](int16_t c) { return ConnNetNext(c); });
  }
  // One line per connection of net n: its ends and corners.
  std::string describe(int16_t n) {
    // Lines follow the order of the net's chain, so a comparison also checks that order. Widths
    // are left out, so a change of width does not show.
    std::string out;
    auto c = connRecord();
    for (int16_t i : netConns(n)) {
      ConnGet(i, c.get());
      out += std::to_string(c->compA) + "." + std::to_string(c->pinA) + "-" +
             std::to_string(c->compB) + "." + std::to_string(c->pinB) + ":";
      for (int k = 0; k < c->corners; ++k) {
        const ConnCorner &p = c->corner[k];
        out += " (" + std::to_string(p.x) + "," + std::to_string(p.y);
        // No track leaves the last corner, so its layer is omitted: a layer 1 track prints as
        // "(0,0 L1) (500,0)", and L0 marks an unrouted stretch.
        if (k + 1 < c->corners) out += " L" + std::to_string(p.info >> CORNER_LAYER_SHIFT);
        if (p.info & CORNER_VIA_MASK) out += " V" + std::to_string((p.info >> 16) & 0xFF);
        if (p.info & CORNER_ARC) out += " A";
        if (p.info & CORNER_LOCKED) out += " K";
        out += ")";
      }
      out += "\n";
    }
    return out;
  }
  int16_t via_ = 0, thru_ = 0, onePad_ = 0;
};
