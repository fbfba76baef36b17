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
//
// It also holds the one rule by which a text may serve as a printf format:
// the compiler applies it to every text it writes and the reader to every
// text it reads, since a control file found before the program's own may
// come from anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The most of a text that the reader hands out as a format (LangStr,
// LangCache); a longer text is cut there.
inline constexpr size_t kFormatMax = 255;

#ifdef KORVEL_BOARDDB_INTERNAL
// The conversion letters a text may use: d i u x X o c s f e g E G.
bool IsConversion(char c);

// The conversions of a printf format as signature letters ("sd", "ld"):
// each conversion letter after its length letters (h, l or ll); "%%" is
// none. False with a reason for a conversion that is not allowed: one that
// takes its width or precision from an argument (*), one that writes
// through an argument (%n) or any other letter, a length letter on %s or
// %c, and a conversion cut off by the end of the text.
bool Conversions(std::string_view format, std::string &sig, std::string &why);

// Whether text converts exactly the arguments of sig (empty for none), and
// its cut at kFormatMax leaves no conversion cut off; a reason when not.
bool AgreesWith(std::string_view text, std::string_view sig, std::string &why);

// The same for a text whose callers' signature is unknown: any allowed
// conversions.
bool SafeFormat(std::string_view text, std::string &why);

// Whether AgreesWith(text, sig), and whether Conversions(format) succeeds,
// found without building the conversions or a reason. The reader checks
// every text of a control file as it opens it, at the start of every
// program, and asks for the reason only of a text that fails.
bool Agrees(std::string_view text, std::string_view sig);
bool ConvertsSafely(std::string_view format);
#endif // KORVEL_BOARDDB_INTERNAL

} // namespace ctl
