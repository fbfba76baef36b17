// The DEFAULTS record that closes a Protel file: in version 6 its fifth line
// gives the placement and routing grids.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "translators/protel/protel_state.h"

namespace protel {

// Tests whether the first count digits all equal the first one, which must be 1 to 9, and sets
// kind to 1 for 3s, 2 for 6s and 0 otherwise. The caller keeps count within the string; a count of
// 0 leaves only the first digit to test.
int RepeatedFraction(const char *digits, int count, int *kind) {
  *kind = 0;
  if (digits[0] < '1' || digits[0] > '9') return 0;
  for (int i = 0; i < count; ++i)
    if (digits[i] != digits[0]) return 0;
  *kind = digits[0] == '3' ? 1 : digits[0] == '6' ? 2 : 0;
  return 1;
}

// Turns a number from the file into board units, userDiv of them to a mil. It reads userDiv and
// unitFactor from the state, so SetBoardUnits has to run first.
int32_t ParseDistance(const char *word) {
  const int32_t div = St().userDiv;
  const char *p = word;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // A word that begins with neither a sign nor a digit, an empty one included, gives 25 mils.
  if (!(*p >= '0' && *p <= '9') && p == word) return 25 * div;
  int64_t whole = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits past the limit are passed over without being added, so whole stays far inside 64
    // bits.
    if (whole < INT32_MAX) whole = whole * 10 + (*p - '0');
    ++p;
  }
  std::string fraction;
  int32_t exponent = 0;
  bool hasExponent = false;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9')
      fraction += *p++;
    if (!fraction.empty() && (*p == 'E' || *p == 'e')) {
      // q runs ahead while p keeps marking the end of the mantissa, which strtod needs below.
      const char *q = p + 1;
      bool expNegative = false;
      if (*q == '+' || *q == '-') expNegative = *q++ == '-';
      int32_t e = 0;
      while (*q >= '0' && *q <= '9') {
        if (e < 1000) e = e * 10 + (*q - '0');
        ++q;
      }
      exponent = expNegative ? -e : e;
      hasExponent = true;
    }
  }
  int64_t result = 0;
  int kind = 0;
  // Thirds: a fraction of repeated 3s or 6s stands for a third or two
  // thirds of a mil.
  const int count = exponent > 0 ? exponent : 0;
  if (!fraction.empty() &&
      RepeatedFraction(fraction.c_str(), std::min<int>(count, int(fraction.size())), &kind)) {
    // With userDiv 6000, 3.3333E+4 has whole 3 and four 3s: (3 * 3 + 1) * 6000 / 3 is exactly
    // 20000, where the decimal path would give 33333 / 10 * 6 = 19998.
    result = kind == 1 ? (whole * 3 + 1) * div / 3 : kind == 2 ? (whole * 3 + 2) * div / 3 : 0;
  } else {
    int64_t v = 0;
    if (fraction.empty()) {
      v = negative ? -whole : whole;
    } else if (!hasExponent) {
      v = whole;
    } else {
      // The mantissa alone: the exponent is applied below.
      double d = std::strtod(std::string(word, size_t(p - word)).c_str(), nullptr);
      d = exponent > 0 ? d * std::pow(10.0, std::min(exponent, 30))
                       : d / std::pow(10.0, std::min(-exponent, 30));
      // Limited before the cast, since converting a double outside the range of int64_t is
      // undefined.
      v = d > 2147483647.0 ? INT32_MAX : d < -2147483647.0 ? -INT32_MAX : int64_t(d);
    }
    // Dividing first drops the last digit: with unitFactor 6, 250007 gives 25000 * 6 = 150000, or
    // 25 mils at 6000 units each.
    result = v / 10 * St().unitFactor;
  }
  if (result > INT32_MAX) result = INT32_MAX;
  if (result < -INT32_MAX) result = -INT32_MAX;
  return result == 0 ? 25 * div : int32_t(result);
}

namespace {

void ReadDefaultsGrids(const std::string &line, bool &hasPlace, int32_t &place, bool &hasRoute,
                       int32_t &route) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ')
      ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  // The third word is the placement grid and the fourth the routing grid; a missing word leaves
  // its output untouched.
  hasPlace = words.size() >= 3;
  hasRoute = words.size() >= 4;
  if (hasPlace) place = ParseDistance(words[2].c_str());
  if (hasRoute) route = ParseDistance(words[3].c_str());
}

} // namespace

void p_defautl() {
  State &s = St();
  int n = 0;
  while (NextLine()) {
    Next(kText);
    // A line without a text token counts as an empty line, so the numbering of the lines still
    // holds.
    const std::string line = s.tok.kind == kText ? s.tok.text : "";
    if (DebugMode) OutFormat("p_defautl: %s", line.c_str());
    ++n;
    if (s.version >= 6 && n == 5) {
      bool hasPlace = false, hasRoute = false;
      int32_t place = 0, route = 0;
      ReadDefaultsGrids(line, hasPlace, place, hasRoute, route);
      Db h;
      DbGet(&h);
      // A board grid has no negative size: such a word is taken as missing.
      if (hasPlace && place > 0) h.PlaceGrid[0] = h.PlaceGrid[1] = place;
      if (hasRoute && route > 0) h.Grid = h.ViaGrid = h.DetailGrid[0] = h.DetailGrid[1] = route;
      DbPut(&h);
    }
    if (line == "ENDPCB") return;
  }
}

} // namespace protel
