// Helpers of the interchange tests: a VKX text laid down as a file and
// opened in the lexer, the tokens it gives in a readable form, and the
// warnings it showed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "frame/status.h"
#include "translators/interchange/vkx_lexer.h"

namespace vkxtest {

inline constexpr int kFirstWarnLine = 22;

// A file of the test's own, removed when the test ends.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string &text, const char *suffix = ".vkx") {
    char name[] = "/tmp/vkx_testXXXXXX";
    int fd = ::mkstemp(name);
    path = std::string(name) + suffix;
    ::close(fd);
    ::unlink(name);
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~TempFile() { ::unlink(path.c_str()); }
};

inline void StartCatalogue() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }

// The lexer over text, from a fresh start of the status lines.
struct LexOver {
  TempFile file;
  explicit LexOver(const std::string &text) : file(text) {
    frame::ResetStatus();
    EXPECT_EQ(xchg::LexOpen(file.path.c_str()), 1);
  }
  ~LexOver() { xchg::LexClose(); }
};

// The current token as "KIND text value".
inline std::string Describe(const xchg::LexToken &t) {
  static const char *const kinds[] = {"KEY", "WORD", "INT", "REAL", "COORD", "CLOSE", "STARS"};
  std::string s = kinds[t.kind];
  s += ' ';
  s += t.string;
  if (t.kind != xchg::LEX_WORD && t.kind != xchg::LEX_CLOSE) s += ' ' + std::to_string(t.value);
  return s;
}

// The first line of every warning shown since the status lines were last
// reset (the second line of each, where it arose, starts with a blank).
inline std::vector<std::string> Warnings() {
  std::vector<std::string> out;
  for (int n = kFirstWarnLine; n <= frame::kStatusLast; ++n) {
    std::string t = frame::StatusText(n);
    if (!t.empty() && t[0] != ' ') out.push_back(t);
  }
  return out;
}

// The first warning line that message id gives.
inline std::string WarningOf(uint16_t id) {
  char line[512];
  kv::MsgFormat<43241>(line, sizeof line, LangStr(id));
  return line;
}

} // namespace vkxtest
