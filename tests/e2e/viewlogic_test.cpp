// viewlogicimp end to end: the design of two sheets and a block run as a
// process, its netlist compared through vekdump and its report with golden
// texts; a sheet of a later dialect and a missing design.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/catalogue.h"
#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::catalogueWith;
using e2e::has;
using e2e::Result;
using e2e::run;
using testutil::TempDir;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kViewLogic = kBin + "/viewlogicimp";

void copyFixture(const TempDir &t, const char *name) {
  std::filesystem::copy_file(std::string(KORVEL_TEST_DATA) + "/viewlogic/" + name, t / name);
}

TEST(ViewLogicExtractor, TheDesignBecomesItsGoldenNetlistAndReport) {
  TempDir t;
  for (const char *name : {"DES.1", "DES.2", "BLK.1"})
    copyFixture(t, name);
  Result r = run(kViewLogic, {"-b", "DES.1", "out.vkn"}, t.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Report: DES.lis\n");
  EXPECT_TRUE(has(r.err, "Netlist written to out.vkn\n")) << r.err;
  Result dump = run(kBin + "/vekdump", {t / "out.vkn"}, ".", baseEnv());
  ASSERT_EQ(dump.exit, 0) << dump.err;
  golden::expectText(dump.out, "viewlogic/DES.dump");
  golden::expectText(testutil::readFile(t / "DES.lis"), "viewlogic/DES.lis");
}

TEST(ViewLogicExtractor, ALaterDialectStopsWithItsMessage) {
  const std::string sample = KORVEL_SHARED_SAMPLES "/viewdraw-nand2x1.1";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no shared samples beside the checkout";
  TempDir t;
  std::filesystem::copy_file(KORVEL_SHARED_SAMPLES "/viewdraw-nand2x1.1", t / "nand2x1.1");
  Result r = run(kViewLogic, {"-b", "nand2x1.1", "out.vkn"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 0) << r.err;
  // Under switch b the box shows nothing: the report keeps its text.
  EXPECT_TRUE(has(testutil::readFile(t / "nand2x1.lis"), "The version record has no point"));
}

TEST(ViewLogicExtractor, ADesignWithoutItsFirstSheetIsFatalBeforeAnyQuestion) {
  TempDir t;
  Result r = run(kViewLogic, {"NONE.1"}, t.path, baseEnv());
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(has(r.err, "Cannot open the first sheet NONE.1")) << r.err;
  EXPECT_FALSE(has(r.err, "Save netlist file")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(t / "NONE.lis")) << "no report left";
}

TEST(ViewLogicExtractor, ItsTextsComeFromItsOwnControlFile) {
  TempDir t;
  for (const char *name : {"DES.1", "DES.2", "BLK.1"})
    copyFixture(t, name);
  // The current folder's control files are found first.
  testutil::writeFile(t / "tolvinar.ctl", catalogueWith(20114, "Sheet being read: %s"));
  testutil::writeFile(t / "korvel.ctl", catalogueWith(20114, "Not this one: %s"));
  Result r = run(kViewLogic, {"-b", "DES.1", "out.vkn"}, t.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Sheet being read: DES.2")) << r.err;
  EXPECT_FALSE(has(r.err, "Not this one")) << r.err;
}

} // namespace
