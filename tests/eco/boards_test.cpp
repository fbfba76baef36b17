// ecomerge with boards: a board as file B read into the store, file A
// converted into file B's units and frame, and the failure path's rewrite
// of file A.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/merge.h"
#include "eco/run.h"
#include "frame/status.h"
#include "tests/eco/merge_fixture.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;

// The fixture's board() leaves its new database open as the current one, so a test can work on it
// directly as file A or save it and close it to use it as file B. The tests fill eco::Run() and
// eco::FileB() by hand and call one step of the merge, without a whole run.
class EcoBoards : public ecotest::EcoRunFixture {
protected:
  // A board of one footprint "DIP8" of two pads, 600 apart, and one
  // component U1 placed at x, y.
  void board(const char *name, int32_t x, int32_t y) {
    CreateDatabase(name);
    DbInit();
    int16_t sym = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(sym, rec.get());
    rec->hdr.name = NameCreate("DIP8");
    rec->hdr.pads = 2;
    // Pads count from 1 and are named after their number; pad 1 lands at x 0 and pad 2 at 600.
    for (int i = 1; i <= 2; ++i) {
      rec->pad[i] = SymPad{};
      rec->pad[i].name = NameCreate(std::to_string(i).c_str());
      rec->pad[i].x = 600 * (i - 1);
      rec->pad[i].thru = 1;
    }
    SymPut(sym, rec.get());
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.name = NameCreate("U1");
    comp.partName = NameCreate("7400");
    comp.Value = NameCreate("10k");
    // The footprint is stored as an index, so the footprint record has to exist before the
    // component that uses it.
    comp.footprint = sym;
    comp.x = x, comp.y = y;
    CompPut(c, &comp);
  }
  testutil::TempDir dir;
};

// A board's component carries its footprint by index; its third name is
// its value, which must not be looked for as a footprint.
TEST_F(EcoBoards, ABoardsComponentKeepsItsValueAndItsFootprintIndex) {
  board("b", 100, 200);
  ASSERT_EQ(DbSave((dir / "b.vek").c_str(), 1), 1);
  kv::DbClose();
  // This database gets no board() call, so the U1 found below can only have come from the saved
  // file.
  CreateDatabase("a");
  DbInit();
  eco::Run().sw.x = true;
  ASSERT_EQ(DbOpenFile((dir / "b.vek").c_str(), "r"), 1);
  ASSERT_EQ(eco::EcoReadFileB(), 1);
  const eco::FileBStore &b = eco::FileB();
  ASSERT_EQ(b.count(b.comp), 1);
  // The value was given as "10k" and is expected in upper case.
  EXPECT_STREQ(NameStr(b.comp[1]->Value), "10K");
  EXPECT_STREQ(NameStr(b.comp[1]->partName), "7400");
  // Zero means that no footprint name is left to look up; the index checked next is what links U1
  // to DIP8.
  EXPECT_EQ(b.compFootprintName[1], 0u);
  EXPECT_EQ(b.comp[1]->footprint, 1);
  EXPECT_EQ(b.count(b.sym), 1);
  // The layer records beyond the board's layer count have no slot.
  EXPECT_EQ(b.lev.size(), size_t(b.header.layerCount) + 1);
  // levRecords also counts the records that found no slot, so it exceeds the layer count while lev
  // itself stays at one entry per layer plus the unused entry 0.
  EXPECT_GT(b.levRecords, b.header.layerCount);
  EXPECT_TRUE(b.lev[size_t(b.header.layerCount)]);
  EXPECT_EQ(eco::Run().errorCount, 0);
}

TEST_F(EcoBoards, FileAIsRescaledAndMovedIntoFileBsUnits) {
  board("a", 125, -125);
  DbGet(&eco::Run().headerA); // user divisor 60
  Db &b = eco::FileB().header;
  DbGet(&b);
  b.InchFactor = 1.0 / 100000;
  b.UserDiv = 100;
  b.Origin[0] = 1, b.Origin[1] = 1;
  b.DisplayGrid = eco::Run().headerA.DisplayGrid;
  eco::EcoScale();
  Comp comp;
  CompGet(1, &comp);
  // The division comes first and gives a whole number: 125 / 60 is 2, and 2 * 100 is 200, where
  // multiplying first would give 208. The negative coordinate below must mirror this, so -125
  // becomes -200 and not -300.
  EXPECT_EQ(comp.x, 200) << "(125 / 60) * 100";
  EXPECT_EQ(comp.y, -200);
  Db a;
  DbGet(&a);
  // The open database's own header must take the new divisor too, or the converted coordinates
  // would be read in the old units.
  EXPECT_EQ(a.UserDiv, 100);
}

// A corner width is a 16-bit field: a rescale past it is held at the
// largest width and said in the listing, never wrapped to a small or
// negative one.
TEST_F(EcoBoards, AnObstacleWidthTooWideForTheNewUnitsIsHeldAndReported) {
  board("a", 0, 0);
  int16_t o = ObsCreate();
  auto obs = std::make_unique<Obs>();
  ObsGet(o, obs.get());
  obs->name = 0xFFFFFFFF;
  obs->layer = 1;
  obs->width = 600;
  obs->corners = 2;
  // 30000 fits the field before the conversion but 30000 / 60 * 100 = 50000 does not. The other
  // widths grow from 600 to 1000 and fit, so the warning must count exactly one.
  obs->corner[0] = {.x = 0, .y = 0, .direction = 0, .Width = 30000};
  obs->corner[1] = {.x = 6000, .y = 0, .direction = 0, .Width = 600};
  ObsPut(o, obs.get());
  DbGet(&eco::Run().headerA);
  // EcoScale is called on its own here, so the test opens the listing that receives the warning.
  ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
  eco::Run().listing.open = true;
  Db &b = eco::FileB().header;
  DbGet(&b);
  b.InchFactor = 1.0 / 100000;
  b.UserDiv = 100;
  b.Origin[0] = 1, b.Origin[1] = 1;
  eco::EcoScale();
  ObsGet(o, obs.get());
  EXPECT_EQ(obs->width, 1000);
  EXPECT_EQ(obs->corner[0].Width, 32767) << "50000 does not fit 16 bits";
  EXPECT_EQ(obs->corner[1].Width, 1000);
  EXPECT_EQ(obs->corner[1].x, 10000);
  // The listing is committed first so that its text is in r.LIS when the file is read back.
  eco::Run().listing.file.Commit();
  EXPECT_TRUE(testutil::readFile(dir / "r.LIS").find("Warning: 1 lengths or widths did not fit") !=
              std::string::npos)
      << testutil::readFile(dir / "r.LIS");
}

