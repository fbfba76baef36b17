// ecomerge end to end on a change: a netlist merged into the template, the
// same change merged again into the result (nothing to do), and a smaller
// netlist that deletes what it lacks; the listings are golden and every
// saved board loads again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "tests/e2e/process.h"
#include "tests/eco/eco_fixture.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;

const std::string kBin = KORVEL_BIN_DIR;

class EcoChange : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    std::filesystem::copy_file(kBin + "/inch.tpl", dir / "inch.tpl");
    testutil::writeFile(dir / "korvel.ini", "[LIBRARY]\nstd = " + kBin + "/standard.llb\n");
  }
  e2e::Result ecomerge(const std::vector<std::string> &args) {
    return e2e::run(kBin + "/ecomerge", args, dir.path, e2e::baseEnv());
  }
  // The board loads again and holds the counts given.
  void reloads(const std::string &name, int comps, int nets) {
    CreateDatabase("check");
    ASSERT_EQ(DbLoad((dir / name).c_str(), 1), 1) << name;
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.compCount, comps) << name;
    EXPECT_EQ(h.netCount, nets) << name;
    kv::DbClose();
  }
  testutil::TempDir dir;
};

const ecotest::NetlistFixture kThree = {
    .comps = {{.name = "R1", .part = "RES400", .footprint = "RES400"},
              {.name = "R2", .part = "RES400", .footprint = "RES400"},
              {.name = "C1", .part = "CAP200", .footprint = "CAP200"}},
    .nets = {"GND", "VCC", "SIG"},
    .pins = {{.comp = 1, .net = 1, .pin = "1"},
             {.comp = 2, .net = 1, .pin = "1"},
             {.comp = 1, .net = 2, .pin = "2"},
             {.comp = 3, .net = 2, .pin = "1"},
             {.comp = 2, .net = 3, .pin = "2"},
             {.comp = 3, .net = 3, .pin = "2"}},
};

// C1 and net SIG are gone; R2.2 moves to VCC.
const ecotest::NetlistFixture kTwo = {
    .comps = {{.name = "R1", .part = "RES400", .footprint = "RES400"},
              {.name = "R2", .part = "RES400", .footprint = "RES400"}},
    .nets = {"GND", "VCC"},
    .pins = {{.comp = 1, .net = 1, .pin = "1"},
             {.comp = 2, .net = 1, .pin = "1"},
             {.comp = 1, .net = 2, .pin = "2"},
             {.comp = 2, .net = 2, .pin = "2"}},
};

TEST_F(EcoChange, AChangeItsRepeatAndADeletionRun) {
  ecotest::writeNetlist(dir / "three.vkn", kThree);
  ecotest::writeNetlist(dir / "two.vkn", kTwo);
  e2e::Result r = ecomerge({"-b", "inch.tpl", "first", "three"});
  ASSERT_EQ(r.exit, 0) << r.err;
  golden::expectText(readFile(dir / "first.LIS"), "eco/change-first.LIS");
  reloads("first.vek", 3, 3);

  r = ecomerge({"-b", "first.vek", "again", "three"});
  ASSERT_EQ(r.exit, 0) << r.err;
  golden::expectText(readFile(dir / "again.LIS"), "eco/change-again.LIS");
  reloads("again.vek", 3, 3);

  r = ecomerge({"-b", "first.vek", "fewer", "two"});
  ASSERT_EQ(r.exit, 0) << r.err;
  golden::expectText(readFile(dir / "fewer.LIS"), "eco/change-fewer.LIS");
  reloads("fewer.vek", 2, 2);

  // Keeping unmatched objects, nothing goes.
  r = ecomerge({"-b", "-n", "first.vek", "kept", "two"});
  ASSERT_EQ(r.exit, 0) << r.err;
  golden::expectText(readFile(dir / "kept.LIS"), "eco/change-kept.LIS");
  reloads("kept.vek", 3, 3);

  // The other modes, each on the first result.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int comps, nets;
  } cases[] = {
      {"coords", {"-b", "-c", "first.vek", "coords", "three"}, 3, 3},
      {"attrs", {"-b", "-r", "again.vek", "attrs", "first.vek"}, 3, 3},
      {"boards", {"-b", "-x", "again.vek", "boards", "first.vek"}, 3, 3},
  };
  for (const Case &c : cases) {
    r = ecomerge(c.args);
    ASSERT_EQ(r.exit, 0) << c.name << "\n" << r.err;
    golden::expectText(readFile(dir / (std::string(c.name) + ".LIS")),
                       std::string("eco/change-") + c.name + ".LIS");
    reloads(std::string(c.name) + ".vek", c.comps, c.nets);
  }
}

} // namespace

namespace {

// The graphics a component owns: obstacles and texts whose owner is the
// negated component index.
struct Owned {
  int obs = 0, texts = 0;
};
Owned ownedBy(int16_t comp) {
  Db h;
  DbGet(&h);
  Owned n;
  auto o = std::make_unique<Obs>();
  for (int16_t i = 1; i <= h.obsCount; ++i) {
    ObsGet(i, o.get());
    if (o->owner == -comp) ++n.obs;
  }
  for (int16_t i = 1; i <= h.textCount; ++i) {
    Text t;
    TextGet(i, &t);
    if (t.owner == -comp) ++n.texts;
  }
  return n;
}

// R1 takes C1's footprint; its new copy brings the footprint's graphics and
// the graphics of its old copy go, also when unmatched objects are kept: R1
// ends as it does in a run that deletes what file B lacks.
TEST_F(EcoChange, ReplacedGraphicsGoAlsoWhenUnmatchedObjectsAreKept) {
  ecotest::NetlistFixture swapped = kThree;
  swapped.comps[0].part = "CAP200";
  swapped.comps[0].footprint = "CAP200";
  ecotest::writeNetlist(dir / "three.vkn", kThree);
  ecotest::writeNetlist(dir / "swapped.vkn", swapped);
  e2e::Result r = ecomerge({"-b", "inch.tpl", "first", "three"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = ecomerge({"-b", "-n", "-v", "first.vek", "kept", "swapped"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = ecomerge({"-b", "-v", "first.vek", "whole", "swapped"});
  ASSERT_EQ(r.exit, 0) << r.err;

  auto graphicsOfR1 = [&](const char *board, const char *footprint, Owned &n) {
    CreateDatabase("check");
    ASSERT_EQ(DbLoad((dir / board).c_str(), 1), 1) << board;
    int16_t r1 = CompFind("R1");
    ASSERT_GT(r1, 0) << board;
    Comp c;
    CompGet(r1, &c);
    SymHeader h;
    SymGetHeader(c.footprint, &h);
    EXPECT_STREQ(NameStr(h.name), footprint) << board;
    n = ownedBy(r1);
    kv::DbClose();
  };
  Owned before, kept, whole;
  graphicsOfR1("first.vek", "RES400_R1", before);
  graphicsOfR1("kept.vek", "CAP200_R1", kept);
  graphicsOfR1("whole.vek", "CAP200_R1", whole);
  EXPECT_GT(before.obs + before.texts, 0) << "the old copy owns no graphics to delete";
  EXPECT_GT(whole.obs + whole.texts, 0) << "the footprint owns no graphics to copy";
  EXPECT_EQ(kept.obs, whole.obs);
  EXPECT_EQ(kept.texts, whole.texts);
}

} // namespace
