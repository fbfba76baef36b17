// Name handles: number coding, packing, stored strings and their texts.
#include <cstring>
#include <string>

#include "board_fixture.h"
#include "boarddb/core/hash.h"
#include "boarddb/core/name.h"

namespace {

using Names = Board;

TEST_F(Names, VisibleHandleValues) {
  struct Case {
    const char *text;
    uint32_t handle;
  } cases[] = {
      {"", 0},
      {"0", 30001},
      {"1", 30002},
      {"30000", 60001},
      {"U1", 0x55310000},
      {"-12", 0x2D313200},
      {"007", 0x30303700},
      {"-", 0x2D000000},
      {"R100", 0x52313030},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NameCreate(c.text), c.handle) << c.text;
    EXPECT_EQ(NameFind(c.text), c.handle) << c.text;
    EXPECT_STREQ(NameStr(c.handle), c.text) << c.text;
  }
}

TEST_F(Names, LongerStringsAndLargeNumbersAreStored) {
  for (const char *s : {"30001", "123456", "0000007", "GROUND", "Ground"}) {
    EXPECT_EQ(NameFind(s), 0u) << s;
    uint32_t h = NameCreate(s);
    EXPECT_GE(h, 65536u) << s;
    EXPECT_LT(h, 16777216u) << s;
    EXPECT_EQ(NameCreate(s), h) << "stored once: " << s;
    EXPECT_EQ(NameFind(s), h) << s;
    EXPECT_STREQ(NameStr(h), s);
  }
  EXPECT_NE(NameFind("GROUND"), NameFind("Ground"));
}

TEST_F(Names, NumberHandlesAboveTheCodedRangeReadAsTheirOffset) {
  EXPECT_STREQ(NameStr(1), "-30000");
  EXPECT_STREQ(NameStr(65535), "35534");
}

TEST_F(Names, PackedBytesOf128AndAboveComeBackExactly) {
  const char s[] = "A\x80\xFE\xFF";
  uint32_t h = NameCreate(s);
  EXPECT_EQ(h, 0x4180FEFFu);
  EXPECT_STREQ(NameStr(h), s);
}

TEST_F(Names, LengthLimits) {
  std::string s255(255, 'x'), s256(256, 'x');
  uint32_t h = NameCreate(s255.c_str());
  EXPECT_EQ(NameStr(h), s255);
  EXPECT_EQ(fatalCode([&] { NameCreate(s256.c_str()); }), 5221045);
  char buf[256];
  NameLoad(h, 10, buf);
  EXPECT_STREQ(buf, "xxxxxxxxxx");
}

// Far more long names than a 255-page table could hold: every handle stays
// in the stored range, distinct, and reads back its own text.
TEST_F(Names, StoredStringsHaveNoCeilingAndNeverLookPacked) {
  const int n = 300000;
  std::vector<uint32_t> handles(n);
  char s[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(s, sizeof s, "NET_%09d_SIGNAL", i); // 20 bytes + NUL each: 6.3 MB
    handles[size_t(i)] = NameCreate(s);
    ASSERT_LT(handles[size_t(i)], 16777216u);
    ASSERT_GE(handles[size_t(i)], 65536u);
  }
  for (int i = 0; i < n; i += 997) {
    std::snprintf(s, sizeof s, "NET_%09d_SIGNAL", i);
    EXPECT_STREQ(NameStr(handles[size_t(i)]), s);
    EXPECT_EQ(NameFind(s), handles[size_t(i)]);
  }
}

TEST_F(Names, FindOnAnEmptyTableAndUnknownHandles) {
  EXPECT_EQ(NameFind("LONGNAME"), 0u);
  EXPECT_EQ(fatalCode([] { NameStr(65536 + 5); }), 5221052);
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { NameCreate("x"); }), 5221303);
  EXPECT_EQ(fatalCode([] { NameFind("x"); }), 5221304);
}

TEST_F(Names, HandlesBelongToTheirDatabase) {
  uint32_t h = NameCreate("FIRSTBOARD");
  CreateDatabase("second");
  EXPECT_EQ(NameFind("FIRSTBOARD"), 0u);
  EXPECT_NE(NameCreate("SECONDBOARD"), 0u);
  EXPECT_EQ(NameCreate("FIRSTBOARD"), h + 1) << "numbering is per database";
}

TEST_F(Names, Increment) {
  struct Case {
    const char *in;
    int16_t limit;
    const char *out;
  } cases[] = {
      {"R", 10, "R2"},      {"U19A", 10, "U20A"}, {"R99", 10, "R100"},    {"99", 10, "100"},
      {"R9", 2, "R1"},      {"AB", 2, "A2"},      {"TOOLONG", 4, "TOOL"}, {"C7", 10, "C8"},
      {"A1B2", 10, "A1B3"}, {"X0", 10, "X1"},
  };
  for (const auto &c : cases) {
    char buf[256];
    std::strcpy(buf, c.in);
    kv::NameIncrement(buf, c.limit);
    EXPECT_STREQ(buf, c.out) << c.in << " limit " << c.limit;
  }
  char buf[256] = "R";
  EXPECT_EQ(fatalCode([&] { kv::NameIncrement(buf, 256); }), 5221058);
}

// A text hashed where the bytes behind it may be read gets the hash of the
// same text alone, whatever those bytes are: at every length around the
// word size, at every place in a word, bytes of 128 and above included.
TEST(NameHash, ReadingPastTheTextGivesTheSameHash) {
  for (size_t len = 0; len <= 40; ++len) {
    for (size_t at = 0; at < 8; ++at) {
      std::string buf(at + len + 8, '\0');
      for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = char(i < at || i >= at + len ? 0xA5 : "N\x80\xffz9_"[i % 6]);
      const std::string_view text(buf.data() + at, len);
      ASSERT_EQ(kv::HashTextOverRead(text), kv::HashText(text)) << len << " at " << at;
    }
  }
}

} // namespace
