// Message texts with names put in: the same bytes and result as snprintf
// gives for the same text, bound and arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"

namespace {

struct Result {
  int returned;
  std::string bytes; // the whole buffer, past the NUL too
};

// The buffer is one byte longer than the bound and filled with '#', so a write past the bound, or
// into bytes that snprintf leaves alone, shows up when the two results are compared. With a size
// of 0 the single byte must stay '#'.
template <size_t N> Result put(const char *format, const char *const (&args)[N], size_t size) {
  std::vector<char> buf(size + 1, '#');
  const int r = kv::msgput::PutStrings(buf.data(), size, format, args);
  return {r, std::string(buf.begin(), buf.end())};
}

template <size_t N> Result printed(const char *format, const char *const (&args)[N], size_t size) {
  std::vector<char> buf(size + 1, '#');
  int r = 0;
  // The branch is chosen at compile time because args[1] does not exist in an array of one name.
  if constexpr (N == 1)
    r = std::snprintf(buf.data(), size, format, args[0]);
  else
    r = std::snprintf(buf.data(), size, format, args[0], args[1]);
  return {r, std::string(buf.begin(), buf.end())};
}

TEST(MsgPut, NamesPutInAsSnprintfPutsThem) {
  struct Case {
    const char *format;
    const char *first, *second; // second: null for a text of one name
  } cases[] = {
      {"Component %s", "R1", nullptr},
      {"%s", "", nullptr},
      {"Net %s", "a-rather-long-net-name-that-passes-the-small-bounds", nullptr},
      {"100%% of %s", "pins", nullptr},
      {"%%s is %s", "kept", nullptr},
      {"no conversion at all", "unused", nullptr}, // the name is not used
      {"Gate %s renamed to %s", "U1A", "U1"},
      {"%s%s", "ab", "cd"},
      {"%s and %% then %s.", "one", "two"},
      {"just %s", "one", "unused"},
      {"%%%s%%", "in percents", nullptr}, // runs of no length between conversions
      {"ends with %%", "unused", nullptr},
      {"%%", "unused", nullptr},
  };
  // The returned value is the full length whatever the bound. "Component R1" has 12 characters: a
  // bound of 5 stores "Comp" and a NUL but still returns 12, and a bound of 12 loses the last
  // character to the NUL. A bound of 0 writes nothing.
  const size_t sizes[] = {0, 1, 2, 5, 12, 256};
  for (const auto &c : cases)
    for (size_t size : sizes) {
      Result a, b;
      if (c.second == nullptr) {
        const char *const args[] = {c.first};
        a = put(c.format, args, size);
        b = printed(c.format, args, size);
      } else {
        const char *const args[] = {c.first, c.second};
        a = put(c.format, args, size);
        b = printed(c.format, args, size);
      }
      EXPECT_EQ(a.returned, b.returned) << c.format << " " << size;
      EXPECT_EQ(a.bytes, b.bytes) << c.format << " " << size;
    }
}

// A refusal has to be decided before the first byte is written, so that the caller can hand the
// same buffer and arguments to snprintf. Each case must therefore return -1 and leave the old text
// in place.
TEST(MsgPut, OtherConversionsAreLeftToSnprintfUntouched) {
  struct Case {
    const char *format;
    const char *arg;
  } cases[] = {
      {"%d pins", "x"},    {"%-8s|", "x"},     {"%.2s", "x"},
      {"trailing %", "x"}, {"%s and %s", "x"}, // a conversion without its argument
      {"%s", nullptr},                         // snprintf's own text for a null
  };
  for (const auto &c : cases) {
    const char *const args[] = {c.arg};
    char buf[16] = "untouched";
    EXPECT_EQ(kv::msgput::PutStrings(buf, sizeof buf, c.format, args), -1) << c.format;
    EXPECT_STREQ(buf, "untouched") << c.format;
  }
}

TEST(MsgPut, ATextAsItIsIsCutAsSnprintfCutsIt) {
  const char *texts[] = {"", "Netlist extraction finished.", "100% sure, %s kept"};
  for (const char *text : texts)
    for (size_t size : {size_t(0), size_t(1), size_t(4), size_t(64)}) {
      // Both strings are one byte longer than the largest bound, and comparing them whole also
      // covers what lies behind the NUL.
      std::string a(65, '#'), b(65, '#');
      EXPECT_EQ(kv::msgput::PutText(a.data(), size, text),
                std::snprintf(b.data(), size, "%s", text))
          << text << " " << size;
      EXPECT_EQ(a, b) << text << " " << size;
    }
}

// Every text of the catalogue that takes names only, as the control file
// hands it out (cut to the longest text), with names that hold what a
// format would take for its own.
std::string unescaped(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. Elsewhere it is dropped: n
    // and t after it become newline and tab, and any other character stands for itself, so two
    // backslashes give one.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out.substr(0, kv::kTextMax);
}

TEST(MsgPut, EveryCatalogueTextOfNamesAsSnprintfPutsIt) {
  const std::string longName(300, 'n');
  // The third name must come out literally, since a name is data and is not scanned for
  // conversions. The long one runs past the smaller bounds.
  const char *names[] = {"", "U1", "%s%d%%", longName.c_str()};
  int texts = 0;
  for (const auto &entry :
       std::filesystem::directory_iterator(KORVEL_SOURCE_DIR "/data/messages")) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
      // This also catches a line without tabs: tab1 is then npos, tab1 + 1 wraps to 0, and the
      // second search fails as well.
      ASSERT_NE(tab2, std::string::npos) << line;
      const std::string sig = line.substr(tab1 + 1, tab2 - tab1 - 1);
      if (sig != "s" && sig != "ss") continue;
      const std::string format = unescaped(line.substr(tab2 + 1));
      ++texts;
      for (const char *first : names)
        for (const char *second : names)
          for (size_t size : {size_t(0), size_t(1), format.size() / 2, format.size(),
                              format.size() + 1, size_t(600)}) {
            // Two names are passed even to a text that takes one; the spare argument is ignored,
            // by snprintf too.
            const char *const args[] = {first, second};
            const Result a = put(format.c_str(), args, size);
            if (a.returned < 0) continue; // left to snprintf
            const Result b = printed(format.c_str(), args, size);
            EXPECT_EQ(a.returned, b.returned) << format << " " << size;
            EXPECT_EQ(a.bytes, b.bytes) << format << " " << size;
          }
    }
  }
  // Without this count the test would pass with nothing compared, for instance if no line carried
  // the signature s or ss.
  EXPECT_GT(texts, 100);
}

} // namespace
