// The net store: default records, flags and width limits derived from the
// reconnection kind and the attributes, finding by name, and deleting a net
// with its connections while the later nets move down.
#include <algorithm>

#include "boarddb/stores/attr.h"
#include "objects_fixture.h"

namespace {

using Nets = Objects;

// AttrPut is given nothing but the record, so the kind, net and sub-index it stores under must
// come from what AttrGet filled in, even when no such attribute exists yet.
void putAttr(uint8_t kind, int16_t net, int16_t sub, int32_t value) {
  Attr a;
  AttrGet(kind, KIND_NET, net, sub, &a);
  a.value = value;
  AttrPut(&a);
}

TEST_F(Nets, ANewNetIsNamedByItsIndex) {
  init();
  for (int i = 0; i < 7; ++i)
    NetCreate();
  Net n;
  NetGet(7, &n);
  EXPECT_STREQ(NameStr(n.name), "7");
  EXPECT_EQ(n.minWidth, 10);
  EXPECT_EQ(n.W, 10);
  EXPECT_EQ(n.maxWidth, 10);
  EXPECT_EQ(n.Reconn, RECONN_STD);
  EXPECT_EQ(n.Color, 32639);
  EXPECT_EQ(NetFind("7"), 7);
  EXPECT_EQ(header().netCount, 7);
}

// The kinds alternate between setting and clearing the flag, so each store has to undo what the
// one before left. NetPut also writes the derived flag into the caller's record, which is checked
// before the net is read back.
TEST_F(Nets, NoReconnectFollowsTheReconnectionKind) {
  init();
  int16_t i = NetCreate();
  struct Case {
    uint8_t kind;
    bool noReconnect;
  } cases[] = {{RECONN_ECL, true}, {RECONN_STD, false}, {RECONN_NONE, true}, {RECONN_MIN, false}};
  for (const auto &c : cases) {
    Net n;
    NetGet(i, &n);
    n.Reconn = c.kind;
    NetPut(i, &n);
    EXPECT_EQ((n.flags & NET_FLAG_NORECONNECT) != 0, c.noReconnect) << int(c.kind) << " in rec";
    NetGet(i, &n);
    EXPECT_EQ((n.flags & NET_FLAG_NORECONNECT) != 0, c.noReconnect) << int(c.kind) << " stored";
  }
}

TEST_F(Nets, WidthByLayerWidensTheLimitsAndKeepsTheWidthBetweenThem) {
  Db h = header();
  h.DisplayGrid = 100;
  DbPut(&h);
  init(4);
  int16_t i = NetCreate();
  putAttr(ATTR_NETWIDTH_BY_LEV, i, 2, 2500);
  Net n;
  NetGet(i, &n);
  // With a display grid of 100 the attribute value 2500 counts as a width of 25. That raises the
  // maximum from 20 to 25, leaves the minimum of 10 alone, and then pulls the width down from 30
  // to 25.
  n.minWidth = 10, n.W = 30, n.maxWidth = 20;
  NetPut(i, &n);
  EXPECT_TRUE(n.flags & NET_FLAG_WIDTH_BY_LEV);
  EXPECT_EQ(n.minWidth, 10);
  EXPECT_EQ(n.maxWidth, 25);
  EXPECT_EQ(n.W, 25);
  // Without the attribute the flag goes and the limits stay as given.
  putAttr(ATTR_NETWIDTH_BY_LEV, i, 2, 0);
  NetGet(i, &n);
  // The flag has gone before any NetPut here: storing the value 0 counts as having no attribute,
  // and that store refreshed the net.
  EXPECT_FALSE(n.flags & NET_FLAG_WIDTH_BY_LEV);
  n.minWidth = 10, n.W = 5, n.maxWidth = 20;
  NetPut(i, &n);
  EXPECT_EQ(n.W, 10) << "raised to the minimum";
}

TEST_F(Nets, AttributesSetTheirFlagsWhenStoredAfterTheNet) {
  // Four layers and two vias make sub-index 4 the last valid layer and 2 the last valid via; the
  // second net below uses 5 and 3, each one too far.
  init(4, 2);
  int16_t i = NetCreate();
  struct Case {
    uint8_t kind;
    int16_t sub;
    uint16_t flag;
  } cases[] = {{ATTR_VIA_RESTRICT, 2, NET_FLAG_VIA_RESTRICT},
               {ATTR_LEVNET, 4, NET_FLAG_LEVNET},
               {ATTR_NET_SPACE, 1, NET_FLAG_NETSPACE}};
  for (const auto &c : cases) {
    Net n;
    NetGet(i, &n);
    EXPECT_FALSE(n.flags & c.flag) << int(c.kind);
    putAttr(c.kind, i, c.sub, 1); // the store reads the net and stores it again
    NetGet(i, &n);
    EXPECT_TRUE(n.flags & c.flag) << int(c.kind);
  }
  // A sub-index past the via or layer count does not count.
  int16_t j = NetCreate();
  putAttr(ATTR_VIA_RESTRICT, j, 3, 1);
  putAttr(ATTR_LEVNET, j, 5, 1);
  Net n;
  NetGet(j, &n);
  EXPECT_FALSE(n.flags & (NET_FLAG_VIA_RESTRICT | NET_FLAG_LEVNET));
}

TEST_F(Nets, BulkModeStoresTheRecordAsGiven) {
  init();
  int16_t i = NetCreate();
  Net n;
  NetGet(i, &n);
  // An ordinary store would change all of this: RECONN_ECL would set the no-reconnect flag, the
  // width-by-layer flag would go for want of an attribute, and 99 would be cut to the maximum
  // width.
  n.Reconn = RECONN_ECL;
  n.flags = NET_FLAG_WIDTH_BY_LEV;
  n.W = 99;
  kv::DbSetBulk(true);
  NetPut(i, &n);
  kv::DbSetBulk(false);
  NetGet(i, &n);
  EXPECT_EQ(n.flags, NET_FLAG_WIDTH_BY_LEV);
  EXPECT_EQ(n.W, 99);
  EXPECT_LT(n.id, 0) << "an id all the same";
}

TEST_F(Nets, FindGivesTheFirstNetOfTheNameThroughRenames) {
  init();
  int16_t a = net("CLK"), b = net("CLK"), c = net("DATA");
  EXPECT_EQ(NetFind("CLK"), a);
  EXPECT_EQ(NetFind("clk"), 0) << "names are exact";
  EXPECT_EQ(NetFind("NEVER ENTERED"), 0);
  Net n;
  NetGet(a, &n);
  n.name = NameCreate("RESET");
  NetPut(a, &n);
  EXPECT_EQ(NetFind("CLK"), b);
  EXPECT_EQ(NetFind("RESET"), a);
  // Deleting the first net moves b and c down by one, so the lookup by name has to follow the new
  // indexes as well as forget RESET.
  NetDelete(a);
  EXPECT_EQ(NetFind("CLK"), b - 1);
  EXPECT_EQ(NetFind("DATA"), c - 1);
  EXPECT_EQ(NetFind("RESET"), 0);
}

TEST_F(Nets, DeletingANetTakesItsConnectionsAndRenumbersTheRest) {
  init(2);
  int16_t s = footprint({{0, 0}, {100, 0}});
  int16_t u1 = component(s, 0, 0), u2 = component(s, 1000, 0);
  int16_t nets[7];
  for (int i = 1; i <= 6; ++i)
    nets[i] = net();
  // Two connections on each of nets 4, 5 and 6, one on net 2.
  for (int i : {4, 5, 6, 4, 5, 6, 2})
    link(nets[i], u1, 1, u2, 2);
  std::vector<int16_t> obsOfNet(7);
  for (int i : {4, 5, 6}) {
    auto o = obsRecord(1, {{0, 0}, {10, 0}, {10, 10}});
    o->net = nets[i];
    obsOfNet[size_t(i)] = storeObs(*o);
  }
  putAttr(ATTR_NET_SPACE, 4, 1, 7);
  putAttr(ATTR_NET_SPACE, 5, 1, 8);
  NetDelete(4);
  EXPECT_EQ(header().netCount, 5);
  EXPECT_EQ(header().connCount, 5);
  int per[6] = {};
  for (int c = 1; c <= header().connCount; ++c) {
    Conn rec;
    ConnGet(c, &rec);
    // The bounds are asserted first because the net number indexes per, which has room for 0 to 5.
    ASSERT_GE(rec.net, 1);
    ASSERT_LE(rec.net, 5);
    ++per[rec.net];
    EXPECT_NE(std::find(walk(ConnNetFirst(rec.net), ConnNetNext).begin(),
                        walk(ConnNetFirst(rec.net), ConnNetNext).end(), c),
              walk(ConnNetFirst(rec.net), ConnNetNext).end())
        << "connection " << c << " in its net's chain";
  }
  EXPECT_EQ(per[2], 1);
  EXPECT_EQ(per[4], 2) << "the connections of old net 5";
  EXPECT_EQ(per[5], 2) << "the connections of old net 6";
  EXPECT_EQ(walk(ConnNetFirst(4), ConnNetNext).size(), 2u);
  // The obstacle of the deleted net survives without a net, unlike the connections, which go with
  // it.
  EXPECT_EQ(getObs(obsOfNet[4])->net, OBS_NO_NET);
  EXPECT_EQ(getObs(obsOfNet[5])->net, 4);
  EXPECT_EQ(getObs(obsOfNet[6])->net, 5);
  Attr a;
  EXPECT_EQ(AttrGet(ATTR_NET_SPACE, KIND_NET, 4, 1, &a), 1);
  EXPECT_EQ(a.value, 8) << "net 5's attribute moved with it";
  Net n;
  NetGet(4, &n);
  EXPECT_STREQ(NameStr(n.name), "5") << "the record of old net 5";
  expectConsistent();
}

TEST_F(Nets, RecordsOfLaterNetsAreStoredAgainWhenANetGoes) {
  init(2);
  int16_t s = footprint({{0, 0}, {100, 0}});
  int16_t u1 = component(s, 0, 0), u2 = component(s, 1000, 0);
  const int16_t gone = net(), kept = net();
  Net n;
  NetGet(kept, &n);
  n.flags |= NET_FLAG_NOSHOVE;
  NetPut(kept, &n);
  // A route and a keep-out of the later net, stored as a board file gives
  // them: without the box, flags and fill that a store works out.
  auto c = connRecord();
  c->net = kept, c->compA = u1, c->pinA = 1, c->compB = u2, c->pinB = 2;
  c->corners = 2;
  // The corner word holds the layer in its upper bits and the width, 20, below. Half of that width
  // on each side of x 0 and 1100 gives the box from -10 to 1110 expected after the delete.
  c->corner[0] = {0, 0, uint32_t(1) << CORNER_LAYER_SHIFT | 20};
  c->corner[1] = {1100, 0, 0};
  auto o = obsRecord(1, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  o->net = kept;
  kv::DbSetBulk(true);
  const int16_t ci = ConnCreate();
  ConnPut(ci, c.get());
  const int16_t oi = storeObs(*o);
  kv::DbSetBulk(false);
  // These two checks prove that the bulk store derived nothing, so the values found after
  // NetDelete can only come from a second, ordinary store.
  ASSERT_EQ(kv::ConnRef(ci)->head.xmax, 0);
  ASSERT_EQ(getObs(oi)->fill, 0);
  NetDelete(gone);
  const kv::ConnHead &h = kv::ConnRef(ci)->head;
  EXPECT_EQ(h.net, 1);
  EXPECT_EQ(h.xmin, -10);
  EXPECT_EQ(h.xmax, 1110) << "the box over the corners, widened by half the width";
  EXPECT_TRUE(h.flags & CONN_FLAG_NOSHOVE) << "flags from the net";
  EXPECT_EQ(getObs(oi)->net, 1);
  EXPECT_EQ(getObs(oi)->fill, 4) << "a keep-out is filled solid";
  expectConsistent();
}

// The records of earlier nets are left as they are; those stored again
// move to the heads of their owners' chains, as any stored obstacle does.
TEST_F(Nets, OnlyTheRecordsOfLaterNetsAreStoredAgainAndHeadTheirChains) {
  init(2);
  int16_t s = footprint({{0, 0}, {100, 0}});
  int16_t u1 = component(s, 0, 0), u2 = component(s, 1000, 0);
  for (int i = 0; i < 3; ++i)
    net();
  // A connection and a keep-out on net 3 and on net 1, as a board file
  // gives them: a stale box and flags, no fill.
  int16_t conns[4] = {}, obs[4] = {};
  Conn fresh[4];
  // Net 3 goes first so that the obstacle of net 1, stored later, heads the chain. The delete must
  // then reverse that order by storing only net 3's obstacle again.
  for (int16_t n : {3, 1}) {
    conns[n] = link(n, u1, 1, u2, 2);
    ConnGet(conns[n], &fresh[n]);
    Conn stale = fresh[n];
    // The net does not carry the highlight flag, so the flag works as a marker: it survives on a
    // connection left alone and is replaced when the connection is stored again.
    stale.flags = CONN_FLAG_HIGHLIGHT;
    stale.xmin = stale.ymin = stale.xmax = stale.ymax = 0;
    auto o = obsRecord(1, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    o->net = n;
    kv::DbSetBulk(true);
    ConnPut(conns[n], &stale);
    obs[n] = storeObs(*o);
    kv::DbSetBulk(false);
  }
  EXPECT_EQ(walk(ObsSymFirst(0), ObsNext), (std::vector<int16_t>{obs[1], obs[3]}));
  NetDelete(2);
  struct Case {
    const char *what;
    int16_t oldNet, newNet;
    bool storedAgain;
  } cases[] = {{"below the deleted net", 1, 1, false}, {"above it", 3, 2, true}};
  for (const auto &c : cases) {
    Conn got;
    ConnGet(conns[c.oldNet], &got);
    EXPECT_EQ(got.net, c.newNet) << c.what;
    EXPECT_EQ(got.flags, c.storedAgain ? fresh[c.oldNet].flags : CONN_FLAG_HIGHLIGHT) << c.what;
    EXPECT_EQ(got.xmax, c.storedAgain ? fresh[c.oldNet].xmax : 0) << c.what;
    auto o = getObs(obs[c.oldNet]);
    EXPECT_EQ(o->net, c.newNet) << c.what;
    EXPECT_EQ(o->fill, c.storedAgain ? 4 : 0) << c.what << ": a keep-out is solid when put";
  }
  EXPECT_EQ(walk(ObsSymFirst(0), ObsNext), (std::vector<int16_t>{obs[3], obs[1]}))
      << "the obstacle stored again heads its chain";
  expectConsistent();
}

TEST_F(Nets, FlagsOfANetReachItsConnections) {
  init(2);
  int16_t s = footprint({{0, 0}, {100, 0}});
  int16_t u1 = component(s, 0, 0), u2 = component(s, 1000, 0);
  int16_t n = net();
  int16_t c = link(n, u1, 1, u2, 2);
  Net rec;
  NetGet(n, &rec);
  rec.flags |= NET_FLAG_NOSHOVE | NET_FLAG_HIGHLIGHT;
  NetPut(n, &rec);
  Conn conn;
  ConnGet(c, &conn);
  // The mask limits the comparison to the three flags that the net hands down, so other bits of
  // the connection do not matter.
  EXPECT_EQ(conn.flags & (CONN_FLAG_NOSHOVE | CONN_FLAG_HIGHLIGHT | CONN_FLAG_NORIPUP),
            CONN_FLAG_NOSHOVE | CONN_FLAG_HIGHLIGHT);
  // One store now clears a flag and sets another, which shows that connections take over the net's
  // current flags instead of only gaining new ones.
  rec.flags &= uint16_t(~NET_FLAG_HIGHLIGHT);
  rec.flags |= NET_FLAG_NORIPUP;
  NetPut(n, &rec);
  ConnGet(c, &conn);
  EXPECT_EQ(conn.flags & (CONN_FLAG_NOSHOVE | CONN_FLAG_HIGHLIGHT | CONN_FLAG_NORIPUP),
            CONN_FLAG_NOSHOVE | CONN_FLAG_NORIPUP);
}

TEST_F(Nets, IndexesOutsideTheStoreAreFatal) {
  init();
  NetCreate();
  Net n{};
  // The single net makes 1 the only valid index, so 0, 2 and -1 all lie outside. Each operation
  // ends with its own code, which tells a maintainer which entry point refused the index.
  struct Case {
    const char *what;
    int32_t code;
    void (*f)(Net &);
  } cases[] = {
      {"get 0", 5233040, [](Net &r) { NetGet(0, &r); }},
      {"get 2", 5233040, [](Net &r) { NetGet(2, &r); }},
      {"put 2", 5233050, [](Net &r) { NetPut(2, &r); }},
      {"delete 0", 5233030, [](Net &) { NetDelete(0); }},
      {"ref -1", 5233047, [](Net &) { kv::NetRef(-1); }},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fatalCode([&] { c.f(n); }), c.code) << c.what;
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { NetCreate(); }), 5233203);
  EXPECT_EQ(fatalCode([] { NetFind("A"); }), 5233251);
}

TEST_F(Nets, TheNetPastTheLastPageEndsTheProgram) {
  init();
  for (int i = 0; i < kv::NET_MAX; ++i)
    NetCreate();
  // The refusal must come before the count is raised, since the header still has to read NET_MAX
  // afterwards.
  EXPECT_EQ(fatalCode([] { NetCreate(); }), 5233020);
  EXPECT_EQ(header().netCount, kv::NET_MAX);
}

} // namespace
