// The rule that makes a message text safe to use as a printf format.
//
// This file is built into the library and into the catalogue compiler
// (tools/ctlc), which runs before the library exists: it depends on
// nothing but the standard library.
#include "boarddb/services/ctlformat.h"

#include <cstring>

namespace ctl {

bool IsConversion(char c) { return c != '\0' && std::strchr("diuxXocsfegEG", c) != nullptr; }

namespace {

enum class Fault { kNone, kPercent, kStar, kCutOff, kLetter };

// One conversion of a format, read from its '%': its length letters and
// conversion letter, or what keeps it from being allowed ("%%" is a percent
// sign, no conversion). next is where the text goes on.
struct Step {
  Fault fault;
  size_t next;
  std::string_view length;
  char letter;
};

// A flag character. The end of a C string counts as one, as it does for
// strchr: a format cut short there reads as cut off, not as a bad letter.
bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || !c; }

void skipDigits(std::string_view format, size_t &i) {
  while (i < format.size() && format[i] >= '0' && format[i] <= '9')
    ++i;
}

Step readConversion(std::string_view format, size_t percent) {
  size_t i = percent + 1;
  if (i < format.size() && format[i] == '%') return {Fault::kPercent, i + 1, {}, 0};
  while (i < format.size() && isFlag(format[i]))
    ++i;
  skipDigits(format, i);
  if (i < format.size() && format[i] == '.') {
    ++i;
    skipDigits(format, i);
  }
  if (i < format.size() && format[i] == '*') return {Fault::kStar, i, {}, 0};
  std::string_view length;
  if (format.substr(i, 2) == "ll")
    length = format.substr(i, 2);
  else if (i < format.size() && (format[i] == 'l' || format[i] == 'h'))
    length = format.substr(i, 1);
  i += length.size();
  if (i >= format.size()) return {Fault::kCutOff, i, length, 0};
  const char c = format[i];
  // A length letter goes with the number conversions only.
  if (!IsConversion(c) || ((c == 's' || c == 'c') && !length.empty()))
    return {Fault::kLetter, i, length, c};
  return {Fault::kNone, i + 1, length, c};
}

} // namespace

bool Conversions(std::string_view format, std::string &sig, std::string &why) {
  sig.clear();
  for (size_t i = 0; (i = format.find('%', i)) != std::string_view::npos;) {
    const Step s = readConversion(format, i);
    switch (s.fault) {
    case Fault::kNone:
      sig += s.length;
      sig += s.letter;
      break;
    case Fault::kPercent:
      break;
    case Fault::kStar:
      why = "a width or precision taken from an argument (*)";
      return false;
    case Fault::kCutOff:
      why = "a conversion cut off at the end of the text";
      return false;
    case Fault::kLetter:
      why = std::string("conversion %") + std::string(s.length) + s.letter + " is not allowed";
      return false;
    }
    i = s.next;
  }
  return true;
}

bool ConvertsSafely(std::string_view format) {
  for (size_t i = 0; (i = format.find('%', i)) != std::string_view::npos;) {
    const Step s = readConversion(format, i);
    if (s.fault != Fault::kNone && s.fault != Fault::kPercent) return false;
    i = s.next;
  }
  return true;
}

namespace {

// A text cut where the reader cuts it keeps whole conversions: the cut
// text then converts a first part of what the whole text converts.
bool cutKeepsConversions(std::string_view text) {
  return text.size() <= kFormatMax || ConvertsSafely(text.substr(0, kFormatMax));
}

bool cutKeepsConversions(std::string_view text, std::string &why) {
  if (cutKeepsConversions(text)) return true;
  why = "a conversion across byte " + std::to_string(kFormatMax) + ", where the text is cut";
  return false;
}

} // namespace

bool AgreesWith(std::string_view text, std::string_view sig, std::string &why) {
  std::string found;
  if (!Conversions(text, found, why)) return false;
  if (found != sig) {
    why = "text converts \"" + (found.empty() ? std::string("-") : found) +
          "\" but the signature says \"" + (sig.empty() ? std::string("-") : std::string(sig)) +
          "\"";
    return false;
  }
  return cutKeepsConversions(text, why);
}

// The signature read piece by piece beside the text: each conversion's
// letters must come next in sig, and sig must end with the last of them.
bool Agrees(std::string_view text, std::string_view sig) {
  size_t matched = 0;
  for (size_t i = 0; (i = text.find('%', i)) != std::string_view::npos;) {
    const Step s = readConversion(text, i);
    if (s.fault == Fault::kNone) {
      const size_t n = s.length.size();
      if (sig.size() - matched <= n || sig.substr(matched, n) != s.length ||
          sig[matched + n] != s.letter)
        return false;
      matched += n + 1;
    } else if (s.fault != Fault::kPercent) {
      return false;
    }
    i = s.next;
  }
  return matched == sig.size() && cutKeepsConversions(text);
}

bool SafeFormat(std::string_view text, std::string &why) {
  std::string found;
  return Conversions(text, found, why) && cutKeepsConversions(text, why);
}

} // namespace ctl
