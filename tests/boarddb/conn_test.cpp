// The connection store: links between pins, validation of routes, ends
// snapped onto their pads, arcs, box and flags, the net chains, the pin
// index, deletion and the table's limit.
#include <algorithm>
#include <utility>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/corners.h"
#include "objects_fixture.h"
#include "tests/testutil.h"

namespace {

// Drives the connection store with routes and links between two placed components and compares
// what it keeps with what it was given. A put does much more than copy: it builds corners for a
// link, checks layers, vias and references, moves ends onto pads, repairs arcs, derives box and
// flags, and updates the net chains and the pin index. Tests therefore read a connection back by
// its number, or look at the caller's record, which the put changes as well. Bulk mode switches
// the derivations off but keeps the range checks. Numbers are not stable, since a delete gives the
// last connection the freed one.
void setNetFlags(int16_t n, uint16_t flags) {
  Net rec;
  NetGet(n, &rec);
  rec.flags |= flags;
  NetPut(n, &rec);
}

// Fixture for the tests below. twoParts() must run first, because route() takes its net and end
// components from the members set there. store() returns the number from ConnCreate even if the
// put then removes the connection, so that number is valid only for a connection that touches a
// component.
class Conns : public Objects {
protected:
  // Two two-pad footprints' components: u1 at (0, 0) and u2 at (5000, 0),
  // pads at (0, 0) and (100, 0) of each; net n.
  void twoParts(int16_t layers = 4) {
    // The second argument is the number of vias the board knows: the case "via 3 of 2" further
    // down depends on it.
    init(layers, 2);
    sym = footprint({{0, 0}, {100, 0}});
    u1 = component(sym, 0, 0);
    u2 = component(sym, 5000, 0);
    n = net();
  }
  // A route on layer 1 from pin 1 of u1 to pin 1 of u2 through the points.
  std::unique_ptr<Conn> route(std::vector<std::pair<int32_t, int32_t>> pts, uint16_t width = 20) {
    // The ends are declared as pin 1 of u1 and of u2 whatever points are passed. A first or last
    // point off those pads is thus a deliberate misfit for the store to deal with.
    auto c = connRecord();
    c->net = n;
    c->compA = u1, c->pinA = 1, c->compB = u2, c->pinB = 1;
    c->corners = int16_t(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      c->corner[i].x = pts[i].first, c->corner[i].y = pts[i].second;
      c->corner[i].info = cornerInfo(1, 0, width);
    }
    return c;
  }
  int16_t store(Conn &c) {
    int16_t i = ConnCreate();
    ConnPut(i, &c);
    return i;
  }
  std::unique_ptr<Conn> get(int16_t i) {
    auto c = connRecord();
    ConnGet(i, c.get());
    return c;
  }
  int16_t sym = 0, u1 = 0, u2 = 0, n = 0;
};

TEST_F(Conns, AConnectionWithoutCornersBecomesALinkBetweenItsPins) {
  twoParts();
  // Angles are in sixtieths of a degree, so 5400 is 90 degrees. Pad 2 at (100, 0) turns to (0,
  // 100), and with the component at (200, 300) the link starts at (200, 400).
  int16_t u3 = component(sym, 200, 300, 5400);
  int16_t i = link(n, u3, 2, u2, 2);
  auto c = get(i);
  ASSERT_EQ(c->corners, 2);
  EXPECT_EQ(c->corner[0].x, 200); // pad (100, 0) turned a quarter
  EXPECT_EQ(c->corner[0].y, 400);
  EXPECT_EQ(c->corner[1].x, 5100);
  EXPECT_EQ(c->corner[1].y, 0);
  EXPECT_EQ(c->corner[0].info, 10u) << "the net's width, unrouted, no via";
  EXPECT_EQ(c->corner[1].info & CORNER_LAYER_MASK, 0u);
  // An end without a component lies at the origin.
  int16_t j = link(n, u3, 1, 0, 0);
  c = get(j);
  EXPECT_EQ(c->corner[1].x, 0);
  EXPECT_EQ(c->corner[1].info, 0u);
}

// The widths are tried in the order W, minimum, maximum: 0, 5, 40 gives 5, and three zeros leave
// the width at 0.
TEST_F(Conns, ALinkTakesTheFirstNonZeroWidthOfItsNet) {
  twoParts();
  struct Case {
    uint16_t w, min, max, want;
  } cases[] = {{.w = 30, .min = 5, .max = 40, .want = 30},
               {.w = 0, .min = 5, .max = 40, .want = 5},
               {.w = 0, .min = 0, .max = 40, .want = 40},
               {.w = 0, .min = 0, .max = 0, .want = 0}};
  for (const auto &c : cases) {
    kv::DbSetBulk(true); // keeps the widths as given
    Net rec;
    NetGet(n, &rec);
    rec.W = c.w, rec.minWidth = c.min, rec.maxWidth = c.max;
    NetPut(n, &rec);
    kv::DbSetBulk(false);
    auto conn = connRecord();
    conn->net = n, conn->compA = u1, conn->pinA = 1, conn->compB = u2, conn->pinB = 2;
    int16_t i = ConnCreate();
    kv::DbSetBulk(true);
    ConnPut(i, conn.get()); // stored as given: no corners yet
    kv::DbSetBulk(false);
    // The record goes in again as a link without corners and with its corner info cleared, so a
    // width found afterwards can only have come from the net.
    conn->corners = 0;
    conn->corner[0].info = 0;
    ConnPut(i, conn.get());
    EXPECT_EQ(conn->corner[0].info & CORNER_WIDTH_MASK, c.want) << c.w << " " << c.min;
  }
}

TEST_F(Conns, WhileNetsAreRebuiltALinkKeepsNoCorners) {
  twoParts();
  for (uint16_t request : {DB_FLAG_RECONN, DB_FLAG_REBUILD_NETS}) {
    Db h = header();
    h.flags |= request;
    DbPut(&h);
    int16_t i = link(n, u1, 1, u2, 2);
    EXPECT_EQ(get(i)->corners, 0) << request;
    // The request is taken back before the next pass, so each of the two flags is shown to be
    // enough by itself.
    h.flags &= uint16_t(~request);
    DbPut(&h);
  }
}

// Connection 2 loses both components and is removed, and connection 3 takes its number. Searching
// pin 2 of u1 then gives 2, while pin 2 of u2, which only the removed one touched, gives nothing.
TEST_F(Conns, AConnectionThatTouchesNoComponentIsDeleted) {
  twoParts();
  int16_t a = link(n, u1, 1, u2, 1), b = link(n, u1, 2, u2, 2), c = link(n, u2, 1, u1, 2);
  auto rec = get(b);
  rec->compA = rec->compB = 0;
  ConnPut(b, rec.get());
  EXPECT_EQ(header().connCount, 2);
  EXPECT_EQ(get(b)->compA, u2) << "the last connection took the number";
  EXPECT_EQ(ConnFind(u1, 2, 0), b) << "found under its new number";
  EXPECT_EQ(ConnFind(u1, 2, b), 0);
  EXPECT_EQ(ConnFind(u2, 2, 0), 0) << "the deleted one is gone";
  EXPECT_EQ(ConnFind(u1, 1, 0), a);
  // This checks the variable, not the store: c still holds 3, although that connection is now
  // number 2. A caller must refresh its numbers after a put that may delete.
  EXPECT_EQ(c, 3);
  // A new connection without components is never stored.
  EXPECT_EQ(link(n, 0, 0, 0, 0), 3);
  EXPECT_EQ(header().connCount, 2);
}

// How far an end may lie from its pad depends on the rotation. On an unturned part, 3 units off is
// already moved. On the part at 45 degrees, 5 units off (6005 against 6010) stays and 55 units off
// (6065) is moved.
TEST_F(Conns, EndsAreSnappedOntoTheirPads) {
  testutil::TempDir dir;
  testutil::ChdirGuard cwd(dir.path);
  twoParts();
  int16_t r = component(sym, 6010, 100, 2700);
  struct Case {
    const char *what;
    int16_t comp;
    int32_t x, y;     // the first corner as given
    int32_t wx, wy;   // as stored
    uint16_t request; // a header request that stops the snapping
    bool dumped;      // the connection is dumped before its end moves
  } cases[] = {
      {.what = "3 units off at rotation 0",
       .comp = u1,
       .x = 3,
       .y = 0,
       .wx = 0,
       .wy = 0,
       .request = 0,
       .dumped = true},
      {.what = "on the pad",
       .comp = u1,
       .x = 0,
       .y = 0,
       .wx = 0,
       .wy = 0,
       .request = 0,
       .dumped = false},
      {.what = "within a user unit of a part turned by 45 degrees",
       .comp = r,
       .x = 6005,
       .y = 100,
       .wx = 6005,
       .wy = 100,
       .request = 0,
       .dumped = false},
      {.what = "a user unit away from it",
       .comp = r,
       .x = 6065,
       .y = 100,
       .wx = 6010,
       .wy = 100,
       .request = 0,
       .dumped = true},
      {.what = "while the board is repaired",
       .comp = u1,
       .x = 3,
       .y = 0,
       .wx = 3,
       .wy = 0,
       .request = DB_FLAG_REPAIR,
       .dumped = false},
  };
  for (const auto &c : cases) {
    Db h = header();
    h.flags = uint16_t((h.flags & ~DB_FLAG_REPAIR) | c.request);
    DbPut(&h);
    auto conn = route({{c.x, c.y}, {2000, 0}, {5000, 0}});
    conn->compA = c.comp;
    // The put moves the end in the caller's record, so a copy is kept to produce the expected
    // dump, which shows the connection as it was before the move.
    auto given = std::make_unique<Conn>(*conn);
    ASSERT_EQ(OutMode(4), 1);
    const uint8_t mode = DebugMode;
    DebugMode = 1;
    int16_t i = store(*conn);
    DebugMode = mode;
    OutMode(0);
    const std::string dump = testutil::readFile("debug.lis");
    EXPECT_EQ(get(i)->corner[0].x, c.wx) << c.what;
    EXPECT_EQ(get(i)->corner[0].y, c.wy) << c.what;
    EXPECT_EQ(conn->corner[0].x, c.wx) << c.what << ": the caller's record too";
    std::string want;
    if (c.dumped) {
      // Opening the output again starts debug.lis afresh, so the dump made by the put has to be
      // read before this point.
      OutMode(4);
      ConnOut(given.get(), "ConnPut/validateEnd", 1);
      OutMode(0);
      want = testutil::readFile("debug.lis");
      ASSERT_EQ(want.rfind("ConnPut/validateEnd: Connection from ", 0), 0u) << want;
    }
    EXPECT_EQ(dump, want) << c.what;
  }
  // Outside debug mode nothing is dumped.
  Db h = header();
  h.flags = uint16_t(h.flags & ~DB_FLAG_REPAIR);
  DbPut(&h);
  ASSERT_EQ(OutMode(4), 1);
  const uint8_t mode = DebugMode;
  DebugMode = 0;
  auto conn = route({{3, 0}, {2000, 0}, {5000, 0}});
  EXPECT_EQ(get(store(*conn))->corner[0].x, 0);
  DebugMode = mode;
  OutMode(0);
  EXPECT_EQ(testutil::readFile("debug.lis"), "");
}

// The pad moves from x = 0 to 50. A put that changes just the middle corner leaves the end at 0.
// Changing the end from 0 to 1 has it checked again, and it lands on the pad at 50.
TEST_F(Conns, StoredEndsAreCheckedOnlyWhenTheyChange) {
  twoParts();
  auto conn = route({{0, 0}, {2000, 0}, {5000, 0}});
  int16_t i = store(*conn);
  // Moving the pad under a stored end leaves the end where it is until the
  // end itself changes.
  Comp c;
  CompGet(u1, &c);
  c.x = 50;
  CompPut(u1, &c);
  conn->corner[1].x = 2500;
  ConnPut(i, conn.get());
  EXPECT_EQ(get(i)->corner[0].x, 0);
  conn->corner[0].x = 1;
  ConnPut(i, conn.get());
  EXPECT_EQ(get(i)->corner[0].x, 50);
}

// Each case spoils one field of a good route and expects the code of the check that catches it.
// The same cases run again in bulk mode over a stored connection, with the same codes, since later
// reads use these numbers as indexes.
TEST_F(Conns, RoutesAreValidatedOutsideBulkMode) {
  twoParts(4);
  struct Case {
    const char *what;
    int32_t code;
    void (*spoil)(Conn &);
  } cases[] = {
      {"layer 31 on 4 layers", 5239023, [](Conn &c) { c.corner[0].info = cornerInfo(31, 0, 20); }},
      {"layer 5", 5239023, [](Conn &c) { c.corner[1].info = cornerInfo(5, 0, 20); }},
      {"via 3 of 2", 5239025, [](Conn &c) { c.corner[1].info = cornerInfo(1, 3, 20); }},
      {"1001 corners", 5239021, [](Conn &c) { c.corners = 1001; }},
      {"net 0", 5239051, [](Conn &c) { c.net = 0; }},
      {"component 9", 5239057, [](Conn &c) { c.compB = 9; }},
  };
  for (const auto &c : cases) {
    auto conn = route({{0, 0}, {2000, 0}, {5000, 0}});
    c.spoil(*conn);
    int16_t i = ConnCreate();
    EXPECT_EQ(fatalCode([&] { ConnPut(i, conn.get()); }), c.code) << c.what;
  }
  // The last corner carries no piece: its layer is not checked.
  auto conn = route({{0, 0}, {2000, 0}, {5000, 0}});
  conn->corner[2].info = cornerInfo(31, 9, 20);
  EXPECT_EQ(fatalCode([&] { store(*conn); }), 0);
  // A board file's record is stored without its derived values, but never
  // with a layer, via or component that the board does not have.
  kv::DbSetBulk(true);
  int16_t i = store(*conn);
  EXPECT_EQ(kv::CornerLayer(get(i)->corner[2].info), 31);
  for (const auto &c : cases) {
    auto bad = route({{0, 0}, {2000, 0}, {5000, 0}});
    c.spoil(*bad);
    EXPECT_EQ(fatalCode([&] { ConnPut(i, bad.get()); }), c.code) << c.what << " in bulk mode";
  }
  kv::DbSetBulk(false);
}

TEST_F(Conns, ThousandCornersIsTheLimitEverywhere) {
  twoParts();
  auto conn = connRecord();
  conn->net = n, conn->compA = u1, conn->pinA = 1, conn->compB = u2, conn->pinB = 1;
  conn->corners = 1000;
  for (int k = 0; k < 1000; ++k) {
    conn->corner[k].x = k * 5;
    conn->corner[k].y = k % 2;
    conn->corner[k].info = cornerInfo(1, 0, 10);
  }
  // The loop leaves the last corner at x = 4995. It is set to 5000 here, the position of pin 1 of
  // u2, so the route ends on its pad.
  conn->corner[999].x = 5000, conn->corner[999].y = 0;
  int16_t i = store(*conn);
  EXPECT_EQ(get(i)->corners, 1000);
  conn->corners = 1001;
  EXPECT_EQ(fatalCode([&] { ConnPut(i, conn.get()); }), 5239021);
  // The raw store has a limit check of its own with its own code, and a refusal by either call
  // must leave the stored record as it was.
  EXPECT_EQ(fatalCode([&] { kv::ConnStoreRaw(i, conn.get()); }), 5239091);
  EXPECT_EQ(get(i)->corners, 1000) << "the stored record stays";
}

// The corner marked as an arc is the centre, with the arc's start before it and its end after it.
// Around (900, 0) the start (1000, 0) lies 100 away. An end at 103 differs by 3 and is accepted,
// while one at 105 differs by 5 and the start corner is dropped, leaving four corners of five. If
// the start is the route's first corner it sits on a pin and cannot be dropped, so the arc mark
// goes instead.
TEST_F(Conns, ArcsWhoseEndsAreNotOneRadiusFromTheCentre) {
  twoParts();
  // A component whose pin 1 lies at (100, 0) for the case of an arc at the
  // route's first corner.
  int16_t u3 = component(sym, 100, 0);
  struct Case {
    const char *what;
    int16_t compA;
    std::vector<std::pair<int32_t, int32_t>> pts;
    int centre;
    std::vector<std::pair<int32_t, int32_t>> want;
    bool arc; // the stored route still has an arc
  } cases[] = {
      {"3 units apart: accepted",
       u1,
       {{0, 0}, {1000, 0}, {900, 0}, {900, 103}, {5000, 0}},
       2,
       {{0, 0}, {1000, 0}, {900, 0}, {900, 103}, {5000, 0}},
       true},
      {"5 units apart: the start corner goes",
       u1,
       {{0, 0}, {1000, 0}, {900, 0}, {900, 105}, {5000, 0}},
       2,
       {{0, 0}, {900, 0}, {900, 105}, {5000, 0}},
       true},
      {"at the first corner the end stays and the arc goes",
       u3,
       {{100, 0}, {0, 0}, {0, 105}, {5000, 0}},
       1,
       {{100, 0}, {0, 0}, {0, 105}, {5000, 0}},
       false},
  };
  for (const auto &c : cases) {
    auto conn = route(c.pts);
    conn->compA = c.compA;
    conn->flags = CONN_FLAG_ARC;
    // The centre is given a via as well as the arc mark, a combination the store does not keep for
    // an accepted arc, as the last check of this test shows.
    conn->corner[c.centre].info |= CORNER_ARC | (1u << CORNER_VIA_SHIFT);
    int16_t i = store(*conn);
    auto got = get(i);
    ASSERT_EQ(got->corners, int16_t(c.want.size())) << c.what;
    for (size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_EQ(got->corner[k].x, c.want[k].first) << c.what << " corner " << k;
      EXPECT_EQ(got->corner[k].y, c.want[k].second) << c.what << " corner " << k;
    }
    EXPECT_EQ((got->flags & CONN_FLAG_ARC) != 0, c.arc) << c.what;
  }
  // An accepted centre loses its via.
  auto conn = route({{0, 0}, {1000, 0}, {900, 0}, {900, 103}, {5000, 0}});
  conn->flags = CONN_FLAG_ARC;
  conn->corner[2].info |= CORNER_ARC | (1u << CORNER_VIA_SHIFT);
  EXPECT_EQ(get(store(*conn))->corner[2].info & CORNER_VIA_MASK, 0u);
}

TEST_F(Conns, BoxAndFlags) {
  twoParts();
  auto conn = route({{0, 0}, {2000, -300}, {5000, 0}});
  conn->corner[0].info = cornerInfo(1, 0, 40);
  conn->corner[1].info = cornerInfo(1, 0, 0);   // takes the net's width
  conn->corner[2].info = cornerInfo(0, 0, 500); // the last width carries no piece
  int16_t i = store(*conn);
  auto c = get(i);
  // Half the widest piece, 40 / 2 = 20, is added on every side of the whole route. The right side
  // is therefore 5000 + 20 = 5020, although the piece that ends there is 10 wide. The 500 on the
  // last corner would have given 250, and it does not count.
  EXPECT_EQ(c->xmin, -20);
  EXPECT_EQ(c->ymin, -320);
  EXPECT_EQ(c->xmax, 5020);
  EXPECT_EQ(c->ymax, 20);
  EXPECT_EQ(c->corner[1].info & CORNER_WIDTH_MASK, 10u);
  EXPECT_EQ(c->flags, 0);
  Db h = header();
  // The board's extent is compared with inequalities because other objects on the board may widen
  // it further.
  EXPECT_LE(h.extent[0], -20);
  EXPECT_GE(h.extent[2], 5020);
  struct Case {
    const char *what;
    void (*setup)(int16_t u, int16_t n);
    uint16_t given, want;
  } cases[] = {
      {"disabled net", [](int16_t, int16_t n) { setNetFlags(n, NET_FLAG_DISABLED); }, 0,
       CONN_FLAG_DISABLED},
      {"net rules",
       [](int16_t, int16_t n) {
         Attr a;
         AttrGet(ATTR_NET_SPACE, KIND_NET, n, 1, &a);
         a.value = 500;
         AttrPut(&a);
       },
       0, CONN_FLAG_NETRULES},
      {"disabled end component",
       [](int16_t u, int16_t) {
         Comp comp;
         CompGet(u, &comp);
         comp.flags |= COMP_FLAG_DISABLED;
         CompPut(u, &comp);
       },
       0, CONN_FLAG_DISABLED},
      {"forced off", [](int16_t, int16_t) {}, CONN_FLAG_FORCE_DISABLED,
       CONN_FLAG_FORCE_DISABLED | CONN_FLAG_DISABLED},
      {"stale derived bits go, others stay", [](int16_t, int16_t) {},
       CONN_FLAG_HIGHLIGHT | CONN_FLAG_NOSHOVE | 0x100, 0x100},
  };
  for (const auto &c : cases) {
    closeAllBoards();
    CreateDatabase("flags");
    twoParts();
    // The setup comes before the store because the flags are worked out during the put, from the
    // net and the components as they are at that moment. It gets u2, so the disabled component is
    // the one at the far end.
    c.setup(u2, n);
    auto conn = route({{0, 0}, {5000, 0}});
    conn->flags = c.given;
    EXPECT_EQ(get(store(*conn))->flags, c.want) << c.what;
  }
}

// Both limits start at 0, which bulk mode lets through, and the width of 33 on the first piece
// then becomes minimum and maximum alike.
TEST_F(Conns, ANetWithoutLimitsTakesThemFromItsFirstPiece) {
  twoParts();
  kv::DbSetBulk(true);
  Net rec;
  NetGet(n, &rec);
  rec.minWidth = rec.maxWidth = 0;
  NetPut(n, &rec);
  kv::DbSetBulk(false);
  auto conn = route({{0, 0}, {2000, 0}, {5000, 0}}, 33);
  store(*conn);
  NetGet(n, &rec);
  EXPECT_EQ(rec.minWidth, 33);
  EXPECT_EQ(rec.maxWidth, 33);
}

// A connection enters its chain at the head. When a moves to net m it therefore comes before b,
// although its number is lower, and a rebuild puts b first again. Code that walks a chain must not
// rely on the numbers' order.
TEST_F(Conns, NetChainsListTheNewestFirstAndFollowANetChange) {
  twoParts();
  int16_t m = net();
  int16_t a = link(n, u1, 1, u2, 1), b = link(m, u1, 2, u2, 2), c = link(n, u2, 1, u1, 2);
  EXPECT_EQ(walk(ConnNetFirst(n), ConnNetNext), (std::vector<int16_t>{c, a}));
  EXPECT_EQ(walk(ConnNetFirst(m), ConnNetNext), (std::vector<int16_t>{b}));
  auto rec = get(a);
  rec->net = m;
  ConnPut(a, rec.get());
  EXPECT_EQ(walk(ConnNetFirst(n), ConnNetNext), (std::vector<int16_t>{c}));
  EXPECT_EQ(walk(ConnNetFirst(m), ConnNetNext), (std::vector<int16_t>{a, b}));
  kv::ConnRelinkAll();
  EXPECT_EQ(walk(ConnNetFirst(m), ConnNetNext), (std::vector<int16_t>{b, a}))
      << "rebuilt chains run from the highest number";
  expectConsistent();
  EXPECT_EQ(ConnNetFirst(200), 0) << "a net beyond the chains has none";
  EXPECT_EQ(ConnNetNext(ConnCreate()), 0) << "nor a connection never stored";
}

TEST_F(Conns, DeletingMovesTheLastConnectionIntoTheGap) {
  twoParts();
  int16_t m = net();
  // Odd numbers go to net n and even ones to m. Number 9 is the one connection with an end on pin
  // 2 of u2, so finding that pin under 5 after the delete proves that the index was moved too.
  for (int i = 1; i <= 9; ++i)
    link(i % 2 ? n : m, i % 3 ? u1 : u2, 1, i == 9 ? u2 : u1, 2);
  Attr a;
  AttrGet(ATTR_USER, KIND_CONN, 9, 0, &a);
  a.value = 99;
  AttrPut(&a);
  AttrGet(ATTR_USER, KIND_CONN, 5, 0, &a);
  a.value = 55;
  AttrPut(&a);
  auto nine = get(9);
  // The attribute of 5, value 55, goes with it, and the attribute of 9, value 99, is from now on
  // read under owner 5.
  ConnDelete(5);
  EXPECT_EQ(header().connCount, 8);
  auto moved = get(5);
  EXPECT_EQ(moved->compA, nine->compA);
  EXPECT_EQ(moved->compB, nine->compB);
  auto chain = walk(ConnNetFirst(n), ConnNetNext);
  EXPECT_EQ(chain.front(), 5) << "at the head of its net's chain";
  EXPECT_EQ(std::count(chain.begin(), chain.end(), 9), 0);
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_CONN, 5, 0, &a), 1);
  EXPECT_EQ(a.value, 99);
  EXPECT_EQ(ConnFind(u2, 2, 0), 5) << "the pin index follows";
  EXPECT_EQ(fatalCode([] { ConnDelete(9); }), 5239080);
  expectConsistent();
}

