// Layer moves and deletes, and the jumper repair.
#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/check.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "tests/testutil.h"

namespace {

// Every piece of these routes is 20 wide.
uint32_t info(int layer, int via) { return cornerInfo(layer, via, 20); }

// Tests build a small board through the stores, edit a layer with LevDelete, LevMove or DbRepair,
// then read the records back by number and compare. component() lays down the pins first, because
// route() takes its end positions from a component that must already be stored. conn() returns a
// copy, so a record read before an edit has to be fetched again after it. Most tests end with
// DbCheck, which must report nothing for the whole board.
class LayerEdits : public Board {
protected:
  // A component of a two-pad footprint (pads 100 apart on every layer) at
  // x; its pads' padstack is made once.
  int16_t component(int32_t x) {
    // True only while the board has no padstack beyond its vias, so the padstack and footprint are
    // made on the first call and shared afterwards. With init(3, 1) the new padstack gets number
    // 2.
    if (header().thruCount == header().viaCount) {
      int16_t t = ThruCreate();
      Thru rec;
      ThruGet(t, &rec);
      for (int l = 1; l <= header().layerCount; ++l) {
        rec.pad[l].shape = PAD_ROUND;
        for (int32_t &e : rec.pad[l].extent)
          e = 50;
      }
      ThruPut(t, &rec);
      auto sym = std::make_unique<Sym>();
      int16_t s = SymCreate();
      SymGet(s, sym.get());
      sym->hdr.pads = 2;
      // Pads are counted from 1, and both use the same padstack.
      sym->pad[1].thru = sym->pad[2].thru = t;
      sym->pad[2].x = 100;
      SymPut(s, sym.get());
    }
    // The qualifier is needed: this class's component(int32_t) hides the base class's function of
    // the same name.
    return Board::component(1, x, 0);
  }
  // A connection of net 1 from pin 1 to pin 2 of comp through the given
  // corners (the ends lie on the pins).
  int16_t route(int16_t comp, std::vector<ConnCorner> inner) {
    // Made by the first route only; later routes on the board join the same net 1.
    if (header().netCount == 0) NetCreate();
    auto c = std::make_unique<Conn>();
    *c = Conn{};
    c->net = 1, c->compA = c->compB = comp, c->pinA = 1, c->pinB = 2;
    const int32_t x = kv::CompRef(comp).x;
    c->corners = int16_t(inner.size());
    for (size_t k = 0; k < inner.size(); ++k)
      c->corner[k] = inner[k];
    // The end positions given by the caller are overwritten and only their info is kept, so
    // callers write 0, 0 there. For a component at 1000 the route runs from 1000 to 1100. The list
    // must not be empty, since size() - 1 would wrap around.
    c->corner[0].x = x, c->corner[0].y = 0;
    c->corner[inner.size() - 1].x = x + 100, c->corner[inner.size() - 1].y = 0;
    int16_t i = ConnCreate();
    ConnPut(i, c.get());
    return i;
  }
  std::unique_ptr<Conn> conn(int16_t i) {
    auto c = std::make_unique<Conn>();
    ConnGet(i, c.get());
    return c;
  }
  // Reads the record first so that the layer's other flags and fields survive the Put.
  void flagLayer(int16_t l, uint16_t flag) {
    Lev rec;
    LevGet(l, &rec);
    rec.flags |= flag;
    LevPut(l, &rec);
  }
};

TEST_F(LayerEdits, DeletingTheMiddleOfThreeLayersMovesTheThirdEverywhere) {
  init(3, 1);
  component(0);
  Thru t;
  ThruGet(2, &t);
  // component() gave every layer a round pad of 50, so a square one of 77 found under layer 2
  // later can only have come from layer 3.
  t.pad[3].shape = PAD_SQUARE;
  for (int32_t &e : t.pad[3].extent)
    e = 77;
  ThruPut(2, &t);
  Lev l;
  LevGet(3, &l);
  // Layers 1 and 3 mirror each other. When layer 2 goes, the reference to 3 must become 2, while
  // the reference to 1 lies below the gap and stays.
  l.mirror = 1;
  LevPut(3, &l);
  LevGet(1, &l);
  l.mirror = 3;
  LevPut(1, &l);
  Sf s;
  kv::SfGetNumber(4, &s);
  // These arrays are indexed by layer number, so their entries have to shift down together with
  // the layers.
  s.Dir[3] = 33;
  s.Cost[3] = 44;
  s.Enabled[3] = 1;
  kv::SfPutNumber(4, &s);
  ASSERT_EQ(kv::LevDelete(2), 1);
  EXPECT_EQ(header().layerCount, 2);
  PadShape p;
  kv::ThruGetLevRaw(2, 2, &p);
  EXPECT_EQ(p.shape, PAD_SQUARE) << "layer 3's pad is layer 2's now";
  EXPECT_EQ(p.extent[0], 77);
  EXPECT_EQ(kv::LevRef(1).mirror, 2);
  EXPECT_EQ(kv::LevRef(2).mirror, 1);
  EXPECT_STREQ(NameStr(kv::LevRef(2).name), "GND");
  EXPECT_STREQ(NameStr(kv::LevRef(3).name), "GND") << "the old last slot keeps its record";
  kv::SfGetNumber(4, &s);
  EXPECT_EQ(s.Dir[2], 33);
  EXPECT_EQ(s.Cost[2], 44);
  EXPECT_EQ(s.Enabled[2], 1);
  EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{});
}

