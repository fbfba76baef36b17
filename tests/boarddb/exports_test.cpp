// libboarddb.so exports exactly the names of boarddb/exports.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// A line such as "  Foo # note" yields "Foo"; lines left blank once the comment is cut add
// nothing. A list that cannot be opened gives an empty set, so the test then reports every
// exported name as unlisted.
std::set<std::string> listedExports() {
  std::set<std::string> names;
  std::ifstream in(KORVEL_SOURCE_DIR "/boarddb/exports.txt");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    auto b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) continue;
    auto e = line.find_last_not_of(" \t\r");
    names.insert(line.substr(b, e - b + 1));
  }
  return names;
}

std::set<std::string> exportedByLibrary() {
  std::set<std::string> names;
  FILE *p = popen("nm -D --defined-only " KORVEL_BIN_DIR "/libboarddb.so", "r");
  if (!p) return names;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    // Without a space, find_last_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // taken as the name.
    auto sp = line.find_last_of(' ');
    std::string name = line.substr(sp + 1);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
      name.pop_back();
    // On 64-bit targets nm prints 16 hex digits and a space, which puts the type letter at index
    // 17.
    char type = line.size() > 17 ? line[17] : ' ';
    if (name.empty() || type == 'A' || name.find('@') != std::string::npos) continue;
    names.insert(name);
  }
  pclose(p);
  return names;
}

TEST(Exports, LibraryExportsExactlyTheList) {
  auto listed = listedExports();
  auto exported = exportedByLibrary();
  // Guards against a failed nm run: two empty sets would pass both loops.
  ASSERT_FALSE(exported.empty());
  for (const auto &n : listed)
    EXPECT_TRUE(exported.count(n)) << "not exported: " << n;
  for (const auto &n : exported)
    EXPECT_TRUE(listed.count(n)) << "exported but not listed: " << n;
}

} // namespace
