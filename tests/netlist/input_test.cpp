// The netlist input: the name hash, the bucket walk order, and the file read
// by the name as given, every line end one line feed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/testutil.h"
#include "translators/netlist/netlist_input.h"

namespace {

using netlist::NameHash;

TEST(NameHash, SixteenBitSignedArithmetic) {
  struct Case {
    const char *name;
    std::string text;
    int bucket;
  } cases[] = {
      {.name = "empty", .text = "", .bucket = 0},
      {.name = "one character: 65 * 311", .text = "A", .bucket = 626},
      {.name = "a step that passes 16 bits: 26435 * 8 + 49 wraps to 14921",
       .text = "U1",
       .bucket = 487},
      {.name = "a negative value: -11639", .text = "U1A", .bucket = 298},
      {.name = "a byte above 127 counts negative: -23 * 311", .text = "\xe9", .bucket = 967},
      {.name = "-32768 is taken as 32768", .text = "3MX", .bucket = 807},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NameHash(c.text), c.bucket) << c.name;
}

TEST(NameIndex, FindsTheNewestAndWalksBucketsInOrderNewestFirst) {
  netlist::NameIndex index;
  // U1A (298) and R10 (677) in two buckets; a second U1A shares the first's.
  int r10 = index.Add("R10");
  int u1a = index.Add("U1A");
  int again = index.Add("U1A");
  EXPECT_EQ(index.Find("U1A"), again);
  EXPECT_EQ(index.Find("R10"), r10);
  EXPECT_EQ(index.Find("U1"), -1);
  std::vector<int> walk;
  index.Walk([&](int e) { walk.push_back(e); });
  EXPECT_EQ(walk, (std::vector<int>{again, u1a, r10}));
}

// Names of every length that differ in one byte only, at every position:
// each is found as itself, also after the table has grown several times.
TEST(NameIndex, TellsApartNamesThatDifferInOneByteAnywhere) {
  netlist::NameIndex index;
  std::vector<std::string> names;
  for (size_t len = 0; len <= 40; ++len)
    for (size_t at = 0; at < std::max<size_t>(len, 1); ++at)
      for (char c : {'A', 'B', '\xe9'}) {
        std::string name(len, 'x');
        if (len > 0) name[at] = c;
        names.push_back(name);
      }
  std::vector<int> entry;
  for (const std::string &name : names) {
    const int found = index.Find(name);
    entry.push_back(found >= 0 ? found : index.Add(name));
  }
  ASSERT_GT(index.names.size(), 2000u);
  for (size_t i = 0; i < names.size(); ++i) {
    const int e = index.Find(names[i]);
    ASSERT_GE(e, 0) << names[i];
    EXPECT_EQ(e, entry[i]) << names[i];
    EXPECT_EQ(index.Name(e), names[i]);
  }
  EXPECT_EQ(index.Find(std::string(41, 'x')), -1);
}

// A table sized ahead and one grown as names come give the same answers,
// the newest entry of a name added twice included, and walk alike: tables
// small and large (laid out apart from the usual heap), sized for more names
// than come and for fewer, and texts past the room made for them.
TEST(NameIndex, RoomMadeAheadChangesNoAnswer) {
  struct Case {
    size_t reserve;
    int count, distinct;
  } cases[] = {{5000, 3000, 2500}, {100000, 70000, 60000}, {1000, 150000, 140000}};
  for (const Case &c : cases) {
    netlist::NameIndex grown, reserved;
    reserved.Reserve(c.reserve);
    std::vector<std::string> names;
    for (int i = 0; i < c.count; ++i)
      names.push_back((i % 4 == 0 ? "A_NAME_OF_MORE_THAN_16_" : "N") +
                      std::to_string(i % c.distinct));
    std::unordered_map<std::string, int> newest; // the last entry of each name
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(grown.Add(names[size_t(i)]), reserved.Add(names[size_t(i)])) << names[size_t(i)];
      newest[names[size_t(i)]] = i;
    }
    std::vector<int> walkGrown, walkReserved;
    grown.Walk([&](int e) { walkGrown.push_back(e); });
    reserved.Walk([&](int e) { walkReserved.push_back(e); });
    EXPECT_EQ(walkGrown, walkReserved);
    for (const std::string &name : names) {
      const int e = reserved.Find(name);
      ASSERT_EQ(e, grown.Find(name)) << name;
      ASSERT_GE(e, 0) << name;
      ASSERT_EQ(reserved.Name(e), name);
      // Entry i is the i-th name added: the newest of a name added twice.
      ASSERT_EQ(e, newest[name]) << name;
    }
    EXPECT_EQ(reserved.Find("N" + std::to_string(c.distinct)), -1);
  }
}

// An Add at the place its Find told gives what a plain Add gives: into the
// empty table, at every growth of it, for a name added again (its newest
// entry), for long names and short.
TEST(NameIndex, AnAddWhereItsFindLookedAnswersAsAPlainAdd) {
  netlist::NameIndex plain, spotted;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i)
    names.push_back((i % 3 == 0 ? "A_NAME_LONGER_THAN_SIXTEEN_" : "U") + std::to_string(i % 3700));
  names.push_back("");
  names.push_back("");
  for (const std::string &name : names) {
    const netlist::NameKey key = netlist::NameIndex::Key(name);
    size_t spot = 0;
    const int before = spotted.Find(key, spot);
    ASSERT_EQ(before, plain.Find(key)) << name;
    ASSERT_EQ(spotted.Add(key, spot), plain.Add(name)) << name;
  }
  for (const std::string &name : names) {
    size_t spot = 0;
    ASSERT_EQ(spotted.Find(netlist::NameIndex::Key(name), spot), plain.Find(name)) << name;
    ASSERT_EQ(spotted.Name(plain.Find(name)), name);
  }
  std::vector<int> walkPlain, walkSpotted;
  plain.Walk([&](int e) { walkPlain.push_back(e); });
  spotted.Walk([&](int e) { walkSpotted.push_back(e); });
  EXPECT_EQ(walkSpotted, walkPlain);
  EXPECT_EQ(spotted.Find("U3700"), -1);
}

