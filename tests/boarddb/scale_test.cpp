// Rescaling and normalising a board: which records move, which grow, what
// stays unset, the refusals, and the normalisation the repair runs.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/files/boardfile.h"
#include "boarddb/files/dump.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/args.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/transform/scale.h"
#include "objects_fixture.h"

namespace {

using kv::DbScale;

// Expectation failures are fatal for the life of the guard.
struct DebugGuard {
  // The member initialiser runs before the constructor's body, so the old value is saved before
  // debug mode goes on; the destructor puts it back even when an ASSERT leaves the test early.
  uint8_t was = DebugEnabled;
  DebugGuard() { DebugEnabled = 1; }
  ~DebugGuard() { DebugEnabled = was; }
};

// Fixture whose build() fixes the record numbers the tests use: obstacle 1 and text 1 belong to
// the component, obstacle 2 and text 2 to the board. Reordering the stores in build() would make
// the tests look at the wrong records.
class Scaling : public Objects {
protected:
  // A board of each kind of record: a footprint of two pads, a component
  // owning an obstacle and a text, a board obstacle and a board text, a
  // net with a routed connection, an aperture, a marker and a jumper
  // attribute.
  void build() {
    init(2);
    sym_ = footprint({{-100, 0}, {100, 0}}, "FP");
    comp_ = component(sym_, 10000, 20000, 0, "U1");
    auto own = obsRecord(0, {{0, 0}, {50, 50}});
    // A negative owner names a component by its number. The corners of such an obstacle are
    // relative to the component, so an offset must leave them alone while a factor must scale
    // them.
    own->owner = int16_t(-comp_);
    own->width = 10;
    storeObs(*own);
    auto board = obsRecord(0, {{1000, 1000}, {3000, 1000}});
    board->width = 20;
    storeObs(*board);
    Text t = textRecord("U1", int16_t(-comp_));
    t.x = 30, t.y = 40;
    storeText(t);
    Text free = textRecord("FREE");
    free.x = 500, free.y = 600;
    storeText(free);
    int16_t n = net("N1");
    int16_t c = ConnCreate();
    auto conn = connRecord();
    conn->net = n, conn->compA = comp_, conn->pinA = 1, conn->compB = comp_, conn->pinB = 2;
    conn->corners = 2;
    // The two ends lie on the pads: component x 10000 with pads at -100 and +100 gives 9900 and
    // 10100.
    conn->corner[0] = {9900, 20000, cornerInfo(1, 0, 10)};
    conn->corner[1] = {10100, 20000, cornerInfo(1, 0, 10)};
    ConnPut(c, conn.get());
    App a{};
    a.dcode = 10, a.Width = 40, a.Height = 60;
    DbAppPut(DbAppCreate(), &a);
    Error e{};
    e.x = 700, e.y = 800, e.ErrKind = 3;
    DbErrorPut(DbErrorCreate(), &e);
    Attr jumper{};
    jumper.kind = ATTR_JUMPER, jumper.ownerKind = KIND_NET, jumper.owner = n, jumper.value = 250;
    AttrPut(&jumper);
  }
  // The whole board as text, so that one comparison before and after shows whether any dumped
  // record changed.
  static std::string dumpText() {
    std::string out;
    kv::DumpBoard(out);
    return out;
  }
  int16_t sym_ = 0, comp_ = 0;
};

TEST_F(Scaling, AnOffsetMovesBoardPositionsOnly) {
  build();
  const Db before = header();
  // Held by value, so the check after the rescale compares with the old position and not with the
  // record itself.
  auto pad = kv::SymPadRef(sym_, 1);
  const int32_t pp = kv::LevRef(1).PP;
  // The arguments are multiplier, divisor, x offset and y offset. With 1/1 the sizes stay and only
  // absolute positions shift, here by 100 in x.
  EXPECT_EQ(DbScale(1, 1, 100, 0), 1);
  EXPECT_EQ(kv::CompRef(comp_).x, 10100);
  EXPECT_EQ(kv::SymPadRef(sym_, 1).x, pad.x);
  EXPECT_EQ(kv::LevRef(1).PP, pp);
  EXPECT_EQ(getObs(1)->corner[1].x, 50) << "owned: relative to its component";
  EXPECT_EQ(getObs(2)->corner[0].x, 1100);
  EXPECT_EQ(kv::TextRef(1)->x, 30);
  EXPECT_EQ(kv::TextRef(2)->x, 600);
  Error e;
  DbErrorGet(1, &e);
  EXPECT_EQ(e.x, 800);
  App a;
  DbAppGet(1, &a);
  EXPECT_EQ(a.Width, 40);
  // The origin is an absolute position too and has to shift with the records, or coordinates
  // measured from it would change.
  EXPECT_EQ(header().Origin[0], before.Origin[0] + 100);
  EXPECT_EQ(header().changed, before.changed) << "a rescale alone changes nothing";
  expectConsistent();
}

// Factor 2 without an offset must reach relative positions and sizes as well as absolute
// positions. The header's divisor doubles along with the coordinates, so the ratio between the two
// is kept.
TEST_F(Scaling, DoublingGrowsEverySizeAndMarksTheHeader) {
  build();
  const Db before = header();
  const int32_t width = getObs(2)->width;
  Conn conn;
  EXPECT_EQ(DbScale(2, 1, 0, 0), 1);
  const Db h = header();
  EXPECT_DOUBLE_EQ(h.InchFactor, before.InchFactor / 2);
  EXPECT_EQ(h.UserDiv, before.UserDiv * 2);
  EXPECT_EQ(h.clearance[0], before.clearance[0] * 2);
  // Masked and compared with the whole constant, so the check holds only if all of its bits are
  // set.
  EXPECT_EQ(h.state & DB_STATE_RESCALE_4, DB_STATE_RESCALE_4);
  EXPECT_EQ(h.rescaleMark, 2);
  EXPECT_EQ(kv::CompRef(comp_).x, 20000);
  EXPECT_EQ(kv::SymPadRef(sym_, 1).x, -200);
  EXPECT_EQ(getObs(1)->corner[1].x, 100);
  EXPECT_EQ(getObs(2)->width, 2 * width);
  EXPECT_EQ(kv::TextRef(2)->y, 1200);
  ConnGet(1, &conn);
  EXPECT_EQ(conn.corner[0].x, 19800);
  App a;
  DbAppGet(1, &a);
  EXPECT_EQ(a.Height, 120);
  // The jumper attribute's value is a length kept outside the geometry records, and it must grow
  // with the board: 250 becomes 500.
  Attr jumper;
  AttrGet(ATTR_JUMPER, KIND_NET, 1, 0, &jumper);
  EXPECT_EQ(jumper.value, 500);
  EXPECT_LE(h.extent[0], 19800);
  expectConsistent();
  // The guard starts only here, after the first rescale. A second rescale straight after it fails
  // an expectation, and that is fatal only in debug mode.
  DebugGuard debug;
  EXPECT_EQ(fatalCode([] { DbScale(2, 1, 0, 0); }), 5259035);
}

TEST_F(Scaling, UnsetValuesStayUnset) {
  build();
  Text t = *kv::TextRef(2);
  Db h = header();
  // COORD_UNSET is a marker and not a position: multiplied or shifted like a number, it would turn
  // into an ordinary coordinate and the point would seem set.
  h.refPoint[0] = COORD_UNSET;
  DbPut(&h);
  DbScale(2, 1, 10, 10);
  EXPECT_EQ(header().refPoint[0], COORD_UNSET);
  for (int32_t v : header().Resume)
    EXPECT_EQ(v, COORD_UNSET);
  // The factor is applied before the offset: 500 becomes 2 * 500 + 10 = 1010, not 2 * (500 + 10) =
  // 1020.
  EXPECT_EQ(kv::TextRef(2)->x, 2 * t.x + 10);
}

TEST_F(Scaling, ResultsBeyond32BitsAreRefusedBeforeAnythingChanges) {
  build();
  // Chosen to overflow either way: doubled it is 3000000000, and shifted by 1000000000 it is
  // 2500000000, both above the 32-bit limit of 2147483647. The third refusal below is for a
  // divisor of 0.
  component(sym_, 1500000000, 0);
  const std::string before = dumpText();
  EXPECT_EQ(fatalCode([] { DbScale(2, 1, 0, 0); }), kv::ERR_SCALE_RANGE);
  EXPECT_EQ(fatalCode([] { DbScale(1, 1, 1000000000, 0); }), kv::ERR_SCALE_RANGE);
  EXPECT_EQ(fatalCode([] { DbScale(1, 0, 0, 0); }), kv::ERR_SCALE_RANGE);
  // An equal dump shows that the range is checked before the first record is written; a refusal
  // halfway would leave a board of mixed scales.
  EXPECT_EQ(dumpText(), before);
}

// On a metric board a product that overflows may be rescued by taking 10 out of the multiplier,
// and the result tells the divisor used. 200000000 * 20 does not fit, so 20 / 10 = 2 gives
// 400000000 and the result 10. 500000000 * 5 does not fit either, but 5 is not divisible by 10, so
// it is refused.
TEST_F(Scaling, MetricMultiplierIsDividedOnlyWhereTheDivisorDividesIt) {
  struct Case {
    const char *what;
    int32_t x, m;
    int32_t wantResult, wantX; // wantResult 0: refused
  } cases[] = {
      {.what = "fits: no divisor", .x = 1000, .m = 5, .wantResult = 1, .wantX = 5000},
      {.what = "a tenth taken out of 20",
       .x = 200000000,
       .m = 20,
       .wantResult = 10,
       .wantX = 400000000},
      {.what = "5 is no multiple of 10: exact, and too large",
       .x = 500000000,
       .m = 5,
       .wantResult = 0,
       .wantX = 500000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is set up once for the test, not for each case, so every case closes the last
    // board and creates its own.
    closeAllBoards();
    CreateDatabase("metric.vek");
    init(2);
    Db h = header();
    h.UserDiv = 1000;
    DbPut(&h);
    ASSERT_TRUE(header().flags & DB_FLAG_METRIC);
    int16_t s = footprint({{0, 0}});
    int16_t comp = component(s, c.x, 0);
    if (c.wantResult == 0)
      EXPECT_EQ(fatalCode([&] { DbScale(c.m, 1, 0, 0); }), kv::ERR_SCALE_RANGE);
    else
      EXPECT_EQ(DbScale(c.m, 1, 0, 0), c.wantResult);
    EXPECT_EQ(kv::CompRef(comp).x, c.wantX);
  }
}

// A zero grid makes the common multiple 0 in either argument position, and the origin check then
// ends in a fatal error instead of an answer. The last step rescales a board that was created but
// never given to init().
TEST_F(Scaling, GridChecksAndTheZeroGrid) {
  init(2);
  EXPECT_EQ(kv::lcm(0, 1500), 0);
  EXPECT_EQ(kv::lcm(1500, 0), 0);
  EXPECT_EQ(kv::lcm(1500, 6000), 6000);
  Db h = header();
  h.Grid = 0;
  DbPut(&h);
  EXPECT_EQ(fatalCode([] { kv::DbOriginOnGrids(); }), 5259094);
  closeAllBoards();
  CreateDatabase("raw.vek");
  EXPECT_EQ(fatalCode([] { DbScale(2, 1, 0, 0); }), 5259552);
}

// An inch board of divisor 60 below the origin: it moves into the range by
// half the range and onto the 6000 grid.
TEST_F(Scaling, NormalisingMovesTheBoardOntoTheCommonGrid) {
  init(2);
  Db h = header();
  h.UserDiv = 60, h.Grid = 1500;
  // The common grid is the least common multiple of the grids in use: 1500 and 6000 give 6000. The
  // detail grid of 0 is filled in from Grid by the normalisation, as checked below.
  h.PlaceGrid[0] = h.PlaceGrid[1] = 6000;
  h.DetailGrid[0] = h.DetailGrid[1] = 0;
  h.Origin[0] = h.Origin[1] = 0;
  h.flags &= uint16_t(~DB_FLAG_METRIC);
  DbPut(&h);
  auto o = obsRecord(0, {{-970, -970}, {4970, 4970}}); // 30 of outline width around
  o->layer = 0;
  storeObs(*o);
  ASSERT_EQ(header().extent[0], -1000);
  ASSERT_EQ(header().extent[3], 5000);
  kv::DbNormalize();
  // The range for divisor 60 is 5242880, half of it 2621440. Lifting the lowest corner from -1000
  // to there takes 2622440, which rounded up to the 6000 grid is 438 * 6000 = 2628000.
  EXPECT_EQ(header().Origin[0], 2628000);
  EXPECT_EQ(header().Origin[1], 2628000);
  EXPECT_EQ(getObs(1)->corner[0].x, -970 + 2628000);
  EXPECT_EQ(header().DetailGrid[0], 1500);
  EXPECT_EQ(header().UserDiv, 60);
  EXPECT_TRUE(kv::DbOriginOnGrids());
  const std::string once = dumpText();
  kv::DbNormalize();
  EXPECT_EQ(dumpText(), once) << "a normalised board stays where it is";
  expectConsistent();
}

TEST_F(Scaling, OddDivisorDoublesTheBoardAndItsClearancesSurviveAReload) {
  build();
  Db h = header();
  // An odd divisor is what makes the repair double the board: 59 becomes 118, and coordinates and
  // clearances double with it.
  h.UserDiv = 59;
  DbPut(&h);
  const Db before = header();
  const int32_t x = kv::CompRef(comp_).x;
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  loadMessages();
  ASSERT_EQ(DbSave((dir / "odd.vek").c_str(), 1), 1); // the save repairs first
  const Db doubled = header();
  EXPECT_EQ(doubled.UserDiv, 118);
  EXPECT_EQ(kv::CompRef(comp_).x, 2 * x);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(doubled.clearance[i], 2 * before.clearance[i]) << i;
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "odd.vek").c_str(), 1), 1);
  const Db loaded = header();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(loaded.clearance[i], doubled.clearance[i]) << i;
  // The load leaves no rescale mark, and 118 is even, so nothing is doubled a second time;
  // otherwise the clearances would come back at twice the saved values.
  EXPECT_EQ(loaded.rescaleMark, 0);
  EXPECT_EQ(loaded.UserDiv, 118);
  EXPECT_EQ(kv::CompRef(comp_).x, 2 * x);
  expectConsistent();
}

