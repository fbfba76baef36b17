// Deletes across the board on one populated board: a footprint, a
// component, a net and a layer go in turn, and after each the whole board
// passes the invariant checker, and the records that referred to what moved
// name the right records.
#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/check.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace {

// Builds the board: 4 layers (layer 4 the drill layer), 2 via padstacks and
// padstacks 3 and 4, footprints F1 to F3, components U1 to U5 (U1, U5 on
// F1; U2, U4 on F2; U3 on F3; U5 in U4's cluster), nets N1 to N3 with
// connections, obstacles and texts on every kind of owner and on layers 0
// to 3, colours, markers, a report, attributes and pin maps.
class Cascade : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    init(4, 2);
    Lev drill;
    LevGet(4, &drill);
    drill.flags |= LEV_FLAG_DRILL;
    LevPut(4, &drill);
    for (int i = 0; i < 2; ++i)
      padstack();
    footprint("F1", 3);
    footprint("F2", 4);
    footprint("F3", 3);
    const int16_t fp[] = {1, 2, 3, 2, 1};
    for (int i = 0; i < 5; ++i)
      component(fp[i], 1000 * (i + 1), 0, 0, ("U" + std::to_string(i + 1)).c_str());
    Comp u5 = comp(5);
    u5.Cluster = 4;
    CompPut(5, &u5);
    for (const char *n : {"N1", "N2", "N3"}) {
      int16_t i = NetCreate();
      Net net;
      NetGet(i, &net);
      net.name = NameCreate(n);
      NetPut(i, &net);
    }
    route(1, 1, 1, 2, 1, {{2, 0}, {0, 0}});         // conn: U1.1-U2.1 on layer 2
    route(2, 2, 2, 3, 1, {});                       // U2.2-U3.1 unrouted
    route(3, 4, 1, 5, 1, {{1, 1}, {3, 0}, {0, 0}}); // U4.1-U5.1 layers 1 and 3, via
    route(1, 1, 2, 5, 2, {{3, 0}, {3, 0}, {0, 0}}); // U1.2-U5.2 on layer 3
    obstacle(0, 0, OBS_NO_NET);                     // the board, all layers
    obstacle(2, 1, OBS_NO_NET);                     // footprint F2
    obstacle(-1, 2, OBS_NO_NET);                    // component U1
    obstacle(0, 2, 2);                              // on layer 2, net N2
    obstacle(0, 3, 3);                              // on layer 3, net N3
    obstacle(-5, 3, OBS_NO_NET);                    // component U5
    text(0, 1, "free");
    text(2, 1, "on F2");
    text(-4, 1, "on U4");
    text(0, 2, "layer 2");
    text(-3, 3, "on U3");
    kv::DbColorDefaults();
    Color all{};
    all.cls = kv::COLOR_NET, all.L = 255;
    DbColorPut(DbColorCreate(), &all);
    for (uint8_t l = 1; l <= 3; ++l)
      marker(l);
    Rpt r;
    int16_t rpt = kv::RptCreate();
    kv::RptGet(rpt, &r);
    r.entries = 4;
    for (int j = 0; j < 4; ++j)
      r.entry[j][kv::RPT_ENTRY_LAYER] = uint8_t(j + 1), r.entry[j][0] = uint8_t(10 + j);
    kv::RptPut(rpt, &r);
    attr(ATTR_USER, KIND_COMP, 2, 0, 102);
    attr(ATTR_USER, KIND_COMP, 3, 0, 103);
    attr(ATTR_USER, KIND_COMP, 5, 0, 105);
    attr(ATTR_USER, KIND_SYM, 3, 0, 203);
    attr(ATTR_USER, KIND_NET, 3, 0, 303);
    attr(ATTR_NETWIDTH_BY_LEV, KIND_NET, 3, 3, 600);
    attr(ATTR_NETWIDTH_BY_LEV, KIND_NET, 3, 2, 700);
    attr(ATTR_JUMPER, KIND_LEV, 3, 0, 500);
    attr(ATTR_JUMPER, KIND_LEV, 2, 0, 400);
    for (int16_t c : {1, 2, 3})
      pinMap(c, "P1", ("S" + std::to_string(c)).c_str());
    Net n3 = kv::NetRef(3);
    n3.layerMask = kv::NetLayerBit(1) | kv::NetLayerBit(3) | kv::NetLayerBit(4);
    NetPut(3, &n3);
  }

  void padstack() {
    int16_t t = ThruCreate();
    Thru rec;
    ThruGet(t, &rec);
    for (int l = 1; l <= 4; ++l) {
      rec.pad[l].shape = PAD_ROUND;
      for (int32_t &e : rec.pad[l].extent)
        e = 100;
    }
    ThruPut(t, &rec);
  }
  void footprint(const char *name, int16_t thru) {
    int16_t s = SymCreate();
    auto sym = std::make_unique<Sym>();
    SymGet(s, sym.get());
    sym->hdr.name = NameCreate(name);
    sym->hdr.pads = 2;
    for (int i = 1; i <= 2; ++i) {
      sym->pad[i].thru = thru;
      sym->pad[i].x = 100 * (i - 1);
      sym->pad[i].name = NameCreate(("P" + std::to_string(i)).c_str());
    }
    SymPut(s, sym.get());
  }
  Comp comp(int16_t c) {
    Comp rec;
    CompGet(c, &rec);
    return rec;
  }
  // A connection of net between pins; each inner corner (layer, via).
  void route(int16_t net, int16_t ca, int16_t pa, int16_t cb, int16_t pb,
             std::vector<std::pair<int, int>> pieces) {
    auto c = std::make_unique<Conn>();
    *c = Conn{};
    c->net = net, c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
    SymPad a, b;
    kv::SymGetPadComp(ca, pa, &a);
    kv::SymGetPadComp(cb, pb, &b);
    c->corners = int16_t(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      c->corner[k].x = k + 1 == pieces.size() ? b.x : a.x + int32_t(k) * 10;
      c->corner[k].y = k + 1 == pieces.size() ? b.y : int32_t(k) * 10;
      c->corner[k].info = cornerInfo(pieces[k].first, pieces[k].second, 20);
    }
    ConnPut(ConnCreate(), c.get());
  }
  void obstacle(int16_t owner, uint8_t layer, int16_t net) {
    auto o = std::make_unique<Obs>();
    int16_t i = ObsCreate();
    ObsGet(i, o.get());
    DbDefault(KIND_OBS, o.get(), i);
    o->owner = owner, o->layer = layer, o->net = net, o->type = kv::OBS_OUTLINE, o->width = 60;
    o->corners = 2;
    o->corner[0] = {0, 0, 0, 0};
    o->corner[1] = {500, 10 * i, 0, 0};
    ObsPut(i, o.get());
  }
  void text(int16_t owner, uint8_t layer, const char *s) {
    int16_t i = TextCreate();
    Text t;
    TextGet(i, &t);
    t.owner = owner, t.layer = layer;
    std::snprintf(t.string, sizeof t.string, "%s", s);
    TextPut(i, &t);
  }
  void marker(uint8_t layer) {
    Error e{};
    e.ErrKind = 5, e.L = layer, e.x = layer;
    DbErrorPut(DbErrorCreate(), &e);
  }
  void attr(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub, int32_t value) {
    Attr a{};
    a.kind = kind, a.ownerKind = ownerKind, a.owner = owner, a.sub = sub, a.value = value;
    AttrPut(&a);
  }
  int32_t attrValue(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub) {
    Attr a;
    return AttrGet(kind, ownerKind, owner, sub, &a) ? a.value : 0;
  }
  void pinMap(int16_t c, const char *pin, const char *origin) {
    PinMap p{};
    p.DbUID = comp(c).id, p.DbPin = NameCreate(pin), p.OriginUID = NameCreate(origin);
    PinMapPut(&p);
  }
  std::string textOf(int16_t i) { return kv::TextRef(i)->string; }
  // The texts' strings, in index order.
  std::vector<std::string> texts() {
    std::vector<std::string> v;
    for (int i = 1; i <= header().textCount; ++i)
      v.push_back(textOf(i));
    return v;
  }
  void expectSound(const char *after) {
    EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{}) << "after " << after;
  }
};

