// ecomerge end to end: netlists merged into the inch template as a
// process, the listing and the error report compared with golden texts,
// and the endings: a clean merge saved, a units error saving nothing, an
// output that would replace an input refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "boarddb/services/lang.h"
#include "tests/e2e/process.h"
#include "tests/eco/eco_fixture.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using testutil::fileExists;
using testutil::readFile;

const std::string kBin = KORVEL_BIN_DIR;

// Reports are text files with CR LF line ends; goldens are compared as
// they are on disk.
class Ecomerge : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    std::filesystem::copy_file(kBin + "/inch.tpl", dir / "inch.tpl");
    std::filesystem::copy_file(kBin + "/metric.tpl", dir / "metric.tpl");
    // The suite's small footprint library, where the netlists' parts are.
    testutil::writeFile(dir / "korvel.ini", "[LIBRARY]\nstd = " + kBin + "/standard.llb\n");
  }
  e2e::Result ecomerge(const std::vector<std::string> &args) {
    auto env = e2e::baseEnv();
    env["KORVEL_NOTIFY"] = dir / "notify.txt";
    return e2e::run(kBin + "/ecomerge", args, dir.path, env);
  }
  std::string notified() {
    return fileExists(dir / "notify.txt") ? readFile(dir / "notify.txt") : "";
  }
  testutil::TempDir dir;
};

const ecotest::NetlistFixture kTwoResistors = {
    .comps = {{.name = "r1", .part = "RES400", .footprint = ""},
              {.name = "R2", .part = "res400", .footprint = "nofp"}},
    .nets = {"gnd", "VCC"},
    .pins = {{.comp = 1, .net = 1, .pin = "1"},
             {.comp = 1, .net = 2, .pin = "2"},
             {.comp = 2, .net = 1, .pin = "1"}},
};

TEST_F(Ecomerge, ACleanMergeWritesBothReportsAndSavesTheBoardBesideTheListing) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  e2e::Result r = ecomerge({"-b", "inch.tpl", "out", "two"});
  EXPECT_EQ(r.exit, 0) << r.err;
  golden::expectText(readFile(dir / "out.LIS"), "eco/clean.LIS");
  golden::expectText(readFile(dir / "out.ERR"), "eco/clean.ERR");
  EXPECT_TRUE(fileExists(dir / "out.vek"));
  EXPECT_TRUE(e2e::has(r.err, "Finished."));
  EXPECT_TRUE(e2e::has(notified(), "out.vek")) << notified();
  EXPECT_FALSE(e2e::has(r.out, "Report:")) << "switch b opens no report after a clean merge";
}