// A board wider than its range is shrunk until it fits, a circular text's
// radius with it, so that a second normalisation (the next load) leaves it
// where it is; a board whose grid would vanish first is refused.
TEST_F(Scaling, ABoardTooWideIsShrunkUntilItFitsOrRefused) {
  // A metric board shrinks by tenths, an inch board by halves, until the width fits. Radius
  // 1000000000 spans 2000000000: one tenth is enough, or two halvings, which take the grid from
  // 1500 over 750 to 375. Grid 5 divided by 10, or grid 2 halved twice, would end at 0, so those
  // boards are refused.
  struct Case {
    const char *what;
    int32_t grid, radius;
    int32_t wantGrid, wantRadius; // wantGrid 0: refused
    bool metric = false;
  } cases[] = {
      {.what = "metric: shrunk by a tenth",
       .grid = 1000,
       .radius = 1000000000,
       .wantGrid = 100,
       .wantRadius = 100000000,
       .metric = true},
      {.what = "metric: the grid would reach 0",
       .grid = 5,
       .radius = 1000000000,
       .wantGrid = 0,
       .wantRadius = 0,
       .metric = true},
      {.what = "two halvings; an odd grid too wide to double",
       .grid = 1500,
       .radius = 1000000000,
       .wantGrid = 375,
       .wantRadius = 250000000},
      {.what = "the grid would reach 0",
       .grid = 2,
       .radius = 2000000000,
       .wantGrid = 0,
       .wantRadius = 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    CreateDatabase("wide.vek");
    init(2);
    Db h = header();
    h.UserDiv = c.metric ? 1000 : 60, h.Grid = c.grid;
    h.PlaceGrid[0] = h.PlaceGrid[1] = h.DetailGrid[0] = h.DetailGrid[1] = 0;
    // The flag is cleared for both kinds of board, yet the assertion after DbPut finds it set on
    // the metric ones: the put derives it, and a value set by hand does not last.
    h.flags &= uint16_t(~DB_FLAG_METRIC);
    DbPut(&h);
    ASSERT_EQ((header().flags & DB_FLAG_METRIC) != 0, c.metric);
    Text t = textRecord("ARC");
    t.x = t.y = 0, t.Rad = c.radius;
    storeText(t);
    // Widened before subtracting, because a radius of 2000000000 spans 4000000000, more than 32
    // bits hold.
    ASSERT_GT(int64_t(header().extent[2]) - header().extent[0], 536870911);
    if (c.wantGrid == 0) {
      EXPECT_EQ(fatalCode([] { kv::DbNormalize(); }), kv::ERR_SCALE_RANGE);
      continue;
    }
    kv::DbNormalize();
    EXPECT_EQ(header().Grid, c.wantGrid);
    EXPECT_EQ(kv::TextRef(1)->Rad, c.wantRadius);
    EXPECT_LE(int64_t(header().extent[2]) - header().extent[0], 536870911);
    const std::string once = dumpText();
    kv::DbNormalize();
    EXPECT_EQ(dumpText(), once) << "a normalised board stays where it is";
    expectConsistent();
  }
}

// An odd divisor below zero: the doubled board lands at half the range, its
// origin on the doubled common grid, in one normalisation.
TEST_F(Scaling, AnOddBoardBelowZeroIsDoubledIntoItsRangeAtOnce) {
  init(2);
  Db h = header();
  // The divisor 1000 is even already; the odd value is the grid of 25. Doubling makes them 2000
  // and 50.
  h.UserDiv = 1000, h.Grid = 25;
  h.PlaceGrid[0] = h.PlaceGrid[1] = 6000;
  h.DetailGrid[0] = h.DetailGrid[1] = 0;
  h.Origin[0] = h.Origin[1] = 0;
  DbPut(&h);
  auto o = obsRecord(0, {{-470, -470}, {5470, 5470}});
  o->layer = 0;
  storeObs(*o);
  ASSERT_LT(header().extent[0], 0);
  kv::DbNormalize();
  const int32_t range = 83886080;
  EXPECT_EQ(header().UserDiv, 2000);
  EXPECT_EQ(header().Grid, 50);
  // The common grid of 25 and 6000 is 6000, and it doubles with the board to 12000. An origin
  // placed on the grid before doubling was accounted for could miss this.
  EXPECT_EQ(header().Origin[0] % 12000, 0);
  EXPECT_GE(header().extent[0], 0);
  EXPECT_LT(header().extent[0], range);
  // The shift is rounded up to the grid, so the lowest corner lands at half the range or a little
  // above, never below.
  EXPECT_GE(header().extent[0], range / 2);
  EXPECT_TRUE(kv::DbOriginOnGrids());
  const std::string once = dumpText();
  kv::DbNormalize();
  EXPECT_EQ(dumpText(), once) << "a normalised board stays where it is";
}

} // namespace