TEST_F(LayerEdits, TwoPiecesInARowOnTheDeletedLayerBecomeOneUnroutedPiece) {
  init(4, 2);
  int16_t u = component(0);
  // A corner's info describes the piece that starts there, so the last corner carries none. Both
  // pieces lie on layer 4; once unrouted they are alike and join, and the via 2 between them goes
  // with corner B.
  int16_t c = route(u, {{0, 0, info(4, 0)}, {50, 50, info(4, 2)}, {0, 0, info(0, 0)}});
  ASSERT_EQ(kv::LevDelete(4), 1);
  auto rec = conn(c);
  ASSERT_EQ(rec->corners, 2) << "corner B is gone";
  EXPECT_EQ(rec->corner[0].info, info(0, 0)) << "unrouted; its via bits kept (none)";
  EXPECT_EQ(rec->corner[1].x, 100);
  // A piece on the deleted layer keeps the via at its start.
  int16_t d = route(u, {{0, 0, info(1, 0)}, {50, 50, info(3, 1)}, {0, 0, info(0, 0)}});
  // The board is down to three layers by now, so this takes the top one again. The piece before is
  // on layer 1, so nothing merges and all three corners stay.
  ASSERT_EQ(kv::LevDelete(3), 1);
  rec = conn(d);
  ASSERT_EQ(rec->corners, 3);
  EXPECT_EQ(rec->corner[1].info, info(0, 1));
  EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{});
}

TEST_F(LayerEdits, MoveCarriesTheLayersContentsButKeepsTheSource) {
  init(4, 1);
  int16_t u = component(0);
  // One piece on the moved layer and one on layer 3, to show that only the first is renumbered.
  int16_t c = route(u, {{0, 0, info(2, 0)}, {50, 0, info(3, 0)}, {0, 0, info(0, 0)}});
  kv::LevMove(2, 4);
  EXPECT_EQ(kv::LevRef(4).name, kv::LevRef(2).name);
  auto rec = conn(c);
  EXPECT_EQ(rec->corner[0].info >> CORNER_LAYER_SHIFT, 4u);
  EXPECT_EQ(rec->corner[1].info >> CORNER_LAYER_SHIFT, 3u);
  // Source and target are range-checked separately, each with a code of its own.
  EXPECT_EQ(fatalCode([] { kv::LevMove(31, 1); }), 21343);
  EXPECT_EQ(fatalCode([] { kv::LevMove(1, -1); }), 21344);
}