// Connections stored again with more corners, fewer, or deleted, leave
// dead corner space behind until the store lays its corners out afresh:
// every connection must read back its own corners throughout.
TEST_F(Conns, CornersStayTheirsAsConnectionsGrowShrinkAndGo) {
  twoParts();
  struct Want {
    int count;
    int32_t y; // of every corner between the ends
  };
  // Entry 0 is a filler, so that an index into the list equals the connection number.
  std::vector<Want> want(1);
  auto path = [&](const Want &w) {
    std::vector<std::pair<int32_t, int32_t>> pts{{0, 0}};
    for (int k = 1; k + 1 < w.count; ++k)
      pts.push_back({k * 5, w.y});
    pts.push_back({5000, 0});
    return route(pts);
  };
  // A failed ASSERT in here leaves just this lambda, so the rounds after it still run.
  auto expectAll = [&](int round) {
    ASSERT_EQ(header().connCount, int16_t(want.size() - 1));
    for (int16_t i = 1; i < int16_t(want.size()); ++i) {
      auto c = get(i);
      ASSERT_EQ(c->corners, want[size_t(i)].count) << "round " << round << " conn " << i;
      ASSERT_EQ(std::pair(c->corner[0].x, c->corner[0].y), std::pair(0, 0));
      for (int k = 1; k + 1 < c->corners; ++k)
        ASSERT_EQ(std::pair(c->corner[k].x, c->corner[k].y), std::pair(k * 5, want[size_t(i)].y))
            << "round " << round << " conn " << i << " corner " << k;
      ASSERT_EQ(c->corner[c->corners - 1].x, 5000);
    }
  };
  for (int i = 1; i <= 30; ++i) {
    want.push_back({2 + i, i});
    store(*path(want.back()));
  }
  expectAll(0);
  for (int round = 1; round <= 40; ++round) {
    for (int16_t i = 1; i < int16_t(want.size()); ++i) {
      // The counts run from 2 to 301 and change in each round: connection 1 has 2 + 20 = 22
      // corners in round 1 and 2 + 33 = 35 in round 2. The y value joins round and number, so
      // corners of another connection or of an earlier round show up at once.
      want[size_t(i)] = {2 + (i * 7 + round * 13) % 300, round * 100 + i};
      ConnPut(i, path(want[size_t(i)]).get());
    }
    const int16_t gone = int16_t(1 + round % (want.size() - 1));
    ConnDelete(gone);
    // The list copies what the store does on a delete, with the last entry moving into the gap, or
    // the two would drift apart by number.
    want[size_t(gone)] = want.back();
    want.pop_back();
    // Each round deletes one connection and each odd round adds one, so the 30 shrink to 30 - 40 +
    // 20 = 10 and the delete always has something to take.
    if (round % 2) {
      want.push_back({2 + round, -round});
      store(*path(want.back()));
    }
    expectAll(round);
  }
  expectConsistent();
}

