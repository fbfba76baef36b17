// Record files assembled byte by byte, for tests that must not trust the
// library's own writer: a record is a block of bytes with values put at
// their offsets, a file is a string of frames.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace filebytes {

// A record's bytes: zeros with values put at fixed offsets, least
// significant byte first.
struct Rec {
  std::string b;
  explicit Rec(size_t n) : b(n, '\0') {}
  Rec &put(size_t off, int width, uint64_t v) {
    for (int i = 0; i < width; ++i)
      b.at(off + size_t(i)) = char(uint8_t(v >> (8 * i)));
    return *this;
  }
  Rec &u8(size_t off, uint8_t v) { return put(off, 1, v); }
  Rec &u16(size_t off, uint16_t v) { return put(off, 2, v); }
  Rec &i16(size_t off, int16_t v) { return put(off, 2, uint16_t(v)); }
  Rec &u32(size_t off, uint32_t v) { return put(off, 4, v); }
  Rec &i32(size_t off, int32_t v) { return put(off, 4, uint32_t(v)); }
  Rec &f64(size_t off, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return put(off, 8, v);
  }
  Rec &text(size_t off, const std::string &s) {
    b.replace(off, s.size(), s);
    return *this;
  }
};

// A file: frames of a 16-bit kind, a 16-bit length and the data.
struct File {
  std::string b;
  File &frame(uint16_t kind, const std::string &data) {
    return rawFrame(kind, uint16_t(data.size()), data);
  }
  // A frame whose length field need not match the data that follows.
  File &rawFrame(uint16_t kind, uint16_t length, const std::string &data) {
    b += char(kind & 0xFF);
    b += char(kind >> 8);
    b += char(length & 0xFF);
    b += char(length >> 8);
    b += data;
    return *this;
  }
  File &bytes(const std::string &s) {
    b += s;
    return *this;
  }
  // A file header (kind 1) or end record (kind 20) with the given version.
  File &header(uint16_t kind = 1, uint16_t version = 501, uint16_t sub = 49,
               const std::string &signature = "hand-made fixture") {
    return frame(kind, Rec(44).text(0, signature).u16(40, version).u16(42, sub).b);
  }
  File &eof(uint16_t sub = 49) { return header(20, 501, sub); }
  File &name(const std::string &s) { return frame(5, s + std::string(1, '\0')); }
};

// Files of this process cannot grow past bytes while it lives: a write
// past the limit fails (with the signal it would raise ignored), as on a
// full disk.
struct FileSizeLimit {
  struct sigaction old = {};
  rlimit saved = {};
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
  }
};

} // namespace filebytes
