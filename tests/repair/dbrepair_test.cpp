// The board repair runs the requested passes in their order: a moved
// component's connections follow it, the footprint gets its outline and the
// components their reference texts, and the requests are cleared.
#include "repair_fixture.h"

#include "boarddb/files/boardfile.h"
#include "boarddb/stores/sym.h"

namespace {

class DbRepairPasses : public Repair {
protected:
  void SetUp() override {
    Repair::SetUp();
    loadMessages();
    init(26);
  }
  std::pair<int32_t, int32_t> pinAt(int16_t comp, int16_t pin) {
    Comp c;
    CompGet(comp, &c);
    SymPad pad;
    SymGetPad(&c, pin, &pad);
    return {pad.x, pad.y};
  }
};

TEST_F(DbRepairPasses, AMovedComponentIsRepairedWholly) {
  const int16_t sym = footprint({{0, 0}, {400, 0}});
  const int16_t u1 = component(sym, 60000, 60000, 0, "U1");
  const int16_t u2 = component(sym, 90000, 60000, 0, "U2");
  const int16_t n = net("N1");
  // Pin 1 of U1 leaves to the right and turns down; pin 2 of U1 runs
  // straight to pin 2 of U2.
  const int16_t bent =
      route(n, u1, 1, u2, 1,
            {{60000, 60000}, {70000, 60000}, {70000, 50000}, {90000, 50000}, {90000, 60000}});
  const int16_t far = route(n, u1, 2, u2, 2, {{60400, 60000}, {90400, 60000}});
  requestRepairs(DB_FLAG_REPAIR | DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED);
  moveComp(u1, 0, 100);
  DbRepair();

  EXPECT_EQ(header().flags & (DB_FLAG_REPAIR | DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED), 0)
      << "every request is cleared";
  // The bent route: its first corner moved up with the pin, the first piece
  // stays routed and horizontal.
  auto b = getConn(bent);
  ASSERT_EQ(b->corners, 5);
  EXPECT_EQ(std::pair(b->corner[0].x, b->corner[0].y), pinAt(u1, 1));
  EXPECT_EQ(b->corner[1].y, b->corner[0].y);
  EXPECT_EQ(layerOf(*b, 0), 1);
  EXPECT_EQ(std::pair(b->corner[4].x, b->corner[4].y), pinAt(u2, 1));
  // The straight route has no turn to bend: its moved end steps up beside
  // the old start (a dogleg of two copies of the end corner).
  const auto p = pinAt(u1, 2);
  EXPECT_EQ(cornersOf(*getConn(far)), (Pts{p, p, {p.first, p.second - 100}, pinAt(u2, 2)}));

  int outlines = 0;
  for (int16_t o = 1; o <= header().obsCount; ++o) {
    auto r = getObs(o);
    if (r->type != 10) continue;
    ++outlines;
    EXPECT_EQ(r->owner, sym) << "the outline is the footprint's";
  }
  EXPECT_EQ(outlines, 1);
  for (int16_t u : {u1, u2}) {
    const int16_t t = TextCompFirst(u);
    ASSERT_NE(t, 0) << u;
    EXPECT_EQ(TextNext(t), 0) << u;
    EXPECT_EQ(kv::TextRef(t)->string, std::string("&Comp"));
    EXPECT_EQ(kv::TextRef(t)->rotation, 0) << "the outline is wider than high";
  }
  expectConsistent();
}

TEST_F(DbRepairPasses, NothingRunsWhileAStrategyOtherThanTheFirstIsCurrent) {
  const int16_t sym = footprint({{0, 0}});
  component(sym, 60000, 60000, 0, "U1");
  requestRepairs(DB_FLAG_COMP_INNER_NEED);
  Db h = header();
  h.curSf = 3;
  DbPut(&h);
  DbRepair();
  EXPECT_EQ(header().obsCount, 0);
  EXPECT_TRUE(header().flags & DB_FLAG_COMP_INNER_NEED);
}

} // namespace

namespace {

// The repair a save runs leaves a board whose requests are cleared in the
// file; once the loader has given each component its footprint copy, the
// board saves, loads and saves to the same bytes.
TEST_F(DbRepairPasses, ARepairedBoardSavesLoadsAndSavesTheSame) {
  testutil::TempDir dir;
  const int16_t sym = footprint({{0, 0}, {400, 0}}, "DIP2");
  const int16_t u1 = component(sym, 60000, 60000, 0, "U1");
  const int16_t u2 = component(sym, 90000, 60000, 0, "U2");
  const int16_t n = net("N1");
  route(n, u1, 1, u2, 1,
        {{60000, 60000}, {70000, 60000}, {70000, 50000}, {90000, 50000}, {90000, 60000}});
  route(n, u1, 2, u2, 2, {{60400, 60000}, {90400, 60000}});
  const uint16_t requests = DB_FLAG_REPAIR | DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED;
  requestRepairs(requests);
  moveComp(u1, 0, 100);
  const std::string files[3] = {dir / "a.vek", dir / "b.vek", dir / "c.vek"};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      closeAllBoards();
      ASSERT_EQ(DbLoad(files[k - 1].c_str(), 1), 1) << k;
      EXPECT_EQ(header().flags & requests, 0) << "no request is left in the file";
    }
    ASSERT_EQ(DbSave(files[k].c_str(), 1), 1) << k;
  }
  EXPECT_TRUE(testutil::readFile(files[1]) == testutil::readFile(files[2]));
}

} // namespace
