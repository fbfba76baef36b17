// The obstacle store: what ObsPut makes of a record, names and ids, the
// owner chains, deletion, and the shape operations (box, turning, placing,
// arcs to chords, redundant corners).
#include <string>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/obsshape.h"
#include "objects_fixture.h"
#include "tests/testutil.h"

namespace {

using Pts = std::vector<std::pair<int32_t, int32_t>>;

// Only the first `corners` entries of a record are meaningful, so comparisons go through these
// helpers and leave out whatever lies behind the count.
class Obstacles : public Objects {
protected:
  std::vector<std::pair<int32_t, int32_t>> cornersOf(const Obs &o) {
    Pts out;
    for (int i = 0; i < o.corners; ++i)
      out.emplace_back(o.corner[i].x, o.corner[i].y);
    return out;
  }
  // The order is xmin, ymin, xmax, ymax, and the expected boxes in the tables below are written
  // the same way.
  std::vector<int32_t> boxOf(const Obs &o) { return {o.xmin, o.ymin, o.xmax, o.ymax}; }
};

// ObsPut normalises in place, so each case is checked twice: on the stored copy and on the record
// that was passed in. An area (type 1) with three or more corners gets its first corner appended
// when its last differs from it, taking the first case from 3 corners to 4. A width of 0 is raised
// to 60 for type 0 but left alone for type 13.
TEST_F(Obstacles, PutNormalisesTheRecord) {
  init(4);
  struct Case {
    const char *what;
    uint8_t type;
    Pts pts;
    int32_t width;
    Pts wantCorners;
    uint8_t wantFill;
    int32_t wantWidth;
  } cases[] = {
      {.what = "an area gets its closing corner",
       .type = 1,
       .pts = {{0, 0}, {10, 0}, {10, 10}},
       .width = 100,
       .wantCorners = {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
       .wantFill = 4,
       .wantWidth = 100},
      {.what = "a closed area keeps its corners",
       .type = 4,
       .pts = {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
       .width = 100,
       .wantCorners = {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
       .wantFill = 0,
       .wantWidth = 100},
      {.what = "an outline stays open",
       .type = 0,
       .pts = {{0, 0}, {10, 0}, {10, 10}},
       .width = 100,
       .wantCorners = {{0, 0}, {10, 0}, {10, 10}},
       .wantFill = 0,
       .wantWidth = 100},
      {.what = "a thin outline takes a user unit",
       .type = 0,
       .pts = {{0, 0}, {10, 0}},
       .width = 0,
       .wantCorners = {{0, 0}, {10, 0}},
       .wantFill = 0,
       .wantWidth = 60},
      {.what = "a group keep-in may be thin",
       .type = 13,
       .pts = {{0, 0}, {10, 0}, {0, 0}},
       .width = 0,
       .wantCorners = {{0, 0}, {10, 0}, {0, 0}},
       .wantFill = 0,
       .wantWidth = 0},
      {.what = "two corners are never closed",
       .type = 1,
       .pts = {{0, 0}, {10, 0}},
       .width = 100,
       .wantCorners = {{0, 0}, {10, 0}},
       .wantFill = 4,
       .wantWidth = 100},
  };
  for (const auto &c : cases) {
    auto o = obsRecord(c.type, c.pts);
    o->width = c.width;
    int16_t i = storeObs(*o);
    auto got = getObs(i);
    EXPECT_EQ(cornersOf(*got), c.wantCorners) << c.what;
    EXPECT_EQ(got->fill, c.wantFill) << c.what;
    EXPECT_EQ(got->width, c.wantWidth) << c.what;
    EXPECT_EQ(cornersOf(*o), c.wantCorners) << c.what << ": the caller's record too";
    // Whatever normalising was done, the stored id must be negative.
    EXPECT_LT(got->id, 0) << c.what;
  }
}

// Closing an area adds a corner, so the limit has to be judged on the closed count. If the closing
// corner could push a record over the limit after the check, a stored obstacle might be refused
// when it is put back.
TEST_F(Obstacles, AStoredObstacleAlwaysStoresAgain) {
  init();
  // A closed area of 1000 corners, and one that would need a 1001st.
  Pts ring;
  // The y value alternates between 0 and 5, so no two neighbours coincide. With the closing (0, 0)
  // added below, the ring has 999 + 1 = 1000 corners.
  for (int i = 0; i < 999; ++i)
    ring.emplace_back(i * 10, i % 2 ? 5 : 0);
  ring.emplace_back(0, 0);
  auto closed = obsRecord(1, ring);
  int16_t i = storeObs(*closed);
  auto got = getObs(i);
  EXPECT_EQ(got->corners, 1000);
  EXPECT_EQ(fatalCode([&] { ObsPut(i, got.get()); }), 0) << "stores again unchanged";
  EXPECT_EQ(getObs(i)->corners, 1000);
  // With its last corner moved to (5, 5) the ring still has 1000 corners but is open, so closing
  // it would take 1001 and the put is fatal.
  ring.back() = {5, 5};
  auto open = obsRecord(1, ring);
  // The index is created outside the lambda so that it can be read back after the fatal error.
  int16_t j = ObsCreate();
  EXPECT_EQ(fatalCode([&] { ObsPut(j, open.get()); }), 5245063);
  EXPECT_EQ(ObsGet(j, got.get()), 0) << "nothing was stored";
  // A board file's 1001 corners are refused by the same rule.
  kv::DbSetBulk(true);
  // Only the count is raised. Bulk mode skips the normalising but not this check.
  closed->corners = 1001;
  EXPECT_EQ(fatalCode([&] { ObsPut(i, closed.get()); }), 5245063);
  kv::DbSetBulk(false);
}

TEST_F(Obstacles, MatrixListsAreSortedUpToTheirFirstUnsetValue) {
  init();
  // Read by column, x is 30, 10, unset, 5: the first two are swapped and the 5 behind the unset
  // value stays put. The y column is 7, 3, 9, unset and becomes 3, 7, 9, unset.
  auto o = obsRecord(12, {{30, 7}, {10, 3}, {COORD_UNSET, 9}, {5, COORD_UNSET}});
  storeObs(*o);
  EXPECT_EQ(cornersOf(*o), (Pts{{10, 3}, {30, 7}, {COORD_UNSET, 9}, {5, COORD_UNSET}}));
}

// A circle is written as start, centre and end with the start equal to the end and a direction on
// the centre corner. ObsPut recognises that form and sets the circle flag instead of the arc flag.
TEST_F(Obstacles, ThreeCornersAroundACentreAreACircle) {
  init();
  struct Case {
    uint8_t type;
    int32_t width;
    std::vector<int32_t> box;
  } cases[] = {{0, 100, {-450, -250, 250, 450}}, {4, 100, {-400, -200, 200, 400}}};
  // The centre is (-100, 100), so the bare box runs from (-400, -200) to (200, 400). Type 0 is
  // grown by half its width of 100, which moves each side out by 50; type 4 is not grown.
  for (const auto &c : cases) {
    auto o = obsRecord(c.type, {{-100, 400}, {-100, 100}, {-100, 400}}); // radius 300
    o->corner[1].direction = kv::OBS_DIR_CW;
    o->width = c.width;
    storeObs(*o);
    EXPECT_TRUE(o->flags & kv::OBS_FLAG_CIRCLE) << int(c.type);
    EXPECT_FALSE(o->flags & kv::OBS_FLAG_ARC) << int(c.type);
    EXPECT_EQ(boxOf(*o), c.box) << int(c.type);
  }
  // The flag on a record that is not a circle is fatal.
  struct Bad {
    Pts pts;
    uint16_t dir;
    int32_t code;
  } bad[] = {{{{0, 0}, {1, 1}, {0, 0}, {2, 2}}, 1, 5245030},
             {{{0, 0}, {1, 1}, {3, 0}}, 1, 5245031},
             {{{0, 0}, {1, 1}, {0, 3}}, 1, 5245032},
             {{{0, 0}, {1, 1}, {0, 0}}, 0, 5245033}};
  // Each record breaks one condition of the circle form, and each has its own code: a fourth
  // corner, an end that differs in x, an end that differs in y, and a centre without a direction.
  for (const auto &b : bad) {
    auto o = obsRecord(7, b.pts);
    o->flags = kv::OBS_FLAG_CIRCLE;
    o->corner[1].direction = b.dir;
    int16_t i = ObsCreate();
    EXPECT_EQ(fatalCode([&] { ObsPut(i, o.get()); }), b.code);
  }
}

TEST_F(Obstacles, ArcsOffTheirRadiusAreStraightenedAndLogged) {
  // The log is opened by a relative name, so the test works inside a temporary directory. The
  // guard is declared after the directory and is therefore destroyed before it.
  testutil::TempDir dir;
  testutil::ChdirGuard cd(dir.path);
  init();
  // DebugEnabled is a global, so its value is saved here and put back after the loop. The stores
  // run with it at 0, which shows that the message does not depend on it.
  const uint8_t enabled = DebugEnabled;
  DebugEnabled = 0;
  // Radius 600 from (600, 0) about (0, 0); the end 3 or 4 user units out.
  struct Case {
    int32_t endY;
    bool arc;
  } cases[] = {{780, true}, {840, false}};
  // A user unit is 60 here. An end at y 780 is 180 beyond the radius, or 3 units, and the arc is
  // kept; at 840 it is 240 beyond, or 4 units, and the arc is given up.
  for (const auto &c : cases) {
    auto o = obsRecord(0, {{600, 0}, {0, 0}, {0, c.endY}});
    o->corner[1].direction = kv::OBS_DIR_CCW;
    // The log line identifies the obstacle by its name, so a known one is set.
    o->name = NameCreate("ARC1");
    storeObs(*o);
    EXPECT_EQ((o->flags & kv::OBS_FLAG_ARC) != 0, c.arc) << c.endY;
    if (c.arc) {
      EXPECT_EQ(o->corner[1].x, 0);
      EXPECT_EQ(o->corner[1].direction, kv::OBS_DIR_CCW);
    } else {
      // The centre is replaced by the midpoint of start and end, ((600 + 0) / 2, (0 + 840) / 2) =
      // (300, 420), and loses its direction. The log gives that point in user units: 300 / 60 = 5
      // and 420 / 60 = 7.
      EXPECT_EQ(cornersOf(*o), (Pts{{600, 0}, {300, 420}, {0, 840}}));
      EXPECT_EQ(o->corner[1].direction, 0);
    }
  }
  DebugEnabled = enabled;
  const std::string log = testutil::readFile(dir / "korvel.log");
  EXPECT_NE(log.find("Obs ARC1: Cannot convert arc at [5.,7.]."), std::string::npos) << log;
  // The second search starts one character past the first match, so it finds something only if the
  // message was logged twice.
  EXPECT_EQ(log.find("Cannot convert", log.find("Cannot convert") + 1), std::string::npos)
      << "one line, for the arc that failed";
}

// Names need not be given: a name of 0 that is already in use is replaced by one made from the
// index, and a name of all ones is replaced by the id as text. Uniqueness is enforced only when an
// obstacle is first stored.
TEST_F(Obstacles, NamesFromIdsAndUniqueNames) {
  init();
  auto o = obsRecord(0, {{0, 0}, {10, 0}});
  int16_t first = storeObs(*o);
  EXPECT_EQ(getObs(first)->name, 0u) << "the first of a name keeps it";
  int16_t second = ObsCreate();
  // The name 0 is now taken by the first obstacle, so index 2 gets the name 2 * 2 = 4.
  ObsPut(second, o.get());
  EXPECT_STREQ(NameStr(getObs(second)->name), "4") << "twice its index";
  // Obstacle 3 would be 6; with a 6 already there it becomes 7.
  auto six = obsRecord(0, {{0, 0}, {10, 0}});
  six->name = NameCreate("6");
  // Both indexes are reserved before either is stored, so that obstacle 4 can take the name "6"
  // before obstacle 3 asks for it.
  int16_t third = ObsCreate(), fourth = ObsCreate();
  ObsPut(fourth, six.get());
  // ObsPut works on the caller's record, so the name is cleared before the record is used again.
  o->name = 0;
  ObsPut(third, o.get());
  EXPECT_STREQ(NameStr(getObs(third)->name), "7");
  // Stored again, an obstacle keeps its name even when another has it.
  auto again = getObs(third);
  again->name = NameCreate("6");
  ObsPut(third, again.get());
  EXPECT_STREQ(NameStr(getObs(third)->name), "6");
  // Obstacles 3 and 4 are both called "6" at this point, so a search by name has to choose between
  // them.
  EXPECT_EQ(kv::ObsFind("6"), third) << "the lowest index of the name";
  auto byId = obsRecord(0, {{0, 0}, {10, 0}});
  // All ones asks for a name made from the id, here "-17".
  byId->name = 0xFFFFFFFFu;
  byId->id = -17;
  int16_t named = storeObs(*byId);
  EXPECT_STREQ(NameStr(getObs(named)->name), "-17");
  EXPECT_EQ(kv::ObsFindId(-17), named);
  // Id 0 belongs to no obstacle, and 0 is also the result for not found.
  EXPECT_EQ(kv::ObsFindId(0), 0);
}

// A type 18 obstacle whose id is already in use gets a fresh one from the board's counter, while a
// type 0 obstacle keeps a duplicate. Ids are therefore not unique over a whole board.
TEST_F(Obstacles, APouredCopyGetsAnIdOfItsOwn) {
  init();
  auto o = obsRecord(18, {{0, 0}, {10, 0}, {10, 10}});
  o->id = -5;
  int16_t a = storeObs(*o);
  auto copy = obsRecord(18, {{0, 0}, {20, 0}, {20, 20}});
  copy->id = -5;
  int16_t b = storeObs(*copy);
  EXPECT_EQ(getObs(a)->id, -5);
  EXPECT_NE(getObs(b)->id, -5);
  EXPECT_LT(getObs(b)->id, 0);
  // The counter holds the id handed out last, not the next one.
  EXPECT_EQ(header().idCounter, getObs(b)->id);
  auto outline = obsRecord(0, {{0, 0}, {10, 0}});
  outline->id = -5;
  EXPECT_EQ(getObs(storeObs(*outline))->id, -5) << "only poured obstacles are given new ids";
}

// The sign of owner selects the kind: positive is a footprint, negative is a component, and 0 is
// the board itself. Every store puts the obstacle at the head of its owner's chain, so chains read
// newest first.
TEST_F(Obstacles, OwnerChainsWalkAComponentsOwnThenItsFootprints) {
  init();
  int16_t s = footprint({{0, 0}}), bare = footprint({{0, 0}});
  int16_t u = component(s, 1000, 0), v = component(bare, 0, 0);
  int16_t noFootprint = component(0, 0, 0);
  auto o = obsRecord(7, {{0, 0}, {10, 0}});
  o->owner = s;
  // Storing the same record twice makes two separate obstacles, each with its own index.
  int16_t f1 = storeObs(*o), f2 = storeObs(*o);
  o->owner = int16_t(-u);
  int16_t c1 = storeObs(*o);
  o->owner = 0;
  int16_t board = storeObs(*o);
  // The walk starts in the component's own chain and ObsNext carries on into the chain of its
  // footprint, so c1 comes before f2 and f1.
  EXPECT_EQ(walk(ObsCompFirst(u), ObsNext), (std::vector<int16_t>{c1, f2, f1}));
  EXPECT_EQ(walk(ObsSymFirst(s), ObsNext), (std::vector<int16_t>{f2, f1}));
  EXPECT_EQ(walk(ObsSymFirst(0), ObsNext), (std::vector<int16_t>{board}));
  EXPECT_EQ(ObsCompFirst(v), 0) << "its footprint has none";
  EXPECT_EQ(ObsCompFirst(noFootprint), 0) << "never the board's own obstacles";
  // Storing again moves an obstacle to the head of its new owner's chain.
  auto moved = getObs(f1);
  moved->owner = int16_t(-u);
  ObsPut(f1, moved.get());
  // The footprint's chain has shrunk to f2, and f1 now precedes c1 because it was stored last.
  EXPECT_EQ(walk(ObsCompFirst(u), ObsNext), (std::vector<int16_t>{f1, c1, f2}));
  expectConsistent();
  // No footprint 9 exists and 0 is not a component, though 0 is accepted by ObsSymFirst as the
  // board.
  EXPECT_EQ(fatalCode([] { ObsSymFirst(9); }), 5245043);
  EXPECT_EQ(fatalCode([] { ObsCompFirst(0); }), 5245045);
  // An owner must exist, and a missing component and a missing footprint are told apart by their
  // codes.
  o->owner = -9;
  int16_t i = ObsCreate();
  EXPECT_EQ(fatalCode([&] { ObsPut(i, o.get()); }), 5245075);
  o->owner = 9;
  EXPECT_EQ(fatalCode([&] { ObsPut(i, o.get()); }), 5245071);
}

// Indexes stay dense, so deleting any but the last obstacle renumbers the last one. Everything
// that refers to it by index (chains, the name search, attributes) has to follow, and a caller's
// saved index may go stale.
TEST_F(Obstacles, DeletingMovesTheLastObstacleIntoTheGap) {
  init();
  int16_t s = footprint({{0, 0}});
  for (int i = 1; i <= 5; ++i) {
    // The first corner's x holds the original number, so an obstacle can be recognised after it
    // has moved.
    auto o = obsRecord(7, {{i, 0}, {10, 0}});
    o->name = NameCreate(("OBS" + std::to_string(i)).c_str());
    // Odd obstacles belong to the board and even ones to the footprint, giving the chains 5, 3, 1
    // and 4, 2.
    o->owner = i % 2 ? 0 : s;
    storeObs(*o);
  }
  Attr a;
  // The get fills in the record for this key, which is then given a value and put back.
  AttrGet(ATTR_USER, KIND_OBS, 5, 0, &a);
  a.value = 55;
  AttrPut(&a);
  // Obstacle 5 drops into index 3. The board's chain 5, 3, 1 loses the deleted entry and has its 5
  // renumbered, which leaves 3, 1.
  ObsDelete(3);
  EXPECT_EQ(header().obsCount, 4);
  EXPECT_EQ(getObs(3)->corner[0].x, 5);
  EXPECT_EQ(kv::ObsFind("OBS5"), 3);
  EXPECT_EQ(kv::ObsFind("OBS3"), 0);
  EXPECT_EQ(walk(ObsSymFirst(0), ObsNext), (std::vector<int16_t>{3, 1}));
  EXPECT_EQ(walk(ObsSymFirst(s), ObsNext), (std::vector<int16_t>{4, 2}));
  EXPECT_EQ(AttrGet(ATTR_USER, KIND_OBS, 3, 0, &a), 1);
  EXPECT_EQ(a.value, 55);
  // Obstacle 4 is now the last, so nothing moves. That leaves 3 obstacles, and deleting index 4
  // again is fatal.
  ObsDelete(4);
  EXPECT_EQ(walk(ObsSymFirst(s), ObsNext), (std::vector<int16_t>{2}));
  EXPECT_EQ(fatalCode([] { ObsDelete(4); }), 5245050);
  expectConsistent();
}

// Obstacles stored again with more corners or fewer, and deleted, share
// one store of corners that is laid out afresh as dead space grows: each
// reads back its own corners throughout.
TEST_F(Obstacles, CornersStayTheirsAsObstaclesGrowShrinkAndGo) {
  init();
  auto zigzag = [](int count, int32_t high) {
    Pts pts;
    for (int k = 0; k < count; ++k)
      pts.emplace_back(k * 10, k % 2 ? high : 0);
    return pts;
  };
  // Entry 0 is a placeholder, so that want is indexed from 1 as obstacles are.
  std::vector<Pts> want(1);
  auto expectAll = [&](int round) {
    // A failed ASSERT inside a lambda leaves only the lambda, so later rounds still run after a
    // mismatch.
    ASSERT_EQ(header().obsCount, int16_t(want.size() - 1));
    for (int16_t i = 1; i < int16_t(want.size()); ++i)
      ASSERT_EQ(cornersOf(*getObs(i)), want[size_t(i)]) << "round " << round << " obs " << i;
  };
  for (int i = 1; i <= 30; ++i) {
    want.push_back(zigzag(2 + i, 5 + i));
    storeObs(*obsRecord(7, want.back()));
  }
  expectAll(0);
  for (int round = 1; round <= 40; ++round) {
    for (int16_t i = 1; i < int16_t(want.size()); ++i) {
      // Counts range from 2 to 301 and jump about: obstacle 1 in round 1 gets 2 + (7 + 13) % 300 =
      // 22 corners. The height round * 100 + i differs for each obstacle and round, so reading
      // stale corners or another obstacle's shows up.
      want[size_t(i)] = zigzag(2 + (i * 7 + round * 13) % 300, round * 100 + i);
      ObsPut(i, obsRecord(7, want[size_t(i)]).get());
    }
    // The remainder is below the number of obstacles, so the result is a valid index from 1 up. In
    // round 1 it is 1 + 1 % 30 = 2.
    const int16_t gone = int16_t(1 + round % (want.size() - 1));
    ObsDelete(gone);
    // This mirrors ObsDelete, which moves the last obstacle into the gap.
    want[size_t(gone)] = want.back();
    want.pop_back();
    // Every round deletes one and only odd rounds add one, so 40 rounds take the 30 obstacles down
    // to 30 - 40 + 20 = 10.
    if (round % 2) {
      want.push_back(zigzag(2 + round, 7));
      storeObs(*obsRecord(7, want.back()));
    }
    expectAll(round);
  }
  expectConsistent();
}

// Corners belong to their board: a second board's churn, which lays its
// own corners out afresh, change sets kept and discarded, and a save and a
// load leave every obstacle of the first board reading its own corners.
TEST_F(Obstacles, CornersStayTheirsAcrossBoardsChangeSetsAndAReload) {
  init();
  auto zigzag = [](int count, int32_t high) {
    Pts pts;
    for (int k = 0; k < count; ++k)
      pts.emplace_back(1000 + k * 10, 1000 + (k % 2 ? high : 0));
    return pts;
  };
  std::vector<Pts> want(1);
  for (int i = 1; i <= 20; ++i) {
    want.push_back(zigzag(3 + i * 7, 50 + i));
    storeObs(*obsRecord(7, want.back()));
  }
  auto expectAll = [&](const char *when) {
    ASSERT_EQ(header().obsCount, int16_t(want.size() - 1)) << when;
    for (int16_t i = 1; i < int16_t(want.size()); ++i)
      ASSERT_EQ(cornersOf(*getObs(i)), want[size_t(i)]) << when << ": obs " << i;
  };
  // The first board's handle is kept because creating a second one makes that the current board.
  const int16_t a = kv::DbCurrent();
  CreateDatabase("other.vek");
  init();
  for (int i = 1; i <= 20; ++i)
    storeObs(*obsRecord(7, zigzag(3, 7)));
  for (int round = 1; round <= 30; ++round) // grows past every room, many times
    for (int16_t i = 1; i <= 20; ++i)
      ObsPut(i, obsRecord(7, zigzag(3 + (round * 31 + i) % 900, round)).get());
  // This closes the current board, the second one; the first must then be selected before it is
  // read.
  kv::DbClose();
  kv::DbSelect(a);
  expectAll("after another board's churn");

  Obs pending;
  // Obstacles 1, 4, 7 and so on are changed in the set only. AltGet sees the pending version, and
  // AltPop(0) drops it, so want is left untouched.
  AltPush();
  for (int16_t i = 1; i <= 20; i += 3)
    AltPut(KIND_OBS, i, 0, obsRecord(7, zigzag(900, -i)).get());
  ASSERT_EQ(AltGet(KIND_OBS, 4, &pending), 1);
  EXPECT_EQ(cornersOf(pending), zigzag(900, -4));
  AltPop(0);
  expectAll("after a discarded change set");
  // The same obstacles are changed again, but AltPop(1) keeps the set, so want is updated along
  // with each put.
  AltPush();
  for (int16_t i = 1; i <= 20; i += 3) {
    want[size_t(i)] = zigzag(2 + i, -i);
    AltPut(KIND_OBS, i, 0, obsRecord(7, want[size_t(i)]).get());
  }
  AltPop(1);
  expectAll("after a kept change set");

  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  loadMessages();
  ASSERT_EQ(DbSave((dir / "pool.vek").c_str(), 1), 1);
  // The save may normalise the board; what it wrote is what is read back.
  for (int16_t i = 1; i < int16_t(want.size()); ++i)
    want[size_t(i)] = cornersOf(*getObs(i));
  // With every board closed, the corners compared below can only come from the saved file.
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "pool.vek").c_str(), 1), 1);
  expectAll("after a reload");
  expectConsistent();
}

// The board has 4 layers and 1 net, which sets the limits the cases step over. Each starts from a
// record that would be accepted and spoils one thing.
TEST_F(Obstacles, ChecksBeforeStoring) {
  init(4);
  net();
  struct Case {
    const char *what;
    int32_t code;
    void (*spoil)(Obs &);
  } cases[] = {
      {"no corners", 5245063, [](Obs &o) { o.corners = 0; }},
      {"layer 5 of 4", 5245064, [](Obs &o) { o.layer = 5; }},
      {"negative width", 5245065, [](Obs &o) { o.width = -1; }},
      {"net 2 of 1", 5245066, [](Obs &o) { o.net = 2; }},
      {"any net on all layers", 5245067, [](Obs &o) { o.layer = 0, o.net = 0; }},
  };
  for (const auto &c : cases) {
    auto o = obsRecord(0, {{0, 0}, {10, 0}});
    c.spoil(*o);
    int16_t i = ObsCreate();
    EXPECT_EQ(fatalCode([&] { ObsPut(i, o.get()); }), c.code) << c.what;
  }
  auto o = obsRecord(0, {{0, 0}, {10, 0}});
  // Index 99 was never created, and 0 is not an index at all.
  EXPECT_EQ(fatalCode([&] { ObsPut(99, o.get()); }), 5245053);
  EXPECT_EQ(fatalCode([&] { ObsGet(0, o.get()); }), 5245051);
  o->net = -3; // a pin reference
  // Layer 0 with net 0 is refused above, but layer 0 with a negative net is accepted.
  o->layer = 0;
  EXPECT_EQ(fatalCode([&] { storeObs(*o); }), 0);
}

// The same open area outside bulk mode would be given a fourth corner and a fill of 4. The owner
// chain and the board extent are still kept up, since nothing else rebuilds them in this test.
TEST_F(Obstacles, BulkModeStoresAsGivenButKeepsChainsAndExtent) {
  init();
  auto o = obsRecord(1, {{0, 0}, {10, 0}, {10, 10}});
  // The box is filled in by hand because a bulk store takes the record as given.
  o->xmin = 0, o->ymin = 0, o->xmax = 10, o->ymax = 10;
  o->name = 0xFFFFFFFFu;
  kv::DbSetBulk(true);
  // Bulk mode is a global switch, so it is on for this one store only.
  int16_t i = storeObs(*o);
  kv::DbSetBulk(false);
  auto got = getObs(i);
  EXPECT_EQ(got->corners, 3);
  EXPECT_EQ(got->fill, 0);
  EXPECT_EQ(got->name, 0xFFFFFFFFu);
  EXPECT_EQ(walk(ObsSymFirst(0), ObsNext), (std::vector<int16_t>{i}));
  EXPECT_EQ(header().extent[2], 10);
}

TEST_F(Obstacles, TheBoardExtentGrowsWithTheBoardsOwnObstacles) {
  init();
  int16_t s = footprint({{0, 0}});
  auto o = obsRecord(0, {{-500, 0}, {700, 300}});
  o->width = 100;
  storeObs(*o);
  // The extent is held as xmin, ymin, xmax, ymax. Half the width of 100 is added on each side:
  // -500 - 50 = -550, 700 + 50 = 750 and 300 + 50 = 350.
  Db h = header();
  EXPECT_EQ(h.extent[0], -550);
  EXPECT_EQ(h.extent[3], 350);
  // If either of the next two obstacles counted, the right edge would move out to 9050.
  o->corner[1].x = 9000;
  o->owner = s;
  storeObs(*o);
  o->owner = 0;
  o->flags2 = kv::OBS_FLAG2_DRILLCHART;
  storeObs(*o);
  EXPECT_EQ(header().extent[2], 750) << "owned and drill-chart obstacles do not count";
  // A shape of unset corners holds nothing to widen the extent by.
  auto unset = obsRecord(0, {{COORD_UNSET, COORD_UNSET}, {COORD_UNSET, COORD_UNSET}});
  storeObs(*unset);
  h = header();
  EXPECT_EQ(h.extent[0], -550);
  EXPECT_EQ(h.extent[2], 750);
}

// The box of an arc spans its start, its end and those of the four axis points it passes, but not
// its centre. From (100, 0) to (0, -100) clockwise it passes none in between; counter-clockwise it
// passes the top and the left, so the box becomes the full square.
TEST(ObsShape, BoxesOfArcs) {
  struct Case {
    const char *what;
    Pts pts;
    uint16_t dir;
    std::vector<int32_t> box;
  } cases[] = {
      {"clockwise quarter", {{100, 0}, {0, 0}, {0, -100}}, 1, {0, -100, 100, 0}},
      {"counter-clockwise three quarters",
       {{100, 0}, {0, 0}, {0, -100}},
       2,
       {-100, -100, 100, 100}},
      {"half through the top", {{100, 0}, {0, 0}, {-100, 0}}, 2, {-100, 0, 100, 100}},
      {"half through the bottom", {{100, 0}, {0, 0}, {-100, 0}}, 1, {-100, -100, 100, 0}},
      {"within one quadrant", {{100, 10}, {0, 0}, {10, 100}}, 2, {10, 10, 100, 100}},
      {"the long way round one quadrant",
       {{10, 100}, {0, 0}, {100, 10}},
       2,
       {-100, -100, 100, 100}},
      {"a full circle", {{0, 50}, {0, 0}, {0, 50}}, 1, {-50, -50, 50, 50}},
  };
  // In the single-quadrant cases the radius is about 100.5, and the axis points come out at 100.
  for (const auto &c : cases) {
    Obs o{};
    o.type = 4; // not grown by the width
    o.corners = 3;
    for (int i = 0; i < 3; ++i)
      o.corner[i].x = c.pts[size_t(i)].first, o.corner[i].y = c.pts[size_t(i)].second;
    o.corner[1].direction = c.dir;
    kv::ObsBox(o);
    EXPECT_EQ((std::vector<int32_t>{o.xmin, o.ymin, o.xmax, o.ymax}), c.box) << c.what;
  }
}

// Angles count 60 to a degree, counter-clockwise, so 5400 is a quarter turn. The shape is first
// turned about the origin and then moved, and the box is worked out again.
TEST(ObsShape, TurningAndMoving) {
  struct Case {
    int32_t x, y;
    int16_t angle;
    int32_t wx, wy;
  } cases[] = {{.x = 10, .y = 0, .angle = 5400, .wx = 0, .wy = 10},
               {.x = 10, .y = 0, .angle = -5400, .wx = 0, .wy = -10},
               {.x = 100, .y = 0, .angle = 2700, .wx = 70, .wy = 70},
               {.x = 10, .y = 3, .angle = 10800, .wx = -10, .wy = -3},
               {.x = 10, .y = 3, .angle = 0, .wx = 10, .wy = 3},
               {.x = 10, .y = 0, .angle = 27000, .wx = 0, .wy = 10}};
  // At 45 degrees, 100 gives 70.7 on each axis and the fraction is dropped. An angle of 27000 is
  // 450 degrees, which is one full turn and a quarter.
  for (const auto &c : cases) {
    Obs o{};
    o.corners = 1;
    o.corner[0].x = c.x, o.corner[0].y = c.y;
    ObsRotate(&o, 1000, 2000, c.angle);
    EXPECT_EQ(o.corner[0].x, c.wx + 1000) << c.angle;
    EXPECT_EQ(o.corner[0].y, c.wy + 2000) << c.angle;
    // With one corner and a width of 0 the box shrinks to that point.
    EXPECT_EQ(o.xmin, o.corner[0].x);
    EXPECT_EQ(o.ymax, o.corner[0].y);
  }
  // An unset half is neither turned nor moved, and widens no box.
  Obs m{};
  m.type = 12;
  m.corners = 2;
  m.corner[0] = {10, COORD_UNSET, 0, 0};
  m.corner[1] = {20, 30, 0, 0};
  ObsRotate(&m, 5, 7, 5400);
  // A corner with one unset half is not turned at all; its x is only moved, 10 + 5 = 15.
  EXPECT_EQ(m.corner[0].x, 15);
  EXPECT_EQ(m.corner[0].y, COORD_UNSET);
  // The full corner is turned and moved: (20, 30) becomes (-30, 20), then (-25, 27).
  EXPECT_EQ(m.corner[1].x, -25);
  EXPECT_EQ(m.corner[1].y, 27);
  EXPECT_EQ(m.ymax, 27);
  // Far from the origin a turn clamps instead of wrapping.
  Obs far{};
  far.corners = 1;
  far.corner[0] = {-2147483647, 0, 0, 0};
  ObsRotate(&far, 0, 0, 10800);
  EXPECT_EQ(far.corner[0].x, 2147483647 - 0) << "clamped into the range";
}

// A footprint's obstacle is stored in the footprint's own coordinates and placed on request. With
// a quarter turn at (1000, 2000), (100, 0) becomes (0, 100) and then (1000, 2100).
TEST_F(Obstacles, PlacedForAComponent) {
  init();
  int16_t s = footprint({{0, 0}}), other = footprint({{0, 0}});
  int16_t u = component(s, 1000, 2000, 5400);
  auto o = obsRecord(7, {{100, 0}, {200, 0}});
  o->owner = s;
  int16_t i = storeObs(*o);
  auto placed = getObs(i);
  kv::ObsGetPlaced(i, u, placed.get());
  EXPECT_EQ(cornersOf(*placed), (Pts{{1000, 2100}, {1000, 2200}}));
  int16_t w = component(other, 0, 0);
  // The component must use the footprint that owns the obstacle. Component 0 is accepted only for
  // the board's own obstacles, which come back unmoved.
  EXPECT_EQ(fatalCode([&] { kv::ObsGetPlaced(i, w, placed.get()); }), 21587);
  EXPECT_EQ(fatalCode([&] { kv::ObsGetPlaced(i, 0, placed.get()); }), 21581);
  o->owner = 0;
  int16_t b = storeObs(*o);
  kv::ObsGetPlaced(b, 0, placed.get());
  EXPECT_EQ(cornersOf(*placed), (Pts{{100, 0}, {200, 0}}));
}

TEST(ObsShape, RedundantCornersGo) {
  struct Case {
    uint8_t type;
    Pts pts;
    Pts want;
  } cases[] = {
      {0, {{0, 0}, {10, 0}, {20, 0}, {20, 10}}, {{0, 0}, {20, 0}, {20, 10}}},
      {0, {{0, 0}, {10, 0}, {5, 0}}, {{0, 0}, {5, 0}}},
      {1, {{0, 0}, {10, 0}, {20, 0}, {20, 10}}, {{0, 0}, {20, 0}, {20, 10}, {0, 0}}},
      {0, {{0, 0}, {0, 0}, {5, 5}, {10, 10}, {10, 20}}, {{0, 0}, {10, 10}, {10, 20}}},
  };
  // A corner goes if it repeats its neighbour or lies on the line through its neighbours, even
  // where the line doubles back: 0, 10, 5 along x leaves 0, 5. The type 1 area also comes out
  // closed.
  for (const auto &c : cases) {
    Obs o{};
    o.type = c.type;
    o.corners = int16_t(c.pts.size());
    for (size_t i = 0; i < c.pts.size(); ++i)
      o.corner[i].x = c.pts[i].first, o.corner[i].y = c.pts[i].second;
    kv::obsReduce(o);
    Pts got;
    for (int i = 0; i < o.corners; ++i)
      got.emplace_back(o.corner[i].x, o.corner[i].y);
    EXPECT_EQ(got, c.want) << int(c.type) << " " << c.pts.size();
  }
}

TEST_F(Obstacles, ArcsAndCirclesBecomeChords) {
  init();
  auto o = obsRecord(0, {{6000, 0}, {0, 0}, {6000, 0}});
  o->corner[1].direction = kv::OBS_DIR_CW;
  storeObs(*o);
  ASSERT_TRUE(o->flags & kv::OBS_FLAG_CIRCLE);
  kv::ObsArcsToSegs(*o);
  // Six chords span 15 degrees each and miss the circle by 6000 * (1 - cos 7.5) = 51, under the 60
  // of a user unit; five would miss by 74. Four quarters and the repeated start give 25 corners.
  EXPECT_EQ(o->corners, 4 * 6 + 1) << "six chords a quarter keep radius 6000 within a user unit";
  EXPECT_EQ(o->corner[0].x, o->corner[o->corners - 1].x);
  EXPECT_EQ(o->corner[0].y, o->corner[o->corners - 1].y);
  EXPECT_FALSE(o->flags & (kv::OBS_FLAG_CIRCLE | kv::OBS_FLAG_ARC));
  for (int i = 0; i < o->corners; ++i)
    EXPECT_EQ(o->corner[i].direction, 0);
  // An arc inside a route keeps the corners around it.
  auto r = obsRecord(0, {{-100, 0}, {6000, 0}, {0, 0}, {0, 6000}, {0, 7000}});
  r->corner[2].direction = kv::OBS_DIR_CCW;
  r->corner[1].Width = 33;
  kv::ObsArcsToSegs(*r);
  EXPECT_EQ(r->corners, 5 - 3 + 7) << "the quarter's 7 points replace start, centre and end";
  EXPECT_EQ(r->corner[0].x, -100);
  EXPECT_EQ(r->corner[1].x, 6000);
  EXPECT_EQ(r->corner[7].y, 6000);
  EXPECT_EQ(r->corner[8].y, 7000);
  EXPECT_EQ(r->corner[4].Width, 33) << "inner points take the start's width";
}

TEST_F(Obstacles, ChordsStopShortOfAThousandCorners) {
  init();
  Db h = header();
  h.UserDiv = 1; // a quarter of radius 60000 takes 91 chords
  // The smaller divisor tightens the tolerance, so one arc gives enough points to reach the limit.
  DbPut(&h);
  struct Case {
    const char *what;
    int plain; // straight corners before the arc, or all of them
    bool arc;  // ending in a quarter arc of 90 inner points
    int32_t code;
  } cases[] = {
      {"an arc giving 999 corners", 907, true, 0},
      {"an arc giving 1000", 908, true, 5245024},
      {"999 straight corners", 999, false, 0},
      {"1000 straight corners", 1000, false, 17324},
  };
  // The arc adds its start, 90 inner points and its end, 92 in all: 907 + 92 = 999 fits and 908 +
  // 92 = 1000 does not. Too many straight corners fail with a code of their own.
  for (const auto &c : cases) {
    auto o = std::make_unique<Obs>();
    o->type = 0;
    o->corners = int16_t(c.plain + (c.arc ? 3 : 0));
    // The straight part runs up to x = -10 with y alternating, so it stays clear of the arc's
    // start.
    for (int k = 0; k < c.plain; ++k)
      o->corner[k].x = -10 * (c.plain - k), o->corner[k].y = k % 2;
    if (c.arc) {
      o->corner[c.plain] = {60000, 0, 0, 0};
      o->corner[c.plain + 1] = {0, 0, kv::OBS_DIR_CCW, 0};
      o->corner[c.plain + 2] = {0, 60000, 0, 0};
    }
    EXPECT_EQ(fatalCode([&] { kv::ObsArcsToSegs(*o); }), c.code) << c.what;
    if (c.code == 0) {
      EXPECT_EQ(o->corners, 999) << c.what;
    }
  }
}

} // namespace
