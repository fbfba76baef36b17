// The Protel extractor's token reader: cuts the current line of the shared
// line reader into texts, integers, reals, names, single characters and the
// end of the line. A caller names the kinds it expects; a token of another
// kind is reported with its line and still counts as read, so a record
// goes on with the values it has.
#pragma once

#include <cstdint>
#include <string>

#include "translators/common/pt_reader.h"

namespace protel {

// Token kinds, one bit each; a mask of expected kinds ORs them.
inline constexpr int kText = 1, kInt = 2, kName = 4, kChar = 8, kReal = 16, kEnd = 32;
inline constexpr int kAnyToken = 63;

struct Token {
  int kind = kEnd;
  std::string text;
  int32_t intValue = 0; // an integer's value; a real's digits before the point, unsigned
  float realValue = 0;
};

// Reads one token at reader's position and moves past it. True when its
// kind is in mask (the end of the line always is), else false after a
// report (message 58331).
bool NextToken(tr::PtReader &reader, Token &token, int mask);

// The value of a token read as a number: a real's value, else the integer.
inline float NumberValue(const Token &t) {
  return t.kind == kReal ? t.realValue : float(t.intValue);
}

} // namespace protel