TEST_F(Ecomerge, AMetricNetlistOnAnInchBoardIsAnErrorAndNothingIsSaved) {
  ecotest::NetlistFixture metric = kTwoResistors;
  metric.unitMarker = 1000;
  ecotest::writeNetlist(dir / "metric.vkn", metric);
  std::string before = readFile(dir / "inch.tpl");
  e2e::Result r = ecomerge({"-b", "inch.tpl", "out", "metric.vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  golden::expectText(readFile(dir / "out.LIS"), "eco/metric-on-inch.LIS");
  golden::expectText(readFile(dir / "out.ERR"), "eco/metric-on-inch.ERR");
  EXPECT_FALSE(fileExists(dir / "out.vek"));
  EXPECT_EQ(readFile(dir / "inch.tpl"), before) << "file A without history is not rewritten";
  EXPECT_TRUE(e2e::has(r.err, "Process incomplete because of 1 error.  Unable to save file."));
  EXPECT_TRUE(e2e::has(r.out, "Report: ")) << "after errors both reports are shown";
}

TEST_F(Ecomerge, AnInchNetlistOnAMetricBoardIsAnError) {
  ecotest::NetlistFixture inch = kTwoResistors;
  inch.unitMarker = 60;
  ecotest::writeNetlist(dir / "inch.vkn", inch);
  e2e::Result r = ecomerge({"-b", "metric.tpl", "&FILE", "inch.vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(e2e::has(readFile(dir / "metric.ERR"),
                       "Cannot load an english netlist on top of a metric board or template.\r\n"
                       "Please convert.\r\n"));
}

// A board saved by a clean merge holds the history attribute. After
// errors it is rewritten with the failed change's file B, unless the
// listing was named by the save dialog (no second argument).
TEST_F(Ecomerge, AfterErrorsFileAIsRewrittenOnlyWhenTheListingWasNamedOnTheCommandLine) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  ecotest::NetlistFixture metric = kTwoResistors;
  metric.unitMarker = 1000;
  ecotest::writeNetlist(dir / "metric.vkn", metric);
  ASSERT_EQ(ecomerge({"-b", "inch.tpl", "a", "two.vkn"}).exit, 0);
  std::string before = readFile(dir / "a.vek");
  e2e::Result r = ecomerge({"-b", "a.vek", "", "metric.vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(fileExists(dir / "metric.LIS")) << "the dialog's default, from file B";
  EXPECT_EQ(readFile(dir / "a.vek"), before) << "named in the dialog: file A untouched";
  r = ecomerge({"-b", "a.vek", "r2", "metric.vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  std::string after = readFile(dir / "a.vek");
  EXPECT_NE(after, before);
  EXPECT_TRUE(e2e::has(after, "metric.vkn")) << "the history names the failed change's file B";
  EXPECT_TRUE(e2e::has(notified(), "a.vek")) << notified();
}

// Under b the board's name comes from the listing's: a listing named after
// file A would have the merge overwrite file A.
TEST_F(Ecomerge, ABoardOutputThatNamesFileAIsRefused) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  std::filesystem::copy_file(dir / "inch.tpl", dir / "a.vek");
  std::string before = readFile(dir / "a.vek");
  e2e::Result r = ecomerge({"-b", "a.vek", "&FILE", "two.vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(readFile(dir / "a.vek"), before);
  EXPECT_TRUE(e2e::has(r.err, "may not replace an input")) << r.err;
  EXPECT_EQ(notified(), "") << "nothing was saved, so nothing is broadcast";
  EXPECT_FALSE(e2e::has(r.err, "Finished.\n")) << r.err;
}

TEST_F(Ecomerge, AReportThatNamesAnInputIsRefused) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  std::filesystem::copy_file(dir / "two.vkn", dir / "b.LIS");
  std::string before = readFile(dir / "b.LIS");
  e2e::Result r = ecomerge({"-b", "inch.tpl", "b", "b.LIS"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(readFile(dir / "b.LIS"), before);
}

// File B named with a backslash is still the file the report would replace.
TEST_F(Ecomerge, AReportThatNamesAnInputByAnotherSpellingIsRefused) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  std::filesystem::copy_file(dir / "two.vkn", dir / "b.LIS");
  std::string before = readFile(dir / "b.LIS");
  e2e::Result r = ecomerge({"-b", "inch.tpl", "b", ".\\b.LIS"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(readFile(dir / "b.LIS"), before);
  EXPECT_FALSE(fileExists(dir / "b.vek"));
}

TEST_F(Ecomerge, ReportNamesComeFromTheSecondArgumentOrFileA) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::copy_file(dir / "inch.tpl", dir / "sub/a.vek");
  std::filesystem::copy_file(dir / "two.vkn", dir / "sub/new.vkn");
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *listing, *board;
  } cases[] = {
      {"an extension is replaced", {"-b", "inch.tpl", "out.txt", "two"}, "out.LIS", "out.vek"},
      {"&FILE names the reports after file A",
       {"-b", "sub/a", "&FILE", "two"},
       "sub/a.LIS",
       nullptr},
      {"&PATH is file A's folder",
       {"-b", "sub/a.vek", "sub/r", "&PATHnew.vkn"},
       "sub/r.LIS",
       "sub/r.vek"},
      {"&PATH of a file A without a folder is the current folder",
       {"-b", "inch.tpl", "p", "&PATHtwo.vkn"},
       "p.LIS",
       "p.vek"},
  };
  for (const Case &c : cases) {
    e2e::Result r = ecomerge(c.args);
    EXPECT_TRUE(fileExists(dir / c.listing)) << c.name << "\n" << r.err;
    if (c.board) {
      EXPECT_EQ(r.exit, 0) << c.name << "\n" << r.err;
      EXPECT_TRUE(fileExists(dir / c.board)) << c.name;
    }
  }
  EXPECT_TRUE(e2e::has(readFile(dir / "sub/r.LIS"), "FILE-B: sub/new.vkn\r\n"));
  EXPECT_TRUE(e2e::has(readFile(dir / "p.LIS"), "FILE-B: two.vkn\r\n"));
}

// File A's folder put before file B's name can make a path longer than a
// path may be; it is refused, never cut to the name of another file.
TEST_F(Ecomerge, AFileBNameMadeTooLongByItsFolderIsRefused) {
  std::string folder;
  for (int i = 0; i < 2000; ++i)
    folder += "./";
  std::string nameB(100, 'n');
  ecotest::writeNetlist(dir / nameB.substr(0, 95), kTwoResistors); // what a cut would name
  e2e::Result r = ecomerge({"-b", folder + "inch.tpl", "out", "&PATH" + nameB + ".vkn"});
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_FALSE(fileExists(dir / "out.LIS"));
  EXPECT_FALSE(fileExists(dir / "out.vek"));
}

TEST_F(Ecomerge, BoardToBoardPairsOnlyLayersAndSaves) {
  e2e::Result r = ecomerge({"-b", "-x", "inch.tpl", "bb", "metric.tpl"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(e2e::has(readFile(dir / "bb.ERR"), "No errors found"));
  EXPECT_TRUE(fileExists(dir / "bb.vek"));
}

TEST_F(Ecomerge, ACutNetlistIsAFatalErrorAndNothingIsSaved) {
  ecotest::writeNetlist(dir / "two.vkn", kTwoResistors);
  std::string bytes = readFile(dir / "two.vkn");
  testutil::writeFile(dir / "cut.vkn", bytes.substr(0, bytes.size() - 30));
  e2e::Result r = ecomerge({"-b", "inch.tpl", "out", "cut.vkn"});
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(e2e::has(r.err, "0039.195")) << r.err;
  EXPECT_FALSE(fileExists(dir / "out.vek"));
}

// A footprint record whose pad count passes the most a footprint holds,
// even with a name for every pad it claims, is a damaged record: fatal,
// and no pad beyond the record is read.
TEST_F(Ecomerge, AFootprintClaimingMorePadsThanAFootprintHoldsIsADamagedRecord) {
  std::string path = dir / "big.vkn";
  const int pads = SYM_MAX_PADS + 1000;
  ASSERT_NO_FATAL_FAILURE(ecotest::writeNetlistFile(path, [](kv::RecordBuffer &) {
    for (int i = 0; i <= pads; ++i)
      DbWrite(KIND_NAME, const_cast<char *>(std::to_string(i).c_str()));
    auto sym = std::make_unique<Sym>();
    DbDefault(KIND_SYM, sym.get(), 1);
    sym->hdr.pads = SYM_MAX_PADS; // the writer holds to the limit: the count is raised below
    DbWrite(KIND_SYM, sym.get());
  }));
  std::string bytes = readFile(path);
  size_t at = 0; // records: a 16-bit kind, a 16-bit length, the bytes
  auto u16 = [&](size_t k) {
    return unsigned(uint8_t(bytes[k])) | unsigned(uint8_t(bytes[k + 1])) << 8;
  };
  while (at + 4 <= bytes.size() && u16(at) != unsigned(KIND_SYM))
    at += 4 + u16(at + 2);
  ASSERT_LT(at + 4 + 10, bytes.size());
  bytes[at + 4 + 8] = char(pads & 0xFF), bytes[at + 4 + 9] = char(pads >> 8);
  testutil::writeFile(path, bytes);
  e2e::Result r = ecomerge({"-b", "inch.tpl", "out", "big.vkn"});
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(e2e::has(r.err, "0039.195")) << r.err;
  EXPECT_FALSE(fileExists(dir / "out.vek"));
}

TEST_F(Ecomerge, AMissingFileBEndsTheRunWithItsMessage) {
  e2e::Result r = ecomerge({"-b", "inch.tpl", "out", "absent.vkn"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(e2e::has(r.err, "absent.vkn")) << r.err;
  EXPECT_FALSE(fileExists(dir / "out.LIS"));
}

} // namespace
