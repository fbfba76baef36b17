// The record limits of a board: creation stops with a fatal code at the
// limit, the count never wraps, and whatever can be created can be loaded.
#include "board_fixture.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

using Limits = Board;

TEST_F(Limits, PadstacksStopAtWhatALoadAccepts) {
  init();
  while (header().thruCount < 1000)
    ThruCreate();
  EXPECT_EQ(fatalCode([] { ThruCreate(); }), 5225029);
  EXPECT_EQ(header().thruCount, 1000);
  // A header that carries this board's count builds its tables.
  Db h = header();
  CreateDatabase("reloaded");
  h.initialised = 0;
  DbPut(&h);
  EXPECT_EQ(fatalCode([] { DbInit(); }), 0);
  h.thruCount = 1001;
  CreateDatabase("too many");
  DbPut(&h);
  EXPECT_EQ(fatalCode([] { DbInit(); }), 5225015);
}

TEST_F(Limits, FootprintsAndPackagesNeverWrap) {
  init();
  for (int i = 0; i < 32767; ++i)
    SymCreate();
  EXPECT_EQ(fatalCode([] { SymCreate(); }), 5226015);
  EXPECT_EQ(header().symCount, 32767);
  for (int i = 0; i < 32767; ++i)
    PackCreate();
  EXPECT_EQ(fatalCode([] { PackCreate(); }), 5227015);
  EXPECT_EQ(header().packCount, 32767);
}

TEST_F(Limits, TheComponentAfterTheLastEndsTheProgram) {
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  init();
  for (int i = 0; i < 7500; ++i)
    CompCreate();
  try {
    CompCreate();
    ADD_FAILURE() << "the 7501st component was created";
  } catch (const kv::FatalException &e) {
    EXPECT_EQ(e.code, 21412);
    EXPECT_EQ(e.detail, LangStr(21412)) << "the message's text is the detail";
  }
  EXPECT_EQ(header().compCount, 7500);
}

} // namespace
