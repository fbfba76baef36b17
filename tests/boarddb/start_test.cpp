// The library's start and the expectation check that only debug mode makes
// fatal.
#include <gtest/gtest.h>

#include "boarddb/services/args.h"
#include "boarddb/services/start.h"
#include "tests/testutil.h"

namespace {

TEST(DllInit, RefusesAnotherInterfaceVersion) {
  for (uint16_t v : {0, 5003, 5005, 65535})
    EXPECT_EQ(DllInit(v, nullptr, nullptr, nullptr, "x"), 0) << v;
}

TEST(ComErrExpect, FatalOnlyInDebugMode) {
  testutil::SinkGuard sink;
  uint8_t old = DebugEnabled;
  DebugEnabled = 0;
  ComErrExpect(6070800); // returns
  DebugEnabled = 1;
  auto e = testutil::catchFatal([] { ComErrExpect(6070800); });
  EXPECT_EQ(e.code, 6070800);
  EXPECT_EQ(e.detail, "Failed EXPECT");
  DebugEnabled = old;
}

} // namespace
