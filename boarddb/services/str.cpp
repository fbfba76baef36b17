// Bounded copies and appends, numbers in text, the temporary buffer ring.
#include "boarddb/services/str.h"

#include <cstring>

extern "C" {

char *lstrCpy(char *dst, size_t dstSize, const char *src) {
  if (dstSize == 0) return dst;
  size_t n = src ? strnlen(src, dstSize - 1) : 0;
  std::memmove(dst, src ? src : "", n);
  dst[n] = '\0';
  return dst + n;
}

char *lstrCat(char *dst, size_t dstSize, const char *src) {
  if (dstSize == 0) return dst;
  size_t have = strnlen(dst, dstSize - 1);
  size_t n = src ? strnlen(src, dstSize - 1 - have) : 0;
  std::memmove(dst + have, src ? src : "", n);
  dst[have + n] = '\0';
  return dst + have + n;
}

char *LstrToUpper(char *dst, size_t dstSize, const char *src) {
  if (dstSize == 0) return dst;
  size_t n = 0;
  if (src)
    for (; n + 1 < dstSize && src[n]; ++n) {
      char c = src[n];
      dst[n] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
  dst[n] = '\0';
  return dst + n;
}

} // extern "C"

namespace kv {

char *lstrCatRadix(char *dst, size_t dstSize, int32_t value, int radix) {
  if (radix < 2 || radix > 10) radix = 10;
  // Digits from the lowest up, of the magnitude taken in 64 bits so that the
  // most negative value has its digits too.
  char digits[40];
  char *p = digits + sizeof digits;
  *--p = '\0';
  int64_t mag = value < 0 ? -int64_t(value) : int64_t(value);
  do {
    *--p = char('0' + mag % radix);
    mag /= radix;
  } while (mag);
  if (value < 0) *--p = '-';
  return lstrCat(dst, dstSize, p);
}

char *lstrCatInt(char *dst, size_t dstSize, int32_t value) {
  return lstrCatRadix(dst, dstSize, value, 10);
}

char *StrTemp() {
  static char ring[kTempBufCount][kTempBufSize];
  static int last = kTempBufCount - 1;
  last = (last + 1) % kTempBufCount;
  return ring[last];
}

} // namespace kv