TEST_F(Cascade, EveryIndexAndReferenceHoldsThroughTheDeletes) {
  expectSound("building");
  const int32_t idU2 = comp(2).id, idU3 = comp(3).id;

  // Footprint F2 goes with U2 and U4 and its own obstacle and text.
  kv::SymDelete(2);
  expectSound("deleting footprint 2");
  EXPECT_EQ(header().symCount, 2);
  EXPECT_EQ(SymFind("F3"), 2);
  ASSERT_EQ(header().compCount, 3);
  EXPECT_EQ(CompFind("U3"), 2);
  EXPECT_EQ(comp(2).footprint, 2) << "U3 follows F3";
  EXPECT_EQ(CompFind("U5"), 3);
  EXPECT_EQ(comp(3).Cluster, 0) << "U4, its cluster, is gone";
  EXPECT_EQ(attrValue(ATTR_USER, KIND_SYM, 2, 0), 203);
  EXPECT_EQ(attrValue(ATTR_USER, KIND_COMP, 2, 0), 103);
  EXPECT_EQ(attrValue(ATTR_USER, KIND_COMP, 3, 0), 105);
  EXPECT_EQ(attrValue(ATTR_USER, KIND_COMP, 4, 0), 0);
  // The deleted ones' attributes are cleared, not handed to owner 0.
  EXPECT_EQ(attrValue(ATTR_USER, KIND_COMP, 0, 0), 0);
  AttrSearch(ATTR_USER, KIND_COMP, 0, 0);
  std::vector<int32_t> compAttrs;
  for (Attr a; AttrNext(&a);)
    compAttrs.push_back(a.value);
  EXPECT_EQ(compAttrs, (std::vector<int32_t>{105, 103}));
  PinMap pm;
  EXPECT_EQ(PinMapGet(idU2, NameCreate("P1"), &pm), 0) << "U2's pin map went with it";
  EXPECT_EQ(PinMapGet(idU3, NameCreate("P1"), &pm), 1);
  // Each deleted text's place went to the last text.
  EXPECT_EQ(texts(), (std::vector<std::string>{"free", "layer 2", "on U3"}));
  EXPECT_EQ(kv::TextRef(3)->owner, -2) << "U3 is component 2 now";
  EXPECT_TRUE(header().flags & DB_FLAG_RECONN) << "connections lost an end";
  EXPECT_TRUE(kv::NetRef(1).flags & NET_FLAG_RECON_NEEDED);
  EXPECT_EQ(header().obsCount, 5);

  // Component U1 goes with its obstacle; its connections lose that end.
  CompDelete(1);
  expectSound("deleting component 1");
  EXPECT_EQ(CompFind("U3"), 1);
  EXPECT_EQ(CompFind("U5"), 2);
  EXPECT_EQ(header().obsCount, 4);
  EXPECT_EQ(attrValue(ATTR_USER, KIND_COMP, 1, 0), 103);
  EXPECT_EQ(kv::TextRef(3)->owner, -1);

  // Net N1 goes with its connections; obstacles of N2 and N3 follow.
  const int16_t connsBefore = header().connCount;
  int n1Conns = 0;
  for (int16_t c = ConnNetFirst(1); c; c = ConnNetNext(c))
    ++n1Conns;
  NetDelete(1);
  expectSound("deleting net 1");
  EXPECT_EQ(header().connCount, connsBefore - n1Conns);
  EXPECT_EQ(NetFind("N3"), 2);
  EXPECT_EQ(attrValue(ATTR_USER, KIND_NET, 2, 0), 303);

  // Layer 2 goes: what lay only on it, and every layer above moves down.
  ASSERT_EQ(kv::LevDelete(2), 1);
  expectSound("deleting layer 2");
  EXPECT_EQ(header().layerCount, 3);
  EXPECT_EQ(kv::ThruDrillLev(), 3) << "the drill layer follows";
  EXPECT_EQ(LevFind("POWER"), 3);
  EXPECT_EQ(LevFind("BOTTOM"), 0);
  EXPECT_EQ(texts(), (std::vector<std::string>{"free", "on U3"}));
  EXPECT_EQ(kv::TextRef(2)->layer, 2);
  for (int i = 1; i <= header().obsCount; ++i)
    EXPECT_NE(kv::ObsGetRef(i).head.net, 1) << "the obstacle of N2 on layer 2 is gone";
  EXPECT_EQ(attrValue(ATTR_JUMPER, KIND_LEV, 2, 0), 500) << "layer 3's attribute follows";
  EXPECT_EQ(attrValue(ATTR_JUMPER, KIND_LEV, 3, 0), 0);
  EXPECT_EQ(attrValue(ATTR_NETWIDTH_BY_LEV, KIND_NET, 2, 2), 600) << "N3's rule for layer 3";
  EXPECT_EQ(attrValue(ATTR_NETWIDTH_BY_LEV, KIND_NET, 2, 3), 0);
  EXPECT_EQ(kv::NetRef(2).layerMask, kv::NetLayerBit(1) | kv::NetLayerBit(2) | kv::NetLayerBit(3))
      << "bits of layers 3 and 4 move to 2 and 3";
  ASSERT_EQ(header().errorCount, 2);
  Error e;
  DbErrorGet(1, &e);
  EXPECT_EQ(e.L, 1);
  DbErrorGet(2, &e);
  EXPECT_EQ(e.L, 2) << "the marker of layer 3";
  Rpt r;
  kv::RptGet(1, &r);
  ASSERT_EQ(r.entries, 3);
  EXPECT_EQ(r.entry[1][kv::RPT_ENTRY_LAYER], 2);
  EXPECT_EQ(r.entry[1][0], 12) << "layer 3's entry, now for layer 2";
  EXPECT_EQ(header().colorCount, 5) << "layer 2's colour went";
  Color find{};
  find.cls = kv::COLOR_DEFAULT, find.L = 2;
  Color c;
  DbColorGet(DbColorFind(&find), &c);
  EXPECT_EQ(c.Value, 16776960u) << "layer 3's default colour";
}

