// A board changed after its extraction: the copy back carries the change
// into the CadStar file, and a second extraction of the copy gives it again.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

const std::string kBin = KORVEL_BIN_DIR;

e2e::Result extract(const testutil::TempDir &t, const std::string &source,
                    const std::string &board) {
  return e2e::run(kBin + "/cadstarimp", {"-b", source, board, kBin + "/inch.tpl"}, t.path,
                  e2e::baseEnv());
}

class CadstarMoved : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void TearDown() override { closeAllBoards(); }
  // The component's position on the board file, from its reference point.
  static void position(const std::string &board, const char *name, int32_t &x, int32_t &y) {
    ASSERT_EQ(DbLoad(board.c_str(), 1), 1);
    Db h;
    DbGet(&h);
    Comp c;
    const int16_t comp = CompFind(name);
    ASSERT_GT(comp, 0) << name;
    CompGet(comp, &c);
    x = c.x - h.refPoint[0];
    y = c.y - h.refPoint[1];
    closeAllBoards();
  }
  testutil::TempDir t;
  testutil::SinkGuard sink;
};

TEST_F(CadstarMoved, MovedComponentShowsInTheCopyAndComesBack) {
  const std::string source = KORVEL_TEST_DATA "/cadstar/blinker.cdi";
  ASSERT_EQ(extract(t, source, "a.vek").exit, 0);
  // U1 moves by 0.25 in x and is fixed from now on.
  ASSERT_EQ(DbLoad((t / "a.vek").c_str(), 1), 1);
  const int16_t u1 = CompFind("U1");
  ASSERT_GT(u1, 0);
  Comp c;
  CompGet(u1, &c);
  c.x += 250 * 60;
  c.flags |= COMP_FLAG_FIXED;
  CompPut(u1, &c);
  ASSERT_EQ(DbSave((t / "a.vek").c_str(), 1), 1);
  closeAllBoards();

  e2e::Result r =
      e2e::run(kBin + "/cadstarback", {"-b", "a.vek", source, "copy.cdi"}, t.path, e2e::baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string copy = testutil::readFile(t / "copy.cdi");
  EXPECT_TRUE(e2e::has(copy, "\r\nU1 0 0.000 0.100 0 L 1 0 0 0.750 0.500 1 0\r\n")) << copy;

  ASSERT_EQ(extract(t, t / "copy.cdi", "b.vek").exit, 0);
  int32_t x = 0, y = 0;
  position(t / "b.vek", "U1", x, y);
  EXPECT_EQ(x, 750 * 60);
  EXPECT_EQ(y, 500 * 60);
}

// A connection routed on the board is written as a route and read back.
TEST_F(CadstarMoved, NewRouteShowsInTheCopyAndComesBack) {
  const std::string source = KORVEL_TEST_DATA "/cadstar/blinker.cdi";
  ASSERT_EQ(extract(t, source, "a.vek").exit, 0);
  ASSERT_EQ(DbLoad((t / "a.vek").c_str(), 1), 1);
  Db h;
  DbGet(&h);
  // The unrouted connection of the VCC pins: U1 pin 3 to U2 pin 3.
  static Conn c;
  int16_t found = 0;
  for (int16_t i = 1; i <= h.connCount && !found; ++i) {
    ConnGet(i, &c);
    if (c.pinA == 3 && c.pinB == 3 && c.corners == 2) found = i;
  }
  ASSERT_GT(found, 0);
  const ConnCorner end = c.corner[1];
  c.corners = 3;
  c.corner[1] = {end.x, c.corner[0].y, c.corner[0].info};
  c.corner[2] = end;
  const uint32_t top = 1u << CORNER_LAYER_SHIFT;
  c.corner[0].info = (c.corner[0].info & CORNER_WIDTH_MASK) | top;
  c.corner[1].info = (c.corner[1].info & CORNER_WIDTH_MASK) | top;
  ConnPut(found, &c);
  ASSERT_EQ(DbSave((t / "a.vek").c_str(), 1), 1);
  closeAllBoards();

  e2e::Result r =
      e2e::run(kBin + "/cadstarback", {"-b", "a.vek", source, "copy.cdi"}, t.path, e2e::baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string copy = testutil::readFile(t / "copy.cdi");
  EXPECT_TRUE(e2e::has(copy, "\r\n/U1 VCC U2 VCC\r\n0.800 0.500 L 1\r\n1.000 0.500 L 1\r\n"
                             "1.000 0.800\r\n"))
      << copy;

  ASSERT_EQ(extract(t, t / "copy.cdi", "b.vek").exit, 0);
  ASSERT_EQ(DbLoad((t / "b.vek").c_str(), 1), 1);
  DbGet(&h);
  int routed = 0;
  for (int16_t i = 1; i <= h.connCount; ++i) {
    ConnGet(i, &c);
    if (c.pinA == 3 && c.pinB == 3 && c.corners == 3) ++routed;
  }
  EXPECT_EQ(routed, 1);
  closeAllBoards();
}

} // namespace
