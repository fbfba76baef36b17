// The templates and the footprint library that the build writes beside the
// programs: they load, hold what a user starts from, save back to the same
// bytes, and the library's footprints arrive in a metric board converted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "board_fixture.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/dump.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

using namespace kv;
using testutil::readFile;

namespace {

std::string bin(const std::string &name) { return std::string(KORVEL_BIN_DIR) + "/" + name; }

class Templates : public ::testing::Test {
protected:
  testutil::TempDir t;
  std::optional<testutil::ChdirGuard> cwd; // the load's log lines go here
  testutil::SinkGuard sink;
  void SetUp() override {
    cwd.emplace(t.path);
    closeAllBoards();
    ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
    LibIndexForget();
  }
  void TearDown() override {
    closeAllBoards();
    LibIndexForget();
  }
};

TEST_F(Templates, LoadAsEmptyBoardsInTheirUnits) {
  struct Case {
    const char *file;
    int32_t userDiv;
    double inchesPerUnit;
    bool metric;
  } cases[] = {
      {"inch.tpl", 60, 1.0 / 60000, false},
      {"template.imp", 60, 1.0 / 60000, false},
      {"metric.tpl", 100, 1.0 / 2540000, true},
      {"template.met", 100, 1.0 / 2540000, true},
  };
  for (const Case &c : cases) {
    closeAllBoards();
    ASSERT_EQ(DbLoad(bin(c.file).c_str(), 1), 1) << c.file;
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.UserDiv, c.userDiv) << c.file;
    EXPECT_NEAR(h.InchFactor / c.inchesPerUnit, 1.0, 1e-12) << c.file;
    EXPECT_EQ((h.flags & DB_FLAG_METRIC) != 0, c.metric) << c.file;
    EXPECT_EQ(h.layerCount, 26) << c.file;
    EXPECT_EQ(h.symCount + h.compCount + h.obsCount + h.textCount, 0) << c.file;
    EXPECT_EQ(LevFind("TOP"), 1) << c.file;
    // The user unit of a metric board is the micrometre: 0.25 mm apart.
    if (c.metric) {
      EXPECT_EQ(LevRef(1).TT, 25000) << c.file;
    }

    // Saved again, a template gives the bytes it was read from.
    const std::string again = t / "again.tpl";
    ASSERT_EQ(DbSave(again.c_str(), 1), 1);
    EXPECT_TRUE(readFile(again) == readFile(bin(c.file))) << c.file;
  }
}

TEST_F(Templates, TheLibraryHoldsItsFootprintsWithPadstacksOutlinesAndTexts) {
  ASSERT_EQ(DbLoadLib(bin("standard.llb").c_str()), 1);
  struct Case {
    const char *name;
    int16_t pads;
    const char *pad1;
  } cases[] = {
      {"DIP14", 14, "SQR60_35"},
      {"SO8", 8, "RECT60"},
      {"RES400", 2, "RND60_35"},
      {"CAP200", 2, "SQR60_35"},
  };
  for (const Case &c : cases) {
    const int16_t sym = SymFind(c.name);
    ASSERT_NE(sym, 0) << c.name;
    EXPECT_EQ(SymPads(sym), c.pads) << c.name;
    EXPECT_STREQ(NameStr(ThruGetRef(SymPadRef(sym, 1).thru).name), c.pad1) << c.name;
  }
  // The reader of the whole file sees each footprint's outline and text.
  closeAllBoards();
  std::string dump;
  ASSERT_TRUE(DumpFile(bin("standard.llb").c_str(), dump));
  for (const char *want : {"name=\"DIP14\"", "name=\"CAP200\"", "type=7", "type=1"})
    EXPECT_NE(dump.find(want), std::string::npos) << want;
}

// Footprints in mils arrive in a board of micrometres through the inch
// factors: 150 mil is 3810 micrometres, 381000 database units.
TEST_F(Templates, LibraryFootprintsArriveInAMetricBoard) {
  ASSERT_EQ(DbLoad(bin("metric.tpl").c_str(), 1), 1);
  const int16_t board = DbCurrent();
  for (const char *name : {"DIP14", "SO8", "RES400", "CAP200"}) {
    const int16_t sym = DbLoadSym(name, bin("standard.llb").c_str());
    ASSERT_NE(sym, 0) << name;
    EXPECT_EQ(DbCurrent(), board);
    EXPECT_NE(ObsSymFirst(sym), 0) << name << " has its outline";
    EXPECT_NE(TextSymFirst(sym), 0) << name << " has its reference text";
  }
  // The units differ: the log says so at every step of each copy, for each
  // padstack, footprint, outline and text (DIP14 and CAP200 have two
  // padstacks, SO8 and RES400 one).
  const std::string log = readFile(t / "korvel.log");
  const std::string said = "the user units of the two boards differ";
  size_t times = 0;
  for (size_t p = log.find(said); p != std::string::npos; p = log.find(said, p + 1))
    ++times;
  EXPECT_EQ(times, 5u + 4u + 4u + 5u) << log;
  const int16_t dip = SymFind("DIP14");
  EXPECT_EQ(SymPadRef(dip, 1).x, -381000);
  EXPECT_EQ(SymPadRef(dip, 1).y, 762000);
  EXPECT_EQ(ThruGetRef(SymPadRef(dip, 1).thru).pad[1].extent[0], 76200) << "30 mil";
  EXPECT_EQ(ThruGetRef(SymPadRef(dip, 2).thru).pad[1].shape, PAD_ROUND);
}

} // namespace