TEST_F(EcoBoards, WithEqualUnitsAnotherDisplayGridChangesOnlyConnectionWidths) {
  board("a", 125, 0);
  int16_t net = NetCreate();
  int16_t c = ConnCreate();
  auto conn = std::make_unique<Conn>();
  DbDefault(KIND_CONN, conn.get(), 0);
  conn->net = net;
  conn->corners = 2;
  // Both ends are on U1, one on each pad: with U1 at 125, the pads are at 125 and 725, which are
  // the corners set below.
  conn->compA = conn->compB = 1;
  conn->pinA = 1, conn->pinB = 2;
  uint32_t layer1 = 1u << CORNER_LAYER_SHIFT;
  // A corner's info packs the width into the low 16 bits beside the layer and the lock flag.
  conn->corner[0] = {.x = 125, .y = 0, .info = layer1 | 120};
  conn->corner[1] = {.x = 725, .y = 0, .info = layer1 | CORNER_LOCKED | 60000};
  ConnPut(c, conn.get());
  DbGet(&eco::Run().headerA);
  Db &b = eco::FileB().header;
  DbGet(&b); // same inch factor and reference point
  b.Origin[0] = 1;
  // Doubling the grid doubles connection widths: 120 becomes 240, and 60000 would become 120000.
  // That exceeds 65535, and without the limit the excess would spill into the bits above the
  // width.
  b.DisplayGrid = 2 * eco::Run().headerA.DisplayGrid;
  eco::EcoScale();
  ConnGet(c, conn.get());
  EXPECT_EQ(conn->corner[0].info, layer1 | 240);
  EXPECT_EQ(conn->corner[1].info, layer1 | CORNER_LOCKED | 65535)
      << "120000 is held at the field's largest width, the other bits kept";
  EXPECT_EQ(conn->corner[1].x, 725);
  Comp comp;
  CompGet(1, &comp);
  EXPECT_EQ(comp.x, 125);
}

TEST_F(EcoBoards, ANetlistHeaderChangesNothingOfFileA) {
  board("a", 125, 125);
  DbGet(&eco::Run().headerA);
  // 254 differs from file A's divisor of 60, so a conversion by mistake would show: U1 would move
  // from 125 to 125 / 60 * 254 = 508.
  eco::Run().defaultUserDiv = 254;
  eco::EcoScale();
  Comp comp;
  CompGet(1, &comp);
  EXPECT_EQ(comp.x, 125);
  EXPECT_EQ(eco::FileB().header.UserDiv, 254) << "the default divisor stands for file B's";
}

TEST_F(EcoBoards, AFileAWithoutHistoryIsNotRewrittenOnTheFailurePath) {
  board("a", 0, 0);
  std::string a = dir / "a.vek";
  ASSERT_EQ(DbSave(a.c_str(), 1), 1);
  std::string before = readFile(a);
  // The time stamp catches a rewrite that happens to produce the same bytes, which comparing the
  // contents would miss.
  auto stamp = std::filesystem::last_write_time(a);
  eco::Run().fileA = a;
  eco::Run().fileB = a;
  std::string out;
  // Having nothing to rewrite still counts as success, and out still receives file A's name.
  EXPECT_EQ(eco::EcoSaveHistory(out), 1);
  EXPECT_EQ(out, a);
  EXPECT_EQ(readFile(a), before);
  EXPECT_EQ(std::filesystem::last_write_time(a), stamp);
}

TEST_F(EcoBoards, AFileAWithHistoryGetsFileBsNameOnTheFailurePath) {
  board("a", 0, 0);
  // This attribute is the history: its presence makes EcoSaveHistory rewrite file A, and its old
  // string must give way to file B's name.
  Attr attr{};
  attr.kind = ATTR_SOURCE_FILE, attr.ownerKind = KIND_COUNT, attr.secondKind = KIND_COUNT;
  attr.string = NameCreate("old.vkn");
  AttrPut(&attr);
  std::string a = dir / "a.vek", b = dir / "new.vkn";
  ASSERT_EQ(DbSave(a.c_str(), 1), 1);
  // File B holds no valid netlist, so the rewrite must manage with its name alone.
  testutil::writeFile(b, "x");
  // With the database closed, the attribute to be changed has to come from a.vek on disk.
  kv::DbClose();
  eco::Run().fileA = a;
  eco::Run().fileB = b;
  std::string out;
  EXPECT_EQ(eco::EcoSaveHistory(out), 1);
  // Loading the file again checks what was saved and not what was left in memory.
  ASSERT_EQ(DbLoad(a.c_str(), 1), 1);
  ASSERT_EQ(AttrGet(ATTR_SOURCE_FILE, KIND_COUNT, 0, 0, &attr), 1);
  // The history keeps file B's whole path as given in Run().fileB, folder included.
  EXPECT_EQ(std::string(NameStr(attr.string)), b);
}

} // namespace
