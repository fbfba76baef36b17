// The extractor's tables: numbering, lookups by name handle, the fatal
// errors of a bad index, and the extractor's messages within the length its
// control file allows.
#include <gtest/gtest.h>

#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/services/aliases.h"
#include "boarddb/services/lang.h"
#include "tests/testutil.h"
#include "translators/viewlogic/vl_tables.h"

namespace {

using namespace viewlogic;

// Checks the numbering, lookup and index errors of the net, symbol and component tables, and the
// length of the message texts. The control file is loaded once for the suite, while each test gets
// a new database and freshly initialised tables, so numbers expected to start at 1 don't depend on
// earlier tests. TearDown closes databases until none is current. The message test stands outside
// the fixture and therefore loads the control file itself.
class Tables : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/tolvinar.ctl"), 1); }
  void SetUp() override {
    CreateDatabase("tables");
    VlTablesInit();
  }
  void TearDown() override {
    while (kv::CurrentDb())
      kv::DbClose();
  }
  // The number must be taken first, since a put past the count is fatal.
  int net(const char *name) {
    int n = VlNetNew();
    VlNetPut(n, VlNetEntry{.name = NAMECREATE(name)});
    return n;
  }
  testutil::SinkGuard sink;
};

TEST_F(Tables, EntriesAreNumberedFromOneAndFoundByTheirWholeName) {
  EXPECT_EQ(VlNetFind("A"), 0) << "an empty table";
  EXPECT_EQ(net("DATA1"), 1);
  EXPECT_EQ(net("data1"), 2);
  // A repeated name gets its own entry; nothing is merged.
  EXPECT_EQ(net("DATA1"), 3);
  EXPECT_EQ(VlNetFind("DATA1"), 1) << "the first of a name";
  EXPECT_EQ(VlNetFind("data1"), 2) << "names differ in case";
  EXPECT_EQ(VlNetFind("NEVER_MADE"), 0);
  EXPECT_EQ(VlNetCount(), 3);
}

TEST_F(Tables, PinListsComeOutNewestFirst) {
  int sym = VlSymNew();
  VlSymEntry s{.name = NAMECREATE("NAND2")};
  VlPinAdd(s.globalPins, NAMECREATE("14"), 1);
  VlPinAdd(s.globalPins, NAMECREATE("7"), 2);
  // VlPinAdd changed the list head in the local s, so the symbol is stored only after both pins
  // are added.
  VlSymPut(sym, s);
  VlSymGet(sym, s);
  ASSERT_NE(s.globalPins, kNoPin);
  EXPECT_EQ(VlPin(s.globalPins).net, 2);
  EXPECT_EQ(VlPin(VlPin(s.globalPins).next).net, 1);
  EXPECT_EQ(VlPin(VlPin(s.globalPins).next).next, kNoPin);
}

TEST_F(Tables, ABadIndexIsFatalWithItsTablesCode) {
  // With one net, index 2 is the first past the count; the symbol and component tables stay empty,
  // so there 1 is already out of range.
  net("A");
  struct Case {
    const char *name;
    void (*call)();
    int32_t code;
  } cases[] = {
      {"net get 0",
       [] {
         VlNetEntry e;
         VlNetGet(0, e);
       },
       20310},
      {"net put past the count", [] { VlNetPut(2, VlNetEntry{}); }, 20313},
      {"symbol get",
       [] {
         VlSymEntry e;
         VlSymGet(1, e);
       },
       20322},
      {"symbol put", [] { VlSymPut(-1, VlSymEntry{}); }, 20325},
      {"component get",
       [] {
         VlCompEntry e;
         VlCompGet(1, e);
       },
       20334},
      {"component put", [] { VlCompPut(1, VlCompEntry{}); }, 20337},
  };
  for (const auto &c : cases)
    EXPECT_EQ(testutil::catchFatal(c.call).code, c.code) << c.name;
}

TEST_F(Tables, AFullTableIsFatalAndTakesNoEntry) {
  for (int i = 0; i < kSymMax; ++i)
    VlSymNew();
  EXPECT_EQ(testutil::catchFatal([] { VlSymNew(); }).code, 20316);
  // Had the refused call raised the count before failing, this would read kSymMax + 1.
  EXPECT_EQ(VlSymCount(), kSymMax);
}

// The extractor's control file holds texts of at most 100 characters.
TEST(ViewLogicMessages, FitTheControlFilesLength) {
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/tolvinar.ctl"), 1);
  int found = 0;
  for (uint16_t id = 20101; id <= 20227; ++id) {
    // Much larger than the limit, so that an overlong text shows its excess instead of being cut
    // to fit.
    char text[512];
    if (!LangTest(id, sizeof text - 1, text)) continue;
    ++found;
    EXPECT_LE(std::strlen(text), 100u) << "message " << id;
  }
  // Ids without a text are skipped, so this keeps the loop from passing with nothing checked.
  EXPECT_GE(found, 50);
}

} // namespace
