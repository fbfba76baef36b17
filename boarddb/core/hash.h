// Hashes of the library's in-memory indexes: of a whole text, and of a
// number key.
//
// Every byte of a text counts, so names that differ only at their start
// (N00001_SIGNAL, N00002_SIGNAL, ...) spread as well as any others. These
// hashes never reach a file: a file that stores a hash of its own keeps it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kv {

inline uint64_t HashMix(uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  return x;
}

namespace hash_detail {
// The hash of the whole words at p, eight bytes at a time: p and n are left
// at the tail of fewer than eight bytes.
inline uint64_t Words(const unsigned char *&p, size_t &n) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
  }
  return h;
}

// The hash of words h and a tail of n bytes laid byte i at bits 8i.
inline uint64_t Finish(uint64_t h, uint64_t tail, size_t n) {
  return HashMix(h ^ tail ^ (uint64_t(n) << 59));
}
} // namespace hash_detail

// A hash of every byte of s, eight at a time.
inline uint64_t HashText(std::string_view s) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
  size_t n = s.size();
  const uint64_t h = hash_detail::Words(p, n);
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i)
    tail |= uint64_t(p[i]) << (8 * i);
  return hash_detail::Finish(h, tail, n);
}

// HashText of s, for a text behind which at least seven more bytes may be
// read (a text in a buffer with slack): the last bytes are taken as one
// word, not one by one. The same hash.
inline uint64_t HashTextOverRead(std::string_view s) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
  size_t n = s.size();
  const uint64_t h = hash_detail::Words(p, n);
  uint64_t tail = 0;
  if (n != 0) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&tail, p, 8);
    } else {
      for (size_t i = 0; i < 8; ++i)
        tail |= uint64_t(p[i]) << (8 * i);
    }
    tail &= ~uint64_t(0) >> (64 - 8 * n);
  }
  return hash_detail::Finish(h, tail, n);
}

} // namespace kv
