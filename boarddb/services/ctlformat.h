// The layout of the control file "korvel.ctl": the message catalogue that
// the catalogue compiler (tools/ctlc) writes and the message reader reads.
//
// A sequence of 512-byte pages of little-endian 16-bit words. Page 0 is the
// directory: the magic, the number n of text pages (1 to 254), and for each
// text page the highest message id stored on it, ascending. Text page k lies
// at byte k * 512: the magic, its entry word m (the page holds m + 1
// entries), then the entries of three words each (message id, offset of the
// text from the start of the page, length in bytes), then the texts, with no
// terminator. Each text byte j is stored combined by exclusive or with byte
// j mod 8 of the key below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ctl {

inline constexpr size_t kPageSize = 512;
inline constexpr uint16_t kMagic = 23161;
inline constexpr int kMaxTextPages = 254;
inline constexpr size_t kPageHeader = 4; // magic and the count word
inline constexpr size_t kEntrySize = 6;

// Our own eight bytes; the compiler and the reader must agree on them, and
// nothing else depends on their value.
inline constexpr uint8_t kKey[8] = {0xA7, 0x3C, 0x51, 0xE9, 0x0D, 0x86, 0x2B, 0xF4};

inline uint8_t Scramble(uint8_t byte, size_t j) { return uint8_t(byte ^ kKey[j % 8]); }

} // namespace ctl