TEST_F(Cascade, ConnectionsThatLoseAnEndTakeTheirFlagsFromWhatIsLeft) {
  // U1 disabled: its connection U1.1-U2.1 (connection 1) is disabled with it.
  Comp u1 = comp(1);
  u1.flags |= COMP_FLAG_DISABLED;
  CompPut(1, &u1);
  auto c = std::make_unique<Conn>();
  ConnGet(1, c.get());
  ConnPut(1, c.get());
  ASSERT_TRUE(kv::ConnRef(1)->head.flags & CONN_FLAG_DISABLED);
  CompDelete(1);
  expectSound("deleting component 1");
  const kv::ConnHead &h = kv::ConnRef(1)->head;
  EXPECT_EQ(h.compA, 0);
  EXPECT_EQ(h.compB, 1) << "U2 is component 1 now";
  EXPECT_FALSE(h.flags & CONN_FLAG_DISABLED) << "no disabled component is left at its ends";
  // Inside a footprint delete the connections are stored as they are.
  Comp u2 = comp(1);
  u2.flags |= COMP_FLAG_DISABLED;
  CompPut(1, &u2);
  ConnGet(1, c.get());
  ConnPut(1, c.get());
  ASSERT_TRUE(kv::ConnRef(1)->head.flags & CONN_FLAG_DISABLED);
  kv::SymDelete(2); // F2 with U2 (component 1) and U4
  EXPECT_EQ(kv::ConnRef(1)->head.compB, 0);
  EXPECT_TRUE(kv::ConnRef(1)->head.flags & CONN_FLAG_DISABLED);
}

