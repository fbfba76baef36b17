// The Protel extractor's token reader.
#include "translators/protel/protel_token.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "boarddb/services/lang.h"

namespace protel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Ten to the power of e; an exponent past what a float can show gives the
// float's infinity or zero, as the repeated product would.
float scaleByExponent(float v, int32_t e) {
  if (e == 0) return v;
  const double p = std::pow(10.0, double(std::abs(e) > 400 ? 400 : std::abs(e)));
  const double r = e > 0 ? double(v) * p : double(v) / p;
  // Past the float's range the value is the float's infinity.
  if (r > FLT_MAX) return INFINITY;
  if (r < -FLT_MAX) return -INFINITY;
  return float(r);
}

// The caller makes sure that the character at pos is a digit or a sign; a sign with no digit after
// it gives the integer 0. An exponent is looked for after a decimal point alone: 1.5E3 gives 1500,
// while 2E3 gives the integer 2 and leaves E3 to be read as a name.
void readNumber(const std::string &s, size_t &pos, Token &t) {
  const bool negative = s[pos] == '-';
  if (!isDigit(s[pos])) t.text += s[pos++];
  uint32_t value = 0; // wraps as the 32-bit value does
  while (pos < s.size() && isDigit(s[pos])) {
    value = value * 10u + uint32_t(s[pos] - '0');
    t.text += s[pos++];
  }
  if (pos < s.size() && s[pos] == '.') {
    t.text += s[pos++];
    while (pos < s.size() && isDigit(s[pos]))
      t.text += s[pos++];
    int32_t exponent = 0;
    if (pos < s.size() && s[pos] == 'E') {
      ++pos;
      bool expNegative = false;
      if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) expNegative = s[pos++] == '-';
      int64_t e = 0;
      while (pos < s.size() && isDigit(s[pos])) {
        // Further digits are passed over once e has reached 100000, so e stays below a million and
        // fits the 32-bit exponent.
        if (e < 100000) e = e * 10 + (s[pos] - '0');
        ++pos;
      }
      exponent = int32_t(expNegative ? -e : e);
    }
    t.kind = kReal;
    t.intValue = int32_t(value);
    t.realValue = scaleByExponent(std::strtof(t.text.c_str(), nullptr), exponent);
    return;
  }
  t.kind = kInt;
  // The sign is applied in unsigned arithmetic, so -2147483648 comes out exact, without a signed
  // overflow.
  t.intValue = int32_t(negative ? 0u - value : value);
}

} // namespace

bool NextToken(tr::PtReader &r, Token &t, int mask) {
  t.intValue = 0;
  t.realValue = 0;
  t.text.clear();
  const std::string &s = r.line;
  while (r.pos < s.size() && s[r.pos] == ' ')
    ++r.pos;
  if (r.pos >= s.size()) {
    t.kind = kEnd;
    return true;
  }
  // Compared with the whole mask, not with its bit: a caller that asks for text alone gets the
  // rest of the line, quotes included, while kText joined with other kinds reads a quoted text.
  if (mask == kText) {
    t.text.assign(s, r.pos);
    r.pos = s.size();
    t.kind = kText;
    return true;
  }
  const char c = s[r.pos];
  if (c == '"') {
    ++r.pos;
    while (r.pos < s.size() && s[r.pos] != '"')
      t.text += s[r.pos++];
    // A text with no closing quote runs to the end of the line, where no quote is left to step
    // over.
    if (r.pos < s.size()) ++r.pos;
    t.kind = kText;
  } else if (isDigit(c) || c == '+' || c == '-') {
    readNumber(s, r.pos, t);
  } else if (isLetter(c)) {
    while (r.pos < s.size() && (isLetter(s[r.pos]) || isDigit(s[r.pos])))
      t.text += s[r.pos++];
    t.kind = kName;
  } else {
    t.text += c;
    ++r.pos;
    t.kind = kChar;
  }
  if (t.kind & mask) return true;
  tr::LogLineError(r, "%s", LangStr(58331));
  return false;
}

} // namespace protel
