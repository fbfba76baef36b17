// A small board for the tests of nets, connections, obstacles and texts:
// footprints of round pads on layer 1, components placed with them, nets,
// and records made from the default of their kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/check.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

class Objects : public Board {
protected:
  // A footprint whose pads lie at the given points, each a round pad of
  // radius 50 on layer 1.
  int16_t footprint(const std::vector<std::pair<int32_t, int32_t>> &pads, const char *name = "") {
    if (!haveRoundPad()) {
      roundPad_ = ThruCreate();
      Thru t;
      ThruGet(roundPad_, &t);
      t.pad[1].shape = PAD_ROUND;
      for (int32_t &e : t.pad[1].extent)
        e = 50;
      ThruPut(roundPad_, &t);
    }
    int16_t s = SymCreate();
    auto sym = std::make_unique<Sym>();
    SymGet(s, sym.get());
    if (*name) sym->hdr.name = NameCreate(name);
    sym->hdr.pads = int16_t(pads.size());
    for (size_t i = 0; i < pads.size(); ++i) {
      sym->pad[i + 1].x = pads[i].first;
      sym->pad[i + 1].y = pads[i].second;
      sym->pad[i + 1].thru = roundPad_;
    }
    SymPut(s, sym.get());
    return s;
  }
  int16_t net(const char *name = "") {
    int16_t n = NetCreate();
    if (*name) {
      Net rec;
      NetGet(n, &rec);
      rec.name = NameCreate(name);
      NetPut(n, &rec);
    }
    return n;
  }
  std::unique_ptr<Conn> connRecord() {
    auto c = std::make_unique<Conn>();
    DbDefault(KIND_CONN, c.get(), 0);
    return c;
  }
  // A connection from pin pa of ca to pin pb of cb on net n, stored without
  // corners (an unrouted link).
  int16_t link(int16_t n, int16_t ca, int16_t pa, int16_t cb, int16_t pb) {
    int16_t i = ConnCreate();
    auto c = connRecord();
    c->net = n;
    c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
    ConnPut(i, c.get());
    return i;
  }
  std::unique_ptr<Obs> obsRecord(uint8_t type, std::vector<std::pair<int32_t, int32_t>> pts) {
    auto o = std::make_unique<Obs>();
    DbDefault(KIND_OBS, o.get(), 1);
    o->name = 0;
    o->type = type;
    o->layer = 1;
    o->corners = int16_t(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
      o->corner[i].x = pts[i].first, o->corner[i].y = pts[i].second;
    return o;
  }
  int16_t storeObs(Obs &o) {
    int16_t i = ObsCreate();
    ObsPut(i, &o);
    return i;
  }
  std::unique_ptr<Obs> getObs(int16_t i) {
    auto o = std::make_unique<Obs>();
    ObsGet(i, o.get());
    return o;
  }
  Text textRecord(const char *s, int16_t owner = 0, uint8_t type = 0) {
    Text t;
    DbDefault(KIND_TEXT, &t, 1);
    t.name = 0;
    std::snprintf(t.string, sizeof t.string, "%s", s);
    t.owner = owner;
    t.type = type;
    t.layer = 1;
    return t;
  }
  int16_t storeText(Text t) {
    int16_t i = TextCreate();
    TextPut(i, &t);
    return i;
  }
  // The board's invariants hold: chains, indexes and references agree.
  void expectConsistent() { EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{}); }
  void loadMessages() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  // Walks a chain from first with next.
  template <class F> std::vector<int16_t> walk(int16_t first, F next) {
    std::vector<int16_t> out;
    for (int16_t i = first; i != 0 && out.size() < 100; i = next(i))
      out.push_back(i);
    return out;
  }

private:
  // The current board has the round padstack (a test may start a new board).
  bool haveRoundPad() {
    if (roundPad_ == 0 || roundPad_ > header().thruCount) return false;
    Thru t;
    ThruGet(roundPad_, &t);
    return t.pad[1].shape == PAD_ROUND;
  }
  int16_t roundPad_ = 0;
};
