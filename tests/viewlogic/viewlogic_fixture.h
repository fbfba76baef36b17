// viewlogicimp's run inside the test process: sheets written into the
// fixture's folder (its current folder), the command line parsed, the run
// called, and whatever a fatal error left open put away again, so that one
// test program runs a table of designs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/mem.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/common/netlist_file.h"
#include "translators/viewlogic/vl_reader.h"
#include "translators/viewlogic/vl_run.h"

namespace vltest {

using Files = std::vector<std::pair<std::string, std::string>>;

class Run : public nltest::Run {
protected:
  // Writes the files, runs "-b DES.1 out.vkn" (or args): the run's result,
  // or -fatal code when it ended in a fatal error.
  int runDesign(const Files &files, const std::string &args = "-b DES.1 out.vkn") {
    for (const auto &[name, text] : files)
      testutil::writeFile(dir / name, text);
    ParseArgs(args.c_str());
    const int lent = kv::ScratchRecordsLent();
    int result = 0;
    try {
      result = viewlogic::RunViewlogicImport();
    } catch (const kv::FatalException &e) {
      result = -e.code;
      viewlogic::VlReset();
      if (kv::ScratchRecordsLent() > lent) MemFreeUnion(tr::NetlistRecord());
      kv::DbAbandonWrite();
    }
    while (kv::CurrentDb())
      kv::DbClose();
    ParseClose();
    return result;
  }
  // Every file of the folder removed, for the next design.
  void clearDir() {
    for (const auto &e : std::filesystem::directory_iterator(dir.path))
      std::filesystem::remove_all(e.path());
  }
  std::string report() { return testutil::readFile(dir / "DES.lis"); }
};

// A sheet: the version record and the drawing around the given records.
inline std::string sheet(const std::string &records) {
  return "V 5.2\nDW DES\n" + records + "EW\n";
}

} // namespace vltest
