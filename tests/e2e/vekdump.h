// What the end-to-end tests read a board or netlist file through: the dump
// the suite's own dumper prints of it, compared with reviewed golden texts
// or searched for the records a case is about.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/process.h"

namespace e2e {

// The dump of the file at path; a dumper that fails fails the test.
inline std::string vekdump(const std::string &path) {
  Result r = run(KORVEL_BIN_DIR "/vekdump", {path}, ".", baseEnv());
  EXPECT_EQ(r.exit, 0) << r.out << r.err;
  return r.out;
}

} // namespace e2e