TEST_F(Cascade, ConnectionsFollowTheLayers) {
  // U4.1-U5.1 ran on layers 1 and 3 with a via: after deleting layer 2 it
  // runs on 1 and 2.
  NetDelete(1);
  NetDelete(1);
  ASSERT_EQ(ConnNetFirst(1), 1);
  ASSERT_EQ(kv::LevDelete(2), 1);
  expectSound("deleting layer 2");
  auto c = std::make_unique<Conn>();
  ConnGet(1, c.get());
  ASSERT_EQ(c->corners, 3);
  EXPECT_EQ(c->corner[0].info >> CORNER_LAYER_SHIFT, 1u);
  EXPECT_EQ(c->corner[1].info >> CORNER_LAYER_SHIFT, 2u);
  EXPECT_EQ((c->corner[1].info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT, 0u);
}

TEST_F(Cascade, BulkModeSurvivesNestedDeletes) {
  for (bool before : {false, true}) {
    kv::DbSetBulk(before);
    kv::SymDelete(1); // deletes components, each a delete of its own
    EXPECT_EQ(kv::DbBulk(), before);
  }
  kv::DbSetBulk(false);
  expectSound("deleting footprints");
}

TEST_F(Cascade, LayerDeleteRefusalsAndTwoLayerBoards) {
  EXPECT_EQ(fatalCode([] { kv::LevDelete(0); }), 21375);
  EXPECT_EQ(fatalCode([] { kv::LevDelete(5); }), 21375);
  ASSERT_EQ(kv::LevDelete(4), 1);
  ASSERT_EQ(kv::LevDelete(3), 1);
  EXPECT_EQ(kv::ThruDrillLev(), 0) << "the drill layer itself was deleted";
  const Db before = header();
  EXPECT_EQ(kv::LevDelete(1), 0);
  EXPECT_EQ(header().layerCount, 2);
  EXPECT_EQ(header().obsCount, before.obsCount);
  expectSound("deleting layers 4 and 3");
}

} // namespace