// A key's head put together from 16 bytes read whole is the head of the
// name alone, whatever follows the name: for every length a head holds.
TEST(NameIndex, AHeadReadWholeIsTheNamesAlone) {
  for (const char after : {'\0', 'x', '\xff'})
    for (size_t n = 0; n <= 16; ++n) {
      std::string room(32, after);
      for (size_t i = 0; i < n; ++i)
        room[i] = char('a' + i * 7 % 26 + (i == 3 ? 0x80 : 0));
      uint64_t whole[2] = {1, 1}, apart[2] = {2, 2};
      netlist::nameword::headOfReadable(room.data(), n, whole);
      netlist::nameword::headOf(room.data(), n, apart);
      EXPECT_EQ(whole[0], apart[0]) << n << " bytes, then " << int(after);
      EXPECT_EQ(whole[1], apart[1]) << n << " bytes, then " << int(after);
    }
}

// Every character the input gives, with the line count after it.
std::string readAll() {
  std::string seen;
  for (;;) {
    netlist::ReadChar();
    if (netlist::In().source.eof) break;
    seen += char(netlist::In().ch);
    seen += std::to_string(netlist::In().source.lineFeeds);
  }
  return seen;
}

TEST(NetlistInput, TextWithEveryLineEndOneLineFeed) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string seen; // each character followed by the line count
  } cases[] = {
      {"a carriage return before a line feed is dropped", "a\r\nb", "a0\n1b1"},
      {"a lone carriage return ends a line", "a\rb", "a0\n1b1"},
      {"a file of bare carriage returns is lines", "a\rb\r\rc\r", "a0\n1b1\n2\n3c3\n4"},
      {"carriage return, line feed and bare carriage return mixed", "a\r\nb\nc\rd",
       "a0\n1b1\n2c2\n3d3"},
      {"two carriage returns before a line feed are two line ends", "a\r\r\nb", "a0\n1\n2b2"},
      {"Ctrl-Z ends the data",
       "a\x1a"
       "b",
       "a0"},
      {"bytes above 127 are characters", "\xe9\xff",
       "\xe9"
       "0\xff"
       "0"},
      {"a carriage return at the end ends the last line", "a\r", "a0\n1"},
  };
  testutil::TempDir dir;
  for (const auto &c : cases) {
    testutil::writeFile(dir / "in.net", c.bytes);
    ASSERT_EQ(netlist::NetlistOpen((dir / "in.net").c_str()), 1) << c.name;
    EXPECT_EQ(netlist::In().ch, ' ') << c.name;
    EXPECT_EQ(readAll(), c.seen) << c.name;
    EXPECT_FALSE(netlist::In().source.readError) << c.name;
    EXPECT_TRUE(netlist::CloseInput()) << c.name;
  }
  EXPECT_FALSE(netlist::CloseInput()) << "nothing open";
}

TEST(NetlistInput, OpensTheNameAsGiven) {
  testutil::TempDir dir;
  testutil::writeFile(dir / "Design.net", "x");
  // The name as given: its upper-cased form names another file here.
  EXPECT_EQ(netlist::NetlistOpen((dir / "Design.net").c_str()), 1);
  // A name that differs only in case still finds the one file there is.
  EXPECT_EQ(netlist::NetlistOpen((dir / "DESIGN.NET").c_str()), 1);
  EXPECT_EQ(netlist::NetlistOpen((dir / "other.net").c_str()), 0);
  netlist::CloseInput();
}

TEST(NetlistInput, AReadErrorIsToldApartFromTheEnd) {
  // A regular file whose first read fails: the process's own memory at
  // address 0, which is never mapped.
  ASSERT_EQ(netlist::NetlistOpen("/proc/self/mem"), 1);
  netlist::ReadChar();
  EXPECT_TRUE(netlist::In().source.eof);
  EXPECT_TRUE(netlist::In().source.readError);
  netlist::CloseInput();
}

TEST(NetlistInput, OnlyARegularFileIsOpened) {
  testutil::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.net").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.net");
  struct Case {
    const char *name;
    std::string path;
    platform::InputRefusal why;
  } cases[] = {
      {"a fifo without a writer: refused at once, not waited on", dir / "pipe.net",
       platform::InputRefusal::NotAFile},
      {"a device that never ends", "/dev/zero", platform::InputRefusal::NotAFile},
      {"a folder", dir / "folder.net", platform::InputRefusal::NotAFile},
      {"no such file", dir / "missing.net", platform::InputRefusal::NotFound},
  };
  for (const auto &c : cases) {
    platform::InputRefusal why = platform::InputRefusal::None;
    EXPECT_EQ(netlist::NetlistOpen(c.path.c_str(), &why), 0) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_FALSE(netlist::CloseInput()) << c.name << ": nothing is left open";
  }
}

} // namespace
