// The Protel back-annotator's token reader and its reports.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protelback_state.h"

namespace protelback {
namespace {

// Cuts the reader's current line into tokens, one for each NextToken call, and reports faults.
// NextToken moves the shared reader's position along the line and overwrites the run's one current
// token, so a caller must use that token before asking for the next. Layer map errors go to the
// log and to status lines that start over at 8 after a reset.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int g_mapErrorLine = 8;

} // namespace

void ResetLayerMapErrors() { g_mapErrorLine = 8; }

void LineError(unsigned message) { tr::LogLineError(R().reader, "%s", LangStr(uint16_t(message))); }

bool NextToken(int mask) {
  Run &g = R();
  tr::PtReader &r = g.reader;
  Token &t = g.tok;
  t.intValue = 0;
  t.realValue = 0;
  t.text.clear();
  const std::string &s = r.line;
  while (r.pos < s.size() && s[r.pos] == ' ')
    ++r.pos;
  // The end of the line passes under any mask, so callers must look at the kind as well as the
  // result.
  if (r.pos >= s.size()) {
    t.kind = kEnd;
    return true;
  }
  const char c = s[r.pos];
  // Only a mask of exactly kText takes the rest of the line raw, quotes included; a wider mask
  // goes by the first character.
  if (mask == kText) {
    t.text.assign(s, r.pos);
    r.pos = s.size();
    t.kind = kText;
  } else if (c == '"') {
    ++r.pos;
    while (r.pos < s.size() && s[r.pos] != '"')
      t.text += s[r.pos++];
    if (r.pos < s.size()) ++r.pos;
    t.kind = kText;
  } else if (isDigit(c) || c == '+' || c == '-') {
    const bool negative = c == '-';
    if (!isDigit(c)) t.text += s[r.pos++];
    // The value wraps as a 32-bit value does; the digits after a point go
    // on adding to it.
    uint32_t value = 0;
    bool point = false;
    while (r.pos < s.size()) {
      const char d = s[r.pos];
      if (isDigit(d)) {
        value = value * 10u + uint32_t(d - '0');
      } else if (d == '.' && !point) {
        point = true;
      } else {
        break;
      }
      t.text += d;
      ++r.pos;
    }
    if (point) {
      t.kind = kReal;
      t.realValue = std::strtof(t.text.c_str(), nullptr);
      t.intValue = int32_t(value);
    } else {
      t.kind = kInt;
      t.intValue = int32_t(negative ? 0u - value : value);
    }
  } else if (isLetter(c)) {
    while (r.pos < s.size() && (isLetter(s[r.pos]) || isDigit(s[r.pos])))
      t.text += s[r.pos++];
    t.kind = kName;
  } else {
    t.text += c;
    ++r.pos;
    t.kind = kChar;
  }
  // A token of the wrong kind has already been consumed when the error is reported.
  if (t.kind & mask) return true;
  LineError(59231);
  return false;
}

void LogLayerMapError(const char *format, ...) {
  char text[200];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  tr::StatusNext(g_mapErrorLine, text);
  LogStr(text);
  tr::StatusNext(g_mapErrorLine, text);
}

} // namespace protelback
