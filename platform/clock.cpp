/*
 * Reads the environment anew at each call, taking the clock when the value is unusable, such as
 * "12x".
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>

namespace platform {

std::time_t Now() {
  if (const char *e = std::getenv("SOURCE_DATE_EPOCH")) {
    char *end = nullptr;
    // strtoll reports overflow through errno but never clears an older error.
    errno = 0;
    long long v = std::strtoll(e, &end, 10);
    if (errno == 0 && end != e && *end == '\0' && v >= 0) return std::time_t(v);
  }
  return std::time(nullptr);
}

} // namespace platform
