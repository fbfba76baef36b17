// A board for the repair passes: the objects fixture with routed
// connections between placed components and a way to move a component
// after its connections were stored.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/stores/corners.h"
#include "tests/boarddb/objects_fixture.h"

using Pts = std::vector<std::pair<int32_t, int32_t>>;

// The fatal code and detail that f ends in; (0, "") when it returns.
template <class F> std::pair<int32_t, std::string> fatalOf(F &&f) {
  try {
    f();
  } catch (const kv::FatalException &e) {
    return {e.code, e.detail};
  }
  return {0, ""};
}

class Repair : public Objects {
protected:
  // A connection on net n from pin pa of ca to pin pb of cb through the
  // given corners, every piece routed on layer 1 (width 60) unless listed
  // in unrouted; corners listed in locked carry the Locked bit.
  int16_t route(int16_t n, int16_t ca, int16_t pa, int16_t cb, int16_t pb, const Pts &pts,
                std::vector<int> unrouted = {}, std::vector<int> locked = {}) {
    auto c = connRecord();
    c->net = n;
    c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
    c->corners = int16_t(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) {
      const bool last = k + 1 == pts.size();
      const bool gap = std::count(unrouted.begin(), unrouted.end(), int(k)) > 0;
      const bool lock = std::count(locked.begin(), locked.end(), int(k)) > 0;
      c->corner[k] = {pts[k].first, pts[k].second,
                      cornerInfo(last || gap ? 0 : 1, 0, last ? 0 : 60, lock ? CORNER_LOCKED : 0)};
    }
    int16_t i = ConnCreate();
    ConnPut(i, c.get());
    return i;
  }
  // Moves component comp by (dx, dy).
  void moveComp(int16_t comp, int32_t dx, int32_t dy) {
    Comp c;
    CompGet(comp, &c);
    c.x += dx, c.y += dy;
    CompPut(comp, &c);
  }
  std::unique_ptr<Conn> getConn(int16_t i) {
    auto c = connRecord();
    ConnGet(i, c.get());
    return c;
  }
  static Pts cornersOf(const Conn &c) {
    Pts pts;
    for (int k = 0; k < c.corners; ++k)
      pts.emplace_back(c.corner[k].x, c.corner[k].y);
    return pts;
  }
  static int layerOf(const Conn &c, int k) { return kv::CornerLayer(c.corner[k].info); }
  void requestRepairs(uint16_t bits) {
    Db h = header();
    h.flags |= bits;
    DbPut(&h);
  }
};
