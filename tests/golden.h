// Golden texts: a test's output compared with a file under tests/data.
// With KORVEL_UPDATE_GOLDEN set, the file is written from the output
// instead (then read the diff before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/testutil.h"

namespace golden {

inline void expectText(const std::string &actual, const std::string &relPath) {
  const std::string path = std::string(KORVEL_TEST_DATA) + "/" + relPath;
  if (std::getenv("KORVEL_UPDATE_GOLDEN")) {
    testutil::writeFile(path, actual);
    return;
  }
  ASSERT_TRUE(testutil::fileExists(path)) << "no golden file " << path;
  EXPECT_EQ(actual, testutil::readFile(path)) << "differs from " << path;
}

} // namespace golden
