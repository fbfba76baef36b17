// Fatal errors: the reporters every module calls when an invariant breaks.
//
// A reporter builds the detail text and hands code and detail to the one
// fatal sink. A program's sink logs the error, shows it, calls the error
// callback and ends the process with exit code 6; the tests install a sink
// that throws FatalException, so a table of bad inputs runs in one process.
// Apart from ComErrRam, and ComErrExpect outside debug mode, no reporter
// returns to its caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "boarddb/api.h"

extern "C" {
// Detail: none.
[[noreturn]] KV_API void ComErrVoid(int32_t code);
// Detail: the value as a signed 16-bit number; below -1000 also its unsigned reading.
[[noreturn]] KV_API void ComErrInt(int32_t code, int16_t value);
// Detail: the value as a signed 32-bit number.
[[noreturn]] KV_API void ComErrLong(int32_t code, int32_t value);
// Fatal with "Failed EXPECT" only when DebugEnabled is set; otherwise returns.
KV_API void ComErrExpect(int32_t code);
// Code 2; the detail is the formatted text cut to 79 characters.
[[noreturn]] KV_API void SwError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// An allocation that carries an error code failed: eases the current routing
// strategy's search box and returns.
KV_API void ComErrRam(int32_t code);
}

namespace kv {

// "Error code 0032.903 (detail)": seven digits with a point before the last
// three, the detail in parentheses when it is not empty, at most 255 chars.
// Inline, so that the frame of a program bound to the shared library builds
// the same text as the library does.
inline std::string FatalErrorText(int32_t code, std::string_view detail) {
  char digits[16];
  uint32_t c = uint32_t(code) % 10000000u;
  std::snprintf(digits, sizeof digits, "%04u.%03u", c / 1000u, c % 1000u);
  std::string text = "Error code ";
  text += digits;
  if (!detail.empty()) {
    text += " (";
    text += detail;
    text += ")";
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The sink receives every fatal error. It must not return: it ends the
// process or throws.
using FatalSink = void (*)(int32_t code, const char *detail);

// Installs a sink and gives back the one it replaces.
FatalSink SetFatalSink(FatalSink sink);

// Hands code and detail to the sink; if a sink returns after all, the process
// ends with exit code 6.
[[noreturn]] void RaiseFatal(int32_t code, const char *detail);

// What the throwing sink throws.
struct FatalException {
  int32_t code;
  std::string detail;
};

// A sink for tests: throws FatalException.
[[noreturn]] void ThrowingFatalSink(int32_t code, const char *detail);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
