// The rule that makes a message text safe to use as a printf format.
//
// This file is built into the library and into the catalogue compiler
// (tools/ctlc), which runs before the library exists: it depends on
// nothing but the standard library.
#include "boarddb/services/ctlformat.h"

#include <cstring>

namespace ctl {

bool IsConversion(char c) { return c != '\0' && std::strchr("diuxXocsfegEG", c) != nullptr; }

bool Conversions(std::string_view format, std::string &sig, std::string &why) {
  sig.clear();
  auto digits = [&](size_t &i) {
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      ++i;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]))
      ++i;
    digits(i);
    if (i < format.size() && format[i] == '.') {
      ++i;
      digits(i);
    }
    if (i < format.size() && format[i] == '*') {
      why = "a width or precision taken from an argument (*)";
      return false;
    }
    std::string_view length;
    if (format.substr(i, 2) == "ll")
      length = format.substr(i, 2);
    else if (i < format.size() && (format[i] == 'l' || format[i] == 'h'))
      length = format.substr(i, 1);
    i += length.size();
    if (i >= format.size()) {
      why = "a conversion cut off at the end of the text";
      return false;
    }
    const char c = format[i];
    // A length letter goes with the number conversions only.
    if (!IsConversion(c) || ((c == 's' || c == 'c') && !length.empty())) {
      why = std::string("conversion %") + std::string(length) + c + " is not allowed";
      return false;
    }
    sig += length;
    sig += c;
  }
  return true;
}

namespace {

// A text cut where the reader cuts it keeps whole conversions: the cut
// text then converts a first part of what the whole text converts.
bool cutKeepsConversions(std::string_view text, std::string &why) {
  std::string sig;
  if (text.size() <= kFormatMax || Conversions(text.substr(0, kFormatMax), sig, why)) return true;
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

bool SafeFormat(std::string_view text, std::string &why) {
  std::string found;
  return Conversions(text, found, why) && cutKeepsConversions(text, why);
}

} // namespace ctl
