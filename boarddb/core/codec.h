// The one little-endian codec through which every file layout of the suite
// is read and written.
//
// Records live in memory as plain structs; on disk they are byte layouts
// with fixed offsets. Nothing is ever written or read by casting a struct:
// each record's codec moves its fields one by one through these helpers.
// The fixed-offset helpers take a pointer the caller has already bounded;
// ByteReader and ByteWriter carry their own bounds for streamed data.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace codec {

inline uint8_t GetU8(const uint8_t *p) { return p[0]; }
inline uint16_t GetU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t GetI16(const uint8_t *p) { return int16_t(GetU16(p)); }
inline uint32_t GetU32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t *p) { return int32_t(GetU32(p)); }
inline uint64_t GetU64(const uint8_t *p) {
  return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32);
}
inline double GetF64(const uint8_t *p) {
  uint64_t bits = GetU64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline float GetF32(const uint8_t *p) {
  uint32_t bits = GetU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// On a little-endian host a field's bytes are its value's bytes: each is
// stored in one piece, which the compiler cannot always make of the byte
// stores (in a loop over corners it does not), and every record written
// moves through these.
inline void PutU8(uint8_t *p, uint8_t v) { p[0] = v; }
inline void PutU16(uint8_t *p, uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 2);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}
inline void PutI16(uint8_t *p, int16_t v) { PutU16(p, uint16_t(v)); }
inline void PutU32(uint8_t *p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
}
inline void PutI32(uint8_t *p, int32_t v) { PutU32(p, uint32_t(v)); }
inline void PutU64(uint8_t *p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}
inline void PutF64(uint8_t *p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutU64(p, bits);
}
inline void PutF32(uint8_t *p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

// Fixed-size character field: copies at most n bytes and always leaves the
// struct side NUL-terminated when it is read back.
inline void PutChars(uint8_t *p, const char *s, size_t n) {
  size_t len = strnlen(s, n);
  std::memcpy(p, s, len);
  std::memset(p + len, 0, n - len);
}
inline void GetChars(const uint8_t *p, char *s, size_t n) { std::memcpy(s, p, n); }

// A bounded reader over a byte range. A read past the end sets failed and
// yields zeros, so a decoder can read a whole record and check once.
struct ByteReader {
  const uint8_t *data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool failed = false;

  // Every field of every record passes through these; they are forced
  // inline so that a record decodes as straight-line code.
  [[gnu::always_inline]] bool Has(size_t n) const {
    return !failed && size - pos >= n && pos <= size;
  }
  [[gnu::always_inline]] const uint8_t *Take(size_t n) {
    if (!Has(n)) {
      failed = true;
      return nullptr;
    }
    const uint8_t *p = data + pos;
    pos += n;
    return p;
  }
  [[gnu::always_inline]] uint8_t U8() {
    auto p = Take(1);
    return p ? GetU8(p) : 0;
  }
  [[gnu::always_inline]] uint16_t U16() {
    auto p = Take(2);
    return p ? GetU16(p) : 0;
  }
  [[gnu::always_inline]] int16_t I16() { return int16_t(U16()); }
  [[gnu::always_inline]] uint32_t U32() {
    auto p = Take(4);
    return p ? GetU32(p) : 0;
  }
  [[gnu::always_inline]] int32_t I32() { return int32_t(U32()); }
  [[gnu::always_inline]] double F64() {
    auto p = Take(8);
    return p ? GetF64(p) : 0.0;
  }
};

// A writer into a caller-owned byte range; overflow sets failed and writes
// nothing further.
struct ByteWriter {
  uint8_t *data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool failed = false;

  [[gnu::always_inline]] uint8_t *Take(size_t n) {
    if (failed || size - pos < n || pos > size) {
      failed = true;
      return nullptr;
    }
    uint8_t *p = data + pos;
    pos += n;
    return p;
  }
  [[gnu::always_inline]] void U8(uint8_t v) {
    if (auto p = Take(1)) PutU8(p, v);
  }
  [[gnu::always_inline]] void U16(uint16_t v) {
    if (auto p = Take(2)) PutU16(p, v);
  }
  [[gnu::always_inline]] void I16(int16_t v) { U16(uint16_t(v)); }
  [[gnu::always_inline]] void U32(uint32_t v) {
    if (auto p = Take(4)) PutU32(p, v);
  }
  [[gnu::always_inline]] void I32(int32_t v) { U32(uint32_t(v)); }
  [[gnu::always_inline]] void F64(double v) {
    if (auto p = Take(8)) PutF64(p, v);
  }
  [[gnu::always_inline]] void Bytes(const void *src, size_t n) {
    if (auto p = Take(n)) std::memcpy(p, src, n);
  }
};

// Copies the n bytes at from to out. Most names and texts are short: up to
// 16 bytes move as two fixed pieces, which may overlap, each read and
// written within the n bytes, without a call.
[[gnu::always_inline]] inline void CopyShort(void *to, const void *src, size_t n) {
  auto *out = static_cast<uint8_t *>(to);
  const auto *from = static_cast<const uint8_t *>(src);
  if (n >= 8 && n <= 16) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n > 0 && n < 4) {
    out[0] = from[0];
    out[n / 2] = from[n / 2];
    out[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(out, from, n);
  }
}

// The top bit of each byte of w that is 0, and of no other, but for the
// bytes above the lowest such byte, which may have it set as well: nonzero
// exactly when some byte of w is 0.
constexpr uint64_t ZeroBytes(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  return (w - ones) & ~w & (ones << 7);
}

} // namespace codec
