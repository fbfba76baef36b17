// The PDIF tests' fixture: the message catalogue, a temporary current folder
// for the log, the throwing fatal sink, the template board loaded, and a
// PDIF text laid down and opened in the reader.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "frame/status.h"
#include "tests/testutil.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"

namespace pdiftest {

class Pdif : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    if (!capturing) testing::internal::CaptureStderr();
    capturing = true;
    frame::ResetStatus();
    pdif::ResetReader();
    pdif::ResetLayers();
    pdif::ResetRun();
    ASSERT_EQ(DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1), 1);
  }
  void TearDown() override {
    pdif::PdifClose();
    testing::internal::GetCapturedStderr();
  }
  // Opens text in the reader as a PDIF file of the version.
  void open(const std::string &text, int version = 6) {
    testutil::writeFile(dir / "in.pdf", text);
    ASSERT_EQ(pdif::PdifOpen((dir / "in.pdf").c_str()), 1);
    pdif::TheReader().version = version;
  }
  std::string log() { return testutil::readFile(dir / "korvel.log"); }

  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  testutil::SinkGuard sink;
  bool capturing = false; // SetUp runs again for each case of a table
};

} // namespace pdiftest
