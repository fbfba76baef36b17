// Loose obstacle pieces joined into polylines: what a reader hands over
// while a file is read becomes obstacles of the pieces' type and layer.
#include <algorithm>
#include <utility>
#include <vector>

#include "boarddb/obspieces/collect.h"
#include "objects_fixture.h"

namespace {

using Pts = std::vector<std::pair<int32_t, int32_t>>;

// Pieces wait in a list that is not part of the board and would outlive it. The list is therefore
// emptied before and after each test, or leftovers would turn up as obstacles in the next one.
class ObsPieces : public Objects {
protected:
  void SetUp() override {
    Objects::SetUp();
    init(4);
    kv::ObsPiecesForget();
  }
  void TearDown() override {
    kv::ObsPiecesForget();
    Objects::TearDown();
  }
  // A new board replaces the old one, but the list of pieces is left alone; callers rely on
  // PlMakePoly having emptied it.
  void freshBoard() {
    closeAllBoards();
    CreateDatabase("pieces.vek");
    init(4);
  }
  Pts cornersOf(int16_t obs) {
    auto o = getObs(obs);
    Pts pts;
    for (int k = 0; k < o->corners; ++k)
      pts.emplace_back(o->corner[k].x, o->corner[k].y);
    return pts;
  }
};

TEST_F(ObsPieces, PiecesThatMeetBecomeOnePolyline) {
  // An L drawn from its middle outwards, the second piece backwards, and a
  // lone piece elsewhere.
  ObsSegAdd(100, 0, 100, 100, 60, 7, 0);
  // The arguments are the two end points, then width, type and layer. This piece ends where the
  // first one starts, so the joined line begins at its far end, (200, 0).
  ObsSegAdd(200, 0, 100, 0, 60, 7, 0);
  ObsSegAdd(500, 500, 600, 500, 60, 7, 0);
  EXPECT_EQ(kv::ObsPiecesPending(), 3u);
  EXPECT_EQ(PlMakePoly(), 2);
  EXPECT_EQ(kv::ObsPiecesPending(), 0u);
  ASSERT_EQ(header().obsCount, 2);
  EXPECT_EQ(cornersOf(1), (Pts{{200, 0}, {100, 0}, {100, 100}}));
  EXPECT_EQ(cornersOf(2), (Pts{{500, 500}, {600, 500}}));
  auto o = getObs(1);
  EXPECT_EQ(o->type, 7);
  EXPECT_EQ(o->layer, 0);
  EXPECT_EQ(o->width, 60);
  EXPECT_EQ(o->net, OBS_NO_NET);
  expectConsistent();
}

// The sides arrive out of order, and each meets two others. The result has five corners because
// the closing corner repeats the first.
TEST_F(ObsPieces, ScrambledSidesOfASquareCloseIt) {
  ObsSegAdd(0, 0, 0, 1000, 60, 0, 2);
  ObsSegAdd(1000, 1000, 1000, 0, 60, 0, 2);
  ObsSegAdd(1000, 0, 0, 0, 60, 0, 2);
  ObsSegAdd(0, 1000, 1000, 1000, 60, 0, 2);
  EXPECT_EQ(PlMakePoly(), 1);
  Pts pts = cornersOf(1);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts.front(), pts.back());
  // The repeated corner is dropped and the rest sorted, because neither the starting corner nor
  // the direction is promised.
  Pts sorted(pts.begin(), pts.end() - 1);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Pts{{0, 0}, {0, 1000}, {1000, 0}, {1000, 1000}}));
}

TEST_F(ObsPieces, OnlyPiecesOfOneTypeLayerAndWidthJoin) {
  struct Case {
    const char *what;
    int32_t width, type, layer;
  } cases[] = {
      {"other width", 120, 0, 1},
      {"other type", 60, 7, 1},
      {"other layer", 60, 0, 2},
  };
  // The second piece always starts where the first ends and differs from it in one property, so
  // that property alone keeps them apart.
  for (const auto &c : cases) {
    freshBoard();
    ObsSegAdd(0, 0, 100, 0, 60, 0, 1);
    ObsSegAdd(100, 0, 100, 100, c.width, c.type, c.layer);
    EXPECT_EQ(PlMakePoly(), 2) << c.what;
  }
}

// The pieces are refused as they are added, without a fatal error, so nothing is left pending to
// be made.
TEST_F(ObsPieces, PiecesTheBoardCannotHoldAreDropped) {
  ObsSegAdd(0, 0, 100, 0, 60, 0, 5);  // above the layer count
  ObsSegAdd(0, 0, 100, 0, 60, 0, -1); // no layer
  ObsSegAdd(0, 0, 100, 0, 60, 20, 1); // no such obstacle type
  ObsSegAdd(0, 0, 100, 0, 60, -3, 1);
  EXPECT_EQ(kv::ObsPiecesPending(), 0u);
  EXPECT_EQ(PlMakePoly(), 0);
  EXPECT_EQ(header().obsCount, 0);
}

TEST_F(ObsPieces, PlObsSegMakesWhatCameAfterPlMakePolyAndEmptiesTheList) {
  ObsSegAdd(0, 0, 100, 0, 60, 0, 1);
  EXPECT_EQ(PlMakePoly(), 1);
  ObsSegAdd(100, 0, 200, 0, 60, 0, 1);
  // This piece touches the first one, but that is already an obstacle and is not extended, so a
  // second obstacle results.
  EXPECT_EQ(PlObsSeg(0), 1);
  EXPECT_EQ(PlObsSeg(0), 0) << "every piece is made once";
  EXPECT_EQ(header().obsCount, 2);
}

TEST_F(ObsPieces, ALongTrackIsCutWithinTheCornerLimit) {
  const int pieces = 2500;
  // Each piece starts where the last one ended and y alternates, so all 2500 form one line without
  // straight runs.
  for (int i = 0; i < pieces; ++i)
    ObsSegAdd(i * 10, (i % 2) * 10, (i + 1) * 10, ((i + 1) % 2) * 10, 60, 0, 1);
  int16_t made = PlMakePoly();
  ASSERT_EQ(made, header().obsCount);
  size_t joined = 0;
  for (int16_t o = 1; o <= made; ++o) {
    size_t n = cornersOf(o).size();
    EXPECT_LE(n, size_t(OBS_MAX_CORNERS - 1)) << o;
    // An obstacle of n corners holds n - 1 pieces. The corner at a cut appears in both neighbours,
    // so three obstacles have 2503 corners between them.
    joined += n - 1;
  }
  EXPECT_EQ(joined, size_t(pieces)) << "every piece is in exactly one obstacle";
  EXPECT_EQ(made, 3);
  expectConsistent();
}

TEST_F(ObsPieces, NoBoardIsFatal) {
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { ObsSegAdd(0, 0, 1, 1, 1, 0, 0); }), 5245271);
}

} // namespace
