// A file A (a fresh board, current database) and a file-B store filled by
// hand, with the reports written to files of the fixture's folder, for the
// merge steps.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "eco/fileb.h"
#include "eco/match.h"
#include "eco/run.h"
#include "frame/status.h"
#include "tests/testutil.h"

namespace ecotest {

class MergeFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    eco::ResetRun();
    eco::ResetFileB();
    CreateDatabase("a");
    DbInit();
    eco::EcoSizeTables();
    ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
    ASSERT_TRUE(eco::Run().errors.file.Open(dir / "r.ERR"));
    eco::Run().listing.open = eco::Run().errors.open = true;
  }
  void TearDown() override {
    while (kv::CurrentDb())
      kv::DbClose();
    eco::ResetRun();
    eco::ResetFileB();
  }
  // File A as it stands is file A as loaded.
  void loaded() { DbGet(&eco::Run().headerA); }
  std::string listing() {
    eco::Run().listing.file.Commit();
    eco::Run().listing.open = false;
    return testutil::readFile(dir / "r.LIS");
  }
  std::string errors() {
    eco::Run().errors.file.Commit();
    eco::Run().errors.open = false;
    return testutil::readFile(dir / "r.ERR");
  }
  static uint32_t nm(const char *s) { return NameCreate(s); }
  static std::string str(uint32_t h) { return h ? NameStr(h) : ""; }
  testutil::TempDir dir;
};

} // namespace ecotest
