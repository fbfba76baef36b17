// A run folder for protelimp: the templates it is given, the run, and the
// dump of the board it saved.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace protel_test {

const std::string kBin = KORVEL_BIN_DIR;

// A template whose first twelve padstacks are vias, as the version 6 plane
// connections and via sizes want.
inline void writeViaTemplate(const std::string &path) {
  static bool catalogue = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
  ASSERT_TRUE(catalogue);
  CreateDatabase(path.c_str());
  Db h;
  DbGet(&h);
  h.viaCount = 12;
  DbPut(&h);
  DbInit();
  ASSERT_EQ(DbSave(path.c_str(), 1), 1);
  kv::DbClose();
}

struct Folder : testutil::TempDir {
  Folder() {
    std::filesystem::copy_file(kBin + "/inch.tpl", *this / "inch.tpl");
    writeViaTemplate(*this / "vias.tpl");
  }
  e2e::Result extract(const std::string &input, const char *templ) {
    return e2e::run(kBin + "/protelimp", {"-b", input, "out.vek", templ}, path, e2e::baseEnv());
  }
  std::string dump() {
    e2e::Result r = e2e::run(kBin + "/vekdump", {*this / "out.vek"}, path, e2e::baseEnv());
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.out;
  }
};

// The lines of a dump that begin with prefix and hold every one of parts.
inline int countLines(const std::string &text, const std::string &prefix,
                      std::initializer_list<const char *> parts = {}) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    bool all = true;
    for (const char *p : parts)
      all = all && line.find(p) != std::string::npos;
    n += all ? 1 : 0;
  }
  return n;
}

// The pads of the footprints that the components use (only those of the
// component named only, when given).
inline int padsOfComponents(const std::string &dump, const char *only = nullptr) {
  std::map<int, int> padsOf;
  const std::regex sym("^sym ([0-9]+): name=\"[^\"]*\" id=-?[0-9]+ pads=([0-9]+) "),
      comp("^comp [0-9]+: .{0,300}? footprint=([0-9]+) ");
  std::istringstream in(dump);
  std::vector<int> used;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, sym)) padsOf[std::stoi(m[1])] = std::stoi(m[2]);
    if (std::regex_search(line, m, comp) &&
        (!only || line.find("name=\"" + std::string(only) + "\"") != std::string::npos))
      used.push_back(std::stoi(m[1]));
  }
  int total = 0;
  for (int s : used)
    total += padsOf[s];
  return total;
}

// The corners of the connections that carry a via.
inline int viaCorners(const std::string &dump) {
  const std::regex info("info=([0-9]+)");
  std::istringstream in(dump);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("conn ", 0) != 0) continue;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), info);
         it != std::sregex_iterator(); ++it)
      n += (std::stoul((*it)[1]) & CORNER_VIA_MASK) ? 1 : 0;
  }
  return n;
}

// A sample file of the shared folder that lies beside the checkout (or one
// level further up, beside the folder of the work trees); empty when none.
inline std::string sampleFile(const char *name) {
  std::filesystem::path dir = KORVEL_SOURCE_DIR;
  for (int up = 0; up < 3; ++up, dir = dir.parent_path()) {
    const auto p = dir.parent_path() / "shared" / "samples" / name;
    if (std::filesystem::exists(p)) return p.string();
  }
  return "";
}

} // namespace protel_test