// Jumper layer 3 of a 4-layer board; corners at y = 0 unless given.
struct JumperCase {
  const char *what;
  std::vector<ConnCorner> in;
  std::vector<int32_t> lengths; // the layer's Jumper attributes
  // What LevJumperConn returns: 0 when the jumper pieces may stay, 1 when one of them may not.
  int result;
  std::vector<ConnCorner> out;
};

TEST_F(LayerEdits, WhatAJumperPieceMayBe) {
  init(4, 2);
  const JumperCase cases[] = {
      {"straight between two vias",
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 100, info(1, 1)}, {20, 100, info(0, 0)}},
       {},
       0,
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 100, info(1, 1)}, {20, 100, info(0, 0)}}},
      {"of an allowed length",
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 100, info(1, 1)}, {20, 100, info(0, 0)}},
       {50, 100},
       0,
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 100, info(1, 1)}, {20, 100, info(0, 0)}}},
      {"of another length: unrouted, both vias gone",
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 100, info(1, 1)}, {20, 100, info(0, 0)}},
       {50},
       1,
       {{0, 0, info(1, 0)}, {10, 0, info(0, 0)}, {10, 100, info(1, 0)}, {20, 100, info(0, 0)}}},
      {"from the first corner without a via",
       {{0, 0, info(3, 0)}, {10, 0, info(1, 1)}, {20, 0, info(0, 0)}},
       {},
       1,
       {{0, 0, info(0, 0)}, {10, 0, info(1, 0)}, {20, 0, info(0, 0)}}},
      {"to the last corner without a via",
       {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {20, 0, info(0, 0)}},
       {},
       1,
       {{0, 0, info(1, 0)}, {10, 0, info(0, 0)}, {20, 0, info(0, 0)}}},
      {"oblique between unrouted pieces: the three become one",
       {{0, 0, info(0, 0)}, {10, 0, info(3, 0)}, {20, 10, info(0, 0)}, {30, 10, info(0, 0)}},
       {},
       1,
       {{0, 0, info(0, 0)}, {30, 10, info(0, 0)}}},
      {"straight between unrouted pieces",
       {{0, 0, info(0, 0)}, {10, 0, info(3, 0)}, {20, 0, info(0, 0)}, {30, 10, info(0, 0)}},
       {},
       0,
       {{0, 0, info(0, 0)}, {10, 0, info(3, 0)}, {20, 0, info(0, 0)}, {30, 10, info(0, 0)}}},
  };
  // The record is never stored; LevJumperConn works directly on the caller's copy.
  auto c = std::make_unique<Conn>();
  // Numbers the attributes' sub field across all cases; their owner is fixed at layer 3.
  int16_t owner = 1;
  for (const auto &k : cases) {
    // A fresh board for each case keeps length attributes from leaking: the 100 allowed in the
    // second case would make the third case's piece of length 100 valid. Without attributes any
    // length passes, as the first case shows.
    closeAllBoards();
    CreateDatabase("jumper.vek");
    init(4, 2);
    for (int32_t len : k.lengths) {
      Attr a{};
      a.kind = ATTR_JUMPER, a.ownerKind = KIND_LEV, a.owner = 3, a.sub = owner++, a.value = len;
      AttrPut(&a);
    }
    *c = Conn{};
    // The ends lie on different components, which keeps these cases apart from the one after the
    // loop, where both pins belong to one component.
    c->compA = 1, c->pinA = 1, c->compB = 2, c->pinB = 1;
    c->corners = int16_t(k.in.size());
    for (size_t i = 0; i < k.in.size(); ++i)
      c->corner[i] = k.in[i];
    EXPECT_EQ(kv::LevJumperConn(c.get(), 3), k.result) << k.what;
    ASSERT_EQ(c->corners, int16_t(k.out.size())) << k.what;
    for (size_t i = 0; i < k.out.size(); ++i) {
      EXPECT_EQ(c->corner[i].x, k.out[i].x) << k.what << " corner " << i;
      // Layer and via bits are compared, the width bits are masked out.
      EXPECT_EQ(c->corner[i].info & ~CORNER_WIDTH_MASK, k.out[i].info & ~CORNER_WIDTH_MASK)
          << k.what << " corner " << i;
    }
  }
  // A 2-corner piece between pins 1 and 2 of one component counts, as it is.
  *c = Conn{};
  c->compA = c->compB = 4, c->pinA = 2, c->pinB = 1, c->corners = 2;
  c->corner[0].info = info(3, 0);
  c->corner[1].x = 77;
  // The result is 1 although the record is unchanged, so it cannot be read as "something was
  // altered".
  EXPECT_EQ(kv::LevJumperConn(c.get(), 3), 1);
  EXPECT_EQ(c->corner[0].info, info(3, 0));
}

