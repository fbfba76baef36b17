// The table of live temporaries: holding, releasing and removing, at its
// limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/tempfiles.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;

// Holds a file of the folder for each name; the slots in order.
std::vector<int> holdAll(const TempDir &t, const std::vector<std::string> &names) {
  std::vector<int> slots;
  for (const auto &n : names) {
    testutil::writeFile(t / n, n);
    slots.push_back(platform::HoldTemporary((t / n).c_str()));
  }
  return slots;
}

TEST(Temporaries, FullTableRefusesAndAReleasedSlotIsReused) {
  TempDir t;
  platform::RemoveTemporaries(); // whatever an earlier test left held
  std::vector<std::string> names;
  for (int i = 0; i < platform::kTemporaryMax; ++i)
    names.push_back("t" + std::to_string(i));
  const std::vector<int> slots = holdAll(t, names);
  for (int i = 0; i < platform::kTemporaryMax; ++i)
    EXPECT_EQ(slots[size_t(i)], i);
  EXPECT_EQ(holdAll(t, {"over"})[0], -1); // the table is full

  platform::ReleaseTemporary(5);
  EXPECT_EQ(holdAll(t, {"again"})[0], 5);

  platform::ReleaseTemporary(7); // released: kept on disk by its owner
  platform::RemoveTemporaries();
  for (int i = 0; i < platform::kTemporaryMax; ++i)
    EXPECT_EQ(testutil::fileExists(t / names[size_t(i)]), i == 5 || i == 7) << names[size_t(i)];
  EXPECT_FALSE(testutil::fileExists(t / "again"));
  EXPECT_TRUE(testutil::fileExists(t / "over"));

  // Emptied: every slot is free again, from the first.
  EXPECT_EQ(holdAll(t, {"fresh"})[0], 0);
  platform::RemoveTemporaries();
  EXPECT_FALSE(testutil::fileExists(t / "fresh"));
}

TEST(Temporaries, PathsOutsideTheLimitsAreRefused) {
  platform::RemoveTemporaries();
  struct Case {
    const char *what;
    std::string path;
    bool held;
  } cases[] = {
      {"empty", "", false},
      {"longest", "/" + std::string(platform::kPathMax - 1, 'a'), true},
      {"one byte too long", "/" + std::string(platform::kPathMax, 'a'), false},
  };
  for (const auto &c : cases) {
    const int slot = platform::HoldTemporary(c.path.c_str());
    EXPECT_EQ(slot >= 0, c.held) << c.what;
    if (slot >= 0) platform::ReleaseTemporary(slot);
  }
  EXPECT_EQ(platform::HoldTemporary(nullptr), -1);
}

} // namespace