namespace {

// A board whose lowest corner lies exactly at the range limit is outside
// its range: it is moved in, and the next normalisation leaves it there.
TEST_F(Scaling, ABoardAtTheRangeLimitIsMovedIntoIt) {
  // Only the lowest corner decides. In the second case it lies 1000 below the limit while the far
  // side, 5060 further on, is beyond it, and the board still stays.
  struct Case {
    const char *what;
    int32_t min; // the extent's xmin and ymin
    bool moves;
  } cases[] = {
      {.what = "at the limit", .min = 5242880, .moves = true},
      {.what = "one below the limit", .min = 5242880 - 1000, .moves = false},
      {.what = "at zero", .min = 0, .moves = false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    CreateDatabase("edge.vek");
    init(2);
    Db h = header();
    h.UserDiv = 60, h.Grid = 1000;
    h.PlaceGrid[0] = h.PlaceGrid[1] = h.DetailGrid[0] = h.DetailGrid[1] = 0;
    h.Origin[0] = h.Origin[1] = 0;
    h.flags &= uint16_t(~DB_FLAG_METRIC);
    DbPut(&h);
    // The outline adds 30 on each side, so corners placed at min + 30 give an extent that starts
    // exactly at min.
    auto o = obsRecord(0, {{c.min + 30, c.min + 30}, {c.min + 5030, c.min + 5030}});
    o->layer = 0;
    storeObs(*o);
    ASSERT_EQ(header().extent[0], c.min);
    kv::DbNormalize();
    EXPECT_GE(header().extent[0], 0);
    EXPECT_LT(header().extent[0], 5242880);
    EXPECT_LT(header().extent[1], 5242880);
    EXPECT_EQ(header().extent[0] != c.min, c.moves);
    EXPECT_TRUE(kv::DbOriginOnGrids());
    const std::string once = dumpText();
    kv::DbNormalize();
    EXPECT_EQ(dumpText(), once) << "a normalised board stays where it is";
    expectConsistent();
  }
}

} // namespace
