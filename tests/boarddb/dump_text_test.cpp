// The quoting of texts in dumps: printable ASCII stands as it is, a quote
// and a backslash get a backslash, every other byte shows as \xHH.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/core/record_codec.h"

namespace {

TEST(DumpText, TextsAreQuotedByteForByte) {
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"", "\"\""},
      {"R1", "\"R1\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\lib", "\"C:\\\\lib\""},
      {"\"", "\"\\\"\""},
      {"tab\there", "\"tab\\x09here\""},
      {"\xc3\x96l", "\"\\xc3\\x96l\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"end\x7f", "\"end\\x7f\""},
      {"~ and space", "\"~ and space\""},
  };
  for (const Case &c : cases) {
    std::string out = "x=";
    kv::AppendQuoted(out, c.text);
    EXPECT_EQ(out, "x=" + c.quoted) << c.quoted;
  }
}

} // namespace