TEST_F(LayerEdits, JumperRepairSeesEveryConnectionAndLogsEachLayer) {
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  testutil::TempDir dir;
  // The log is read back from the current directory, so the test moves to one of its own.
  testutil::ChdirGuard cwd(dir.path);
  init(4, 2);
  // Two jumper layers, because the repair counts and logs each one separately.
  flagLayer(3, LEV_FLAG_JUMPER);
  flagLayer(4, LEV_FLAG_JUMPER);
  ASSERT_TRUE(header().flags & DB_FLAG_JUMPER_REPAIR);
  const int16_t gone = component(1000);
  const int16_t u = component(0);
  // An invalid piece on layer 3 between vias: oblique.
  auto bad = [](int layer) {
    // From (10, 0) to (60, 50) the piece moves 50 both ways, so it is oblique and invalid despite
    // the vias at both ends.
    return std::vector<ConnCorner>{
        {0, 0, info(1, 0)}, {10, 0, info(layer, 1)}, {60, 50, info(1, 1)}, {0, 0, info(0, 0)}};
  };
  // Connection 1 loses both ends (its component goes) and is deleted by the
  // Put of the repair: the last connection, which needs repair on the same
  // layer, takes its place.
  route(gone, bad(3));
  // The valid one among the four: from (10, 0) to (10, 50) it is straight between vias, and no
  // length is prescribed.
  route(u, {{0, 0, info(1, 0)}, {10, 0, info(3, 1)}, {10, 50, info(1, 1)}, {0, 0, info(0, 0)}});
  route(u, bad(4));
  route(u, bad(3));
  CompDelete(gone);
  // Deleting the component must only detach the connection. If it were already gone, the repair
  // would have nothing to delete while it walks the list.
  ASSERT_EQ(kv::ConnRef(1)->head.compA, 0);
  // Only the jumper repair runs: a reconnection would merge the three routes
  // between the same two pins.
  Db h = header();
  h.flags &= uint16_t(~DB_FLAG_RECONN);
  DbPut(&h);
  DbRepair();
  EXPECT_FALSE(header().flags & DB_FLAG_JUMPER_REPAIR);
  // Four routes less the detached one. Connection 4 moves into slot 1 during the repair, so a loop
  // that stepped on after the deletion would miss it.
  EXPECT_EQ(header().connCount, 3);
  for (int i = 1; i <= header().connCount; ++i) {
    auto c = conn(i);
    // Here the function serves as a check on a copy: 0 means the connection needs no further
    // repair.
    EXPECT_EQ(kv::LevJumperConn(c.get(), 3), 0) << "connection " << i << " left unrepaired";
    EXPECT_EQ(kv::LevJumperConn(c.get(), 4), 0) << "connection " << i << " left unrepaired";
  }
  const std::string log = testutil::readFile("korvel.log");
  // The count is 2 because connection 1, deleted by its Put, is counted along with the former
  // connection 4.
  EXPECT_NE(log.find("LevJumperRepair: 2 connections on layer GND"), std::string::npos) << log;
  EXPECT_NE(log.find("LevJumperRepair: 1 connections on layer POWER"), std::string::npos) << log;
  EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{});
}

} // namespace
