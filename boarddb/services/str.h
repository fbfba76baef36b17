// Bounded strings, numbers in text and the ring of temporary buffers.
//
// Texts that cross the library interface are at most 255 characters: the
// copy and append helpers never produce more, and every one of them also
// takes the size of its destination and never writes past it. Functions
// that hand back a text (messages, names, settings) return one of five
// rotating temporary buffers, valid until five more have been handed out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// Copies at most 255 characters of src (fewer when dst is smaller) and a
// NUL; returns the address of that NUL in dst.
KV_API char *lstrCpy(char *dst, size_t dstSize, const char *src);
// Appends src so that dst holds at most 255 characters in all (and fits its
// size); always terminates; returns the address of the NUL.
KV_API char *lstrCat(char *dst, size_t dstSize, const char *src);
// Copies src with a..z turned into A..Z, every other byte unchanged, cut to
// what dst holds; returns the address of the NUL.
KV_API char *LstrToUpper(char *dst, size_t dstSize, const char *src);
}

namespace kv {

inline constexpr size_t kTextMax = 255;     // longest bounded text
inline constexpr size_t kTempBufSize = 513; // size of a temporary buffer
inline constexpr int kTempBufCount = 5;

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
