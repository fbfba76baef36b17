// Opening a source through a program's line reader, closing it twice, and
// the layer pairs of the side roles.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/testutil.h"
#include "translators/common/layer_roles.h"
#include "translators/common/source_file.h"

namespace {

// OpenSourceFile calls the reader it is given once after a successful open, so the caller starts
// with a current line. The counter shows that a failed open does not call it at all.
TEST(SourceFile, TheFirstLineIsCurrentAndClosingTwiceDoesNothing) {
  testutil::TempDir dir;
  testutil::writeFile(dir / "in.txt", "first\nsecond\n");
  tr::TextSource src;
  std::string line;
  int reads = 0;
  auto readLine = [&] {
    ++reads;
    return tr::ReadLine(src, line);
  };
  EXPECT_FALSE(tr::OpenSourceFile(src, (dir / "missing.txt").c_str(), readLine));
  EXPECT_EQ(reads, 0) << "nothing is read from a file that did not open";
  EXPECT_EQ(src.file, nullptr);
  // Closing must also be harmless on a source that never opened.
  tr::CloseInput(src);

  ASSERT_TRUE(tr::OpenSourceFile(src, (dir / "in.txt").c_str(), readLine));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(readLine());
  EXPECT_EQ(line, "second");
  EXPECT_FALSE(readLine());
  tr::CloseInput(src);
  EXPECT_EQ(src.file, nullptr);
  tr::CloseInput(src);
}

TEST(LayerRoles, EachTopRoleFindsItsPartner) {
  // The transparent std::less<> lets find take a string_view without building a std::string.
  const std::map<std::string, int, std::less<>> layers = {
      {"TOP", 1}, {"BOT", 2}, {"SMT", 17}, {"SMB", 18}, {"SST", 21}};
  // 0 stands for a role the board has no layer for, and MirrorLayerPair passes it on: SST gives 21
  // and 0.
  auto layerOf = [&](std::string_view role) {
    auto it = layers.find(role);
    return it == layers.end() ? 0 : it->second;
  };
  struct Case {
    const char *role;
    int top, bottom;
  } cases[] = {
      {"TOP", 1, 2},  {"SMT", 17, 18}, {"SST", 21, 0}, // no SSB layer on this board
      {"SPT", 0, 0},  {"BOT", 0, 0},                   // a bottom role pairs nothing
      {"COMP", 0, 0},
  };
  for (const auto &c : cases) {
    // Starting from -1 shows that both results are written even when there is no pair.
    int top = -1, bottom = -1;
    tr::MirrorLayerPair(c.role, layerOf, top, bottom);
    EXPECT_EQ(top, c.top) << c.role;
    EXPECT_EQ(bottom, c.bottom) << c.role;
  }
  // A role that is already a bottom one has no partner, so the answer is empty.
  EXPECT_EQ(tr::BottomRole("AST"), "ASB");
  EXPECT_EQ(tr::BottomRole("ASB"), "");
}

} // namespace
