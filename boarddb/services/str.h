// Bounded strings, numbers in text and the ring of temporary buffers.
//
// Every copy and append takes the size of its destination and never writes
// past it; what does not fit is cut at that size. Texts that cross the
// library interface are at most kTextMax characters: callers that hold such
// a text keep it in a buffer of kTextMax + 1 bytes, so the same cut bounds
// it. Paths are carried whole in larger buffers; a path is copied with
// CopyWhole, which refuses rather than cuts. Functions that hand back a text
// (messages, names, settings) return one of five rotating temporary buffers,
// valid until five more have been handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "boarddb/api.h"

extern "C" {
// Copies as much of src as dst holds (at most dstSize - 1 characters) and a
// NUL; returns the address of that NUL in dst.
KV_API char *lstrCpy(char *dst, size_t dstSize, const char *src);
// Appends src as far as dst holds (dstSize - 1 characters in all); always
// terminates; returns the address of the NUL.
KV_API char *lstrCat(char *dst, size_t dstSize, const char *src);
// Copies src with a..z turned into A..Z, every other byte unchanged, cut to
// what dst holds; returns the address of the NUL.
KV_API char *LstrToUpper(char *dst, size_t dstSize, const char *src);
}

namespace kv {

inline constexpr size_t kTextMax = 255;     // longest bounded text
inline constexpr size_t kTempBufSize = 513; // size of a temporary buffer
inline constexpr int kTempBufCount = 5;

// Copies src whole with its NUL: false, and dst empty, when it does not fit
// or holds a NUL of its own (either would make it another name). Inline, so
// that a program bound to the shared library copies its paths alike.
inline bool CopyWhole(char *dst, size_t dstSize, std::string_view src) {
  if (dstSize == 0 || src.size() >= dstSize || src.find('\0') != std::string_view::npos) {
    if (dstSize) dst[0] = '\0';
    return false;
  }
  std::memmove(dst, src.data(), src.size());
  dst[src.size()] = '\0';
  return true;
}

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Appends value in decimal (minus sign in front when negative) with lstrCat.
char *lstrCatInt(char *dst, size_t dstSize, int32_t value);
// Appends value in radix 2..10 with lstrCat; another radix is taken as 10.
char *lstrCatRadix(char *dst, size_t dstSize, int32_t value, int radix);
// The next of the five 513-byte temporary buffers.
char *StrTemp();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