// ConnFind matches either end of a connection and gives the next number above its third argument,
// so a search starts with 0 and goes on with the last result until 0 comes back. Pin 1 of u1 is
// the first end of a and the second end of b, and both are found. ConnCompLast and ConnCompPrev go
// the other way, from the highest number down, for all pins of a component.
TEST_F(Conns, FindingConnectionsByPinAndByComponent) {
  twoParts();
  int16_t a = link(n, u1, 1, u2, 1), b = link(n, u2, 2, u1, 1), c = link(n, u1, 2, u2, 2);
  EXPECT_EQ(ConnFind(u1, 1, 0), a);
  EXPECT_EQ(ConnFind(u1, 1, a), b);
  EXPECT_EQ(ConnFind(u1, 1, b), 0);
  EXPECT_EQ(ConnFind(u2, 2, 0), b);
  EXPECT_EQ(ConnFind(u2, 2, b), c);
  EXPECT_EQ(ConnFind(0, 0, 0), 0);
  EXPECT_EQ(kv::ConnCompLast(u1), c);
  EXPECT_EQ(kv::ConnCompPrev(u1, c), b);
  EXPECT_EQ(kv::ConnCompPrev(u1, a), 0);
  EXPECT_EQ(kv::ConnCompLast(99), 0);
  // Moving an end moves the connection in the pin index.
  auto rec = get(a);
  rec->pinA = 2;
  ConnPut(a, rec.get());
  EXPECT_EQ(ConnFind(u1, 1, 0), b);
  EXPECT_EQ(ConnFind(u1, 2, 0), a);
  expectConsistent();
}

TEST_F(Conns, TheTableStopsAtItsLastStep) {
  Db h = header();
  h.connCount = 0;
  DbPut(&h);
  init();
  // The connections are created but never put, which is enough to use up the numbers. Number 31500
  // is the last one, and the create after it fails without changing the count.
  for (int i = 0; i < 31500; ++i)
    ConnCreate();
  EXPECT_EQ(fatalCode([] { ConnCreate(); }), 5239030);
  EXPECT_EQ(header().connCount, 31500);
  auto c = connRecord();
  ConnGet(31500, c.get());
  EXPECT_EQ(c->corners, 0) << "never stored: zeros";
}

} // namespace
