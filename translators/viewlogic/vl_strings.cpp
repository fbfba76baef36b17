// The ViewLogic extractor's own string operations.
#include "translators/viewlogic/vl_strings.h"

#include <cstring>
#include <string>

#include "boarddb/services/error.h"

namespace viewlogic {
namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The digit run of s that starts at i: its value compared as text without
// its leading zeros (so no run is too long to compare); end is set past it.
struct Run {
  const unsigned char *digits; // the first digit that is not a leading zero
  size_t length;               // of the value's digits
  size_t zeros;                // leading zeros
  size_t end;
};

Run digitRun(const unsigned char *s, size_t i) {
  size_t start = i;
  while (s[i] == '0' && isDigit(s[i + 1]))
    ++i;
  size_t first = i;
  while (isDigit(s[i]))
    ++i;
  return Run{s + first, i - first, first - start, i};
}

} // namespace

int NaturalCompare(const char *a, const char *b) {
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  size_t i = 0;
  while (x[i] == y[i] && x[i] != '\0')
    ++i;
  if (x[i] == y[i]) return 0;
  // A difference inside a number is a difference of the whole number: go
  // back to where its run of digits began.
  size_t start = i;
  while (start > 0 && isDigit(x[start - 1]))
    --start;
  if (!isDigit(x[i]) || !isDigit(y[i])) {
    if (start == i || (!isDigit(x[i]) && !isDigit(y[i]))) return int(x[i]) - int(y[i]);
    // One run goes on where the other ended: the longer number is larger.
    return isDigit(x[i]) ? 1 : -1;
  }
  Run rx = digitRun(x, start), ry = digitRun(y, start);
  if (rx.length != ry.length) return rx.length < ry.length ? -1 : 1;
  int c = std::memcmp(rx.digits, ry.digits, rx.length);
  if (c != 0) return c < 0 ? -1 : 1;
  if (rx.zeros != ry.zeros) return rx.zeros < ry.zeros ? -1 : 1;
  return NaturalCompare(a + rx.end, b + ry.end);
}

int WildMatch(const char *text, const char *pattern) {
  const auto *t = reinterpret_cast<const unsigned char *>(text);
  const auto *p = reinterpret_cast<const unsigned char *>(pattern);
  for (; *t; ++t, ++p) {
    if (*p == '\0') return 0;
    if (*p == '*' && p[1] == '\0') return 1;
    if (*p != '?' && upper(*p) != upper(*t)) return 0;
  }
  while (*p == '?' || *p == '*')
    ++p;
  return *p == '\0' ? 1 : 0;
}

size_t TrimCopy(char *dst, size_t dstSize, const char *src) {
  if (dstSize == 0) return 0;
  while (*src == ' ' || *src == '\t')
    ++src;
  size_t n = std::strlen(src);
  if (n >= dstSize) n = dstSize - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}

int NameIncrementLetter(char *name, int limit) {
  if (limit > 100) ComErrInt(5221078, 551);
  if (limit < 1) limit = 1;
  std::string s = name;
  if (s.size() > size_t(limit)) s.resize(size_t(limit));
  size_t changed = 0;
  if (s.empty()) {
    s = "A";
  } else if (isDigit(s.back())) {
    size_t i = s.size();
    while (i > 0 && s[i - 1] == '9')
      s[--i] = '0';
    if (i > 0 && isDigit(s[i - 1])) {
      ++s[i - 1];
      changed = i - 1;
    } else {
      s = s.substr(0, i) + '1' + s.substr(i);
      changed = i;
    }
  } else if (s.back() == 'Z' || static_cast<unsigned char>(s.back()) == 255) {
    changed = s.size() - 1;
    s.back() = 'A';
    s += 'A';
  } else {
    changed = s.size() - 1;
    ++s.back();
  }
  if (s.size() > size_t(limit)) s.resize(size_t(limit));
  if (changed >= s.size()) changed = s.size() - 1;
  std::memcpy(name, s.c_str(), s.size() + 1);
  return int(changed);
}

} // namespace viewlogic
