// The quoting of texts in dumps: printable ASCII stands as it is, a quote
// and a backslash get a backslash, every other byte shows as \xHH. And the
// numbers of a record's fields, each as printf writes it in decimal.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// The quoting as the rule says it, a byte at a time.
std::string slowQuoted(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    char buf[8];
    if (c == '"' || c == '\\')
      out += {'\\', char(c)};
    else if (c >= 0x20 && c < 0x7F)
      out += char(c);
    else
      std::snprintf(buf, sizeof buf, "\\x%02x", c), out += buf;
  }
  return out + "\"";
}

// Runs of plain bytes of every length up to past the longest a name has,
// alone and beside an escaped byte at the start, inside and at the end.
TEST(DumpText, PlainRunsOfEveryLengthStandAsTheyAre) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string run;
    for (size_t i = 0; i < n; ++i)
      run += char('a' + i % 26);
    for (const std::string &text :
         {run, "\t" + run, run + "\"", run.substr(0, n / 2) + "\\" + run.substr(n / 2),
          run + "\x80" + run}) {
      std::string out;
      kv::AppendQuoted(out, text);
      EXPECT_EQ(out, slowQuoted(text)) << "run of " << n;
    }
  }
}

// Every byte at every place of a short text of plain bytes: texts of up to
// 16 bytes are looked at a word at a time, and one byte to escape anywhere
// in a word is seen.
TEST(DumpText, EveryByteAtEveryPlaceOfAShortTextIsSeen) {
  for (size_t n = 1; n <= 17; ++n)
    for (size_t at = 0; at < n; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string text(n, 'm');
        text[at] = char(b);
        std::string out;
        kv::AppendQuoted(out, text);
        ASSERT_EQ(out, slowQuoted(text)) << "byte " << b << " at " << at << " of " << n;
      }
}

// A character field shows up to its last byte that is not NUL: NULs
// within the text stay, and show as \x00.
TEST(DumpText, CharacterFieldsEndAtTheirLastText) {
  constexpr size_t size = sizeof(Text::string);
  struct Case {
    const char *what;
    std::string bytes; // from the start of the field, the rest NUL
    std::string shown;
  } cases[] = {
      {"empty", "", "\"\""},
      {"one character", "a", "\"a\""},
      {"eight", "abcdefgh", "\"abcdefgh\""},
      {"nine", "abcdefghi", "\"abcdefghi\""},
      {"a NUL inside", std::string("ab\0\0\0\0\0\0\0\0cd", 12),
       "\"ab\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00cd\""},
      {"the last byte only", std::string(size - 1, '\0') + "z",
       "\"" +
           [] {
             std::string s;
             for (size_t i = 0; i + 1 < size; ++i)
               s += "\\x00";
             return s;
           }() +
           "z\""},
      {"full", std::string(size, 'x'), "\"" + std::string(size, 'x') + "\""},
  };
  for (const Case &c : cases) {
    Text t = {};
    std::memcpy(t.string, c.bytes.data(), c.bytes.size());
    const std::string text = kv::RecordFieldsText(KIND_TEXT, &t, nullptr);
    const size_t at = text.find(" string=");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(text.substr(at + 8), c.shown) << c.what; // the last field
  }
}

// Every width and sign of field, at the values where the digits change in
// number, where the bits change in number (which guide the count of
// digits) and at the ends of its range.
TEST(DumpText, NumbersAreTheirDecimalText) {
  std::vector<int64_t> values = {0,           12345678,    -87654321,  2147483647,
                                 -2147483647, -2147483648, 4294967295, 4294967294};
  for (int64_t p = 1; p <= 1000000000; p *= 10)
    for (int64_t v : {p - 1, p, p + 1})
      values.insert(values.end(), {v, -v});
  for (int bits = 1; bits < 32; ++bits)
    for (int64_t v : {(int64_t(1) << bits) - 1, int64_t(1) << bits})
      values.insert(values.end(), {v, -v});
  auto field = [](const std::string &text, const std::string &key) {
    const size_t at = text.find(" " + key + "=");
    if (at == std::string::npos) return std::string("(none)");
    const size_t from = at + key.size() + 2;
    return text.substr(from, text.find(' ', from) - from);
  };
  for (int64_t v : values) {
    Comp c = {};
    char want[32];
    std::snprintf(want, sizeof want, "%" PRId64, v);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
      c.x = int32_t(v);
      EXPECT_EQ(field(kv::RecordFieldsText(KIND_COMP, &c, nullptr), "x"), want) << "int32";
    }
    if (v >= 0 && v <= std::numeric_limits<uint32_t>::max()) {
      c = {};
      c.partName = uint32_t(v);
      EXPECT_EQ(field(kv::RecordFieldsText(KIND_COMP, &c, nullptr), "partName"), want)
          << "uint32 handle without a name table";
    }
    if (v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()) {
      c = {};
      c.rotation = int16_t(v);
      EXPECT_EQ(field(kv::RecordFieldsText(KIND_COMP, &c, nullptr), "rotation"), want) << "int16";
    }
    if (v >= 0 && v <= std::numeric_limits<uint16_t>::max()) {
      c = {};
      c.flags = uint16_t(v);
      EXPECT_EQ(field(kv::RecordFieldsText(KIND_COMP, &c, nullptr), "flags"), want) << "uint16";
    }
  }
}

} // namespace
