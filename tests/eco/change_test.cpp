// ecomerge end to end on a change: a netlist merged into the template, the
// same change merged again into the result (nothing to do), and a smaller
// netlist that deletes what it lacks; the listings are golden and every
// saved board loads again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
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

const ecotest::NetlistSpec kThree = {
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
const ecotest::NetlistSpec kTwo = {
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
