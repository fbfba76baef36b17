// The interchange output primitives over one temporary-and-rename output.
#include "boarddb/interchange/emit.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace kv {
namespace {

// What the last thing written was, which decides the blank before the next
// token.
enum class Last { LineStart, Open, Token, Close };

struct Output {
  platform::OutputFile file;
  bool open = false;
  bool failed = false;
  Last last = Last::LineStart;
};

Output g_out;

// The reader's longest number.
constexpr size_t kNumberMax = 200;

void put(const char *text, size_t len) {
  if (!g_out.open) return;
  if (std::fwrite(text, 1, len, g_out.file.Stream()) != len) g_out.failed = true;
}

// A word or a number may not touch the word or number before it.
void token(const char *text, size_t len) {
  if (g_out.last == Last::Token || g_out.last == Last::Close) put(" ", 1);
  put(text, len);
  g_out.last = Last::Token;
}

// Appends ".0" where the digits have no point.
size_t withPoint(char *out, size_t len, size_t size) {
  if (std::memchr(out, '.', len) || len + 2 >= size) return len;
  out[len++] = '.';
  out[len++] = '0';
  return len;
}

} // namespace

void RealText(double v, char *out, size_t size) {
  char buf[400];
  if (std::isnan(v)) v = 0.0;
  const size_t sign = std::signbit(v) && v != 0.0 ? 1 : 0;
  if (v == 0.0) v = 0.0;                 // negative zero reads back as zero anyway
  const size_t room = kNumberMax - sign; // digits and the point
  size_t len = 0;
  if (std::isfinite(v)) {
    auto r = std::to_chars(buf, buf + sizeof buf - 3, v, std::chars_format::fixed);
    if (r.ec == std::errc()) len = withPoint(buf, size_t(r.ptr - buf), sizeof buf);
  }
  if (len == 0 || len > kNumberMax) {
    if (!std::isfinite(v) || std::fabs(v) >= 1.0) {
      // The largest power of ten whose digits, point and one decimal fit.
      len = 0;
      if (sign) buf[len++] = '-';
      buf[len++] = '1';
      while (len < sign + room - 2)
        buf[len++] = '0';
      buf[len++] = '.';
      buf[len++] = '0';
    } else {
      const int decimals = int(room) - 2; // "0." and the decimals
      auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, decimals);
      len = size_t(r.ptr - buf);
      buf[len] = 0;
      // Rounded to zero: the smallest nonzero value of that many decimals.
      if (std::strspn(buf + sign, "0.") == len - sign) buf[len - 1] = '1';
    }
  }
  if (len >= size) len = size - 1;
  std::memcpy(out, buf, len);
  out[len] = 0;
}

} // namespace kv

using kv::g_out;
using kv::Last;

extern "C" {

int EmitOpenFile(const char *path, int mode) {
  (void)mode; // every mode writes the same text file
  if (g_out.open || !path) return 0;
  if (!g_out.file.Open(path)) return 0;
  g_out.open = true;
  g_out.failed = false;
  g_out.last = Last::LineStart;
  return 1;
}

void EmitOpen(const char *word) {
  if (g_out.last == Last::Token || g_out.last == Last::Close) kv::put(" ", 1);
  kv::put("(", 1);
  g_out.last = Last::Open;
  if (word && *word) {
    size_t len = std::strlen(word);
    kv::put(word, len);
    g_out.last = word[len - 1] == ' ' ? Last::Open : Last::Token;
  }
}

void EmitClose(int lineEnd) {
  kv::put(")", 1);
  g_out.last = Last::Close;
  if (lineEnd == 1) EmitEOL();
}

void EmitStr(const char *word) {
  if (word) kv::token(word, std::strlen(word));
}

void EmitQuote(const char *text) {
  std::string q = "\"";
  for (const char *p = text ? text : ""; *p; ++p) {
    if (*p == '"') q += '"';
    // A line end would end the string for the reader, and Ctrl-Z the whole
    // file: they become blanks, so the rest of the file stays readable.
    q += *p == '\n' || *p == '\r' || *p == '\x1a' ? ' ' : *p;
  }
  q += '"';
  kv::token(q.data(), q.size());
}

void EmitLong(int32_t n) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  kv::token(buf, size_t(r.ptr - buf));
}

void EmitCoord(int32_t x, int32_t y) {
  EmitOpen("");
  EmitLong(x);
  EmitLong(y);
  EmitClose(0);
}

void EmitReal(double v) {
  char buf[kv::kNumberMax + 1];
  kv::RealText(v, buf, sizeof buf);
  kv::token(buf, std::strlen(buf));
}

void EmitBool(int flag) { EmitStr(flag ? "On" : "Off"); }

void EmitEOL() {
  kv::put("\r\n", 2);
  g_out.last = Last::LineStart;
}

int EmitCloseFile() {
  if (!g_out.open) return 0;
  g_out.open = false;
  if (std::fflush(g_out.file.Stream()) != 0 || std::ferror(g_out.file.Stream()))
    g_out.failed = true;
  if (g_out.failed) {
    g_out.file.Discard();
    return 0;
  }
  return g_out.file.Commit() ? 1 : 0;
}

} // extern "C"
