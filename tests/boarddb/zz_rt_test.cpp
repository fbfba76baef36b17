/*
 * Takes the board file named by RT_IN through three rounds of load and save, each starting from
 * the file saved before, and dumps the last two files as text, asserting only that the loads and
 * saves succeed.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "boarddb/boardfile.h"
#include "boarddb/dump.h"
#include "boarddb/lang.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/testutil.h"
TEST(ZZScratch, RoundTrip) {
  kv::SetFatalSink(&kv::ThrowingFatalSink);
  LangInit(KORVEL_BIN_DIR "/korvel.ctl");
  const char *in = getenv("RT_IN");
  if (!in) GTEST_SKIP();
  closeAllBoards();
  ASSERT_EQ(DbLoad(in, 1), 1);
  ASSERT_EQ(DbSave("/tmp/rev6/rt/out1.vek", 1), 1);
  closeAllBoards();
  ASSERT_EQ(DbLoad("/tmp/rev6/rt/out1.vek", 1), 1);
  ASSERT_EQ(DbSave("/tmp/rev6/rt/out0.vek", 1), 1);
  closeAllBoards();
  ASSERT_EQ(DbLoad("/tmp/rev6/rt/out0.vek", 1), 1);
  ASSERT_EQ(DbSave("/tmp/rev6/rt/out2.vek", 1), 1);
  std::string a, b;
  kv::DumpRawFile("/tmp/rev6/rt/out0.vek", a);
  kv::DumpRawFile("/tmp/rev6/rt/out2.vek", b);
  // out1.txt holds the dump of out0.vek, not of out1.vek.
  testutil::writeFile("/tmp/rev6/rt/out1.txt", a);
  testutil::writeFile("/tmp/rev6/rt/out2.txt", b);
}
