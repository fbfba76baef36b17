// Bounded copies and appends, numbers in text and the temporary ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boarddb/services/str.h"

namespace {

// The size passed in is the only limit and includes the NUL: in 256 bytes, 250 characters leave
// room for 256 - 1 - 250 = 5 more, while a 4096-byte buffer is not held to 255.
TEST(BoundedStrings, CopyAndAppend) {
  const std::string s300(300, 'c');
  struct Case {
    const char *name;
    std::string start; // what dst holds before (for appends)
    bool append;
    std::string src;
    size_t dstSize;
    std::string result;
  } cases[] = {
      {"a text buffer cuts the copy at 255", "", false, s300, 256, std::string(255, 'c')},
      {"a path buffer takes the copy whole", "", false, s300, 4096, s300},
      {"copy fits a small buffer", "", false, "abcdef", 4, "abc"},
      {"copy of empty", "", false, "", 16, ""},
      {"append onto 250 in a text buffer adds 5", std::string(250, 'a'), true, "bcdefgh", 256,
       std::string(250, 'a') + "bcdef"},
      {"append onto 255 in a text buffer adds nothing", std::string(255, 'a'), true, "b", 256,
       std::string(255, 'a')},
      {"append onto 255 in a path buffer goes on", std::string(255, 'a'), true, s300, 4096,
       std::string(255, 'a') + s300},
      {"append stays in a small buffer", "ab", true, "cdef", 5, "abcd"},
  };
  for (const auto &c : cases) {
    // The buffer is 8 bytes longer than the size the function is told, so a write past the end
    // lands in the guard bytes and is seen below.
    std::string buf(c.dstSize + 8, '#'); // guard bytes past the size
    std::memcpy(buf.data(), c.start.c_str(), c.start.size() + 1);
    char *end = c.append ? lstrCat(buf.data(), c.dstSize, c.src.c_str())
                         : lstrCpy(buf.data(), c.dstSize, c.src.c_str());
    EXPECT_EQ(std::string(buf.c_str()), c.result) << c.name;
    // The returned pointer stands on the terminating NUL, where a further append would begin.
    EXPECT_EQ(end, buf.data() + c.result.size()) << c.name;
    EXPECT_EQ(buf.substr(c.dstSize), std::string(8, '#')) << c.name;
  }
}

TEST(BoundedStrings, APathIsCopiedWholeOrNotAtAll) {
  // 8 + 4000 + 4 = 4012 characters: far beyond a 256-byte text buffer but within 4096.
  const std::string path = "/boards/" + std::string(4000, 'p') + ".vek";
  struct Case {
    const char *name;
    std::string src;
    size_t dstSize;
    bool whole;
  } cases[] = {
      {"a long path fits its buffer", path, 4096, true},
      {"exactly the buffer less its NUL", std::string(15, 'x'), 16, true},
      {"one byte too long is refused, not cut", std::string(16, 'x'), 16, false},
      {"a NUL inside would cut it: refused", std::string("a\0b", 3), 16, false},
  };
  for (const auto &c : cases) {
    std::string buf(c.dstSize + 8, '#');
    EXPECT_EQ(kv::CopyWhole(buf.data(), c.dstSize, c.src), c.whole) << c.name;
    // A refusal leaves an empty string, not the first part of the path, which could name another
    // file.
    EXPECT_EQ(std::string(buf.c_str()), c.whole ? c.src : "") << c.name;
    EXPECT_EQ(buf.substr(c.dstSize), std::string(8, '#')) << c.name;
  }
}

TEST(BoundedStrings, ToUpperTakesTheDestinationSize) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  // Size 6 leaves five characters and the NUL, so the byte at index 6 must keep its filler.
  LstrToUpper(buf, 6, "ab\xe9z-long text");
  EXPECT_STREQ(buf, "AB\xe9Z-"); // bytes of 128 and above unchanged
  EXPECT_EQ(buf[6], '#');
  char whole[300];
  LstrToUpper(whole, sizeof whole, std::string(280, 'q').c_str());
  EXPECT_EQ(std::string(whole), std::string(280, 'Q')); // not cut at 255
}

// Negative numbers are written as a sign and the magnitude in any radix: -8 in octal is -10.
// INT32_MIN is the edge, since its magnitude 2147483648 does not fit in an int32_t.
TEST(BoundedStrings, NumbersInText) {
  struct Case {
    int32_t value;
    int radix;
    const char *text;
  } cases[] = {
      {-120, 10, "-120"},
      {0, 10, "0"},
      {5, 2, "101"},
      {-8, 8, "-10"},
      {INT32_MIN, 10, "-2147483648"},
      {INT32_MAX, 10, "2147483647"},
      {7, 16, "7"},
  };
  for (const auto &c : cases) {
    char buf[64] = "x=";
    kv::lstrCatRadix(buf, sizeof buf, c.value, c.radix);
    EXPECT_EQ(std::string(buf), std::string("x=") + c.text) << c.value;
  }
  char full[256];
  // 254 characters leave room for one more before the NUL, so only the minus sign of -120 gets in
  // and the length ends at 255.
  std::memset(full, 'a', 254);
  full[254] = '\0';
  kv::lstrCatInt(full, sizeof full, -120);
  EXPECT_EQ(std::strlen(full), 255u); // the number goes through the bounded append
}

// The ring has five buffers, so a temporary string is overwritten once the fifth later call's
// buffer is filled. The test compares only with its own first pointer and so works wherever the
// ring stands at the start.
TEST(TempRing, SixthIsTheFirstAgain) {
  char *first = kv::StrTemp();
  char *seen[4];
  for (auto &s : seen)
    s = kv::StrTemp();
  for (char *s : seen)
    EXPECT_NE(s, first);
  EXPECT_EQ(kv::StrTemp(), first);
}

} // namespace
