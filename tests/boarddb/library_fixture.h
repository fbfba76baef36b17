// A program run in cwd/ with no other place to find files in, where the
// settings file, the part files and the libraries lie; every library index
// and setting is forgotten before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "board_fixture.h"
#include "boarddb/core/db.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/libthru.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "platform/files.h"

namespace testutil {

class LibraryRun : public ::testing::Test {
protected:
  TempDir t;
  std::optional<ChdirGuard> cwd;
  EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
  EnvGuard root{"EDA_ROOT", std::nullopt};
  EnvGuard path{"PATH", std::nullopt};
  SinkGuard sink;

  void SetUp() override {
    std::filesystem::create_directories(t / "cwd");
    cwd.emplace(t / "cwd");
    platform::SetProgramDir(t / "prog");
    forget();
    closeAllBoards();
    ASSERT_EQ(::LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  }
  void TearDown() override {
    closeAllBoards();
    forget();
    platform::SetProgramDir("");
  }
  void forget() {
    kv::ComIniReset();
    kv::LibIndexForget();
    kv::LibThruIndexForget();
    kv::PrtForget();
  }
  std::string at(const std::string &name) { return t / ("cwd/" + name); }
  // How many board files the run's log says were loaded.
  size_t loadsLogged() {
    const std::string log = readFile(at("korvel.log"));
    size_t n = 0;
    for (size_t p = log.find("Board file loaded:"); p != std::string::npos;
         p = log.find("Board file loaded:", p + 1))
      ++n;
    return n;
  }

  // A new current board in these units.
  int16_t board(const char *name, int32_t userDiv, double inchFactor) {
    ::CreateDatabase(name);
    Db h;
    ::DbGet(&h);
    h.UserDiv = h.DisplayGrid = userDiv;
    h.InchFactor = inchFactor;
    ::DbPut(&h);
    ::DbInit();
    return kv::DbCurrent();
  }
};

} // namespace testutil
