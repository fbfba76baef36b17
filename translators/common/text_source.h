// The text source every translator reads its foreign file through: one
// file read as text, character by character or line by line, whatever
// line ends the tool that wrote it used.
//
// Line ends are a line feed, a carriage return and a line feed, or a bare
// carriage return (files saved by older Macintosh tools): each reaches the
// reader as one line feed, so a file of bare carriage returns still reads as
// lines. Ctrl-Z ends the text. Bytes of 128 and above are ordinary
// characters.
//
// The source counts the line feeds it has handed out and the lines read
// whole, tells the end of the text apart from a read error, keeps the
// running line checksum by the rule of its format (data: which end of a
// line is trimmed, whether line ends count), copies each line read to an
// echo output when one is set, and takes back characters and a line, so a
// reader can look ahead without a state of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace tr {

inline constexpr int kEndOfText = -1;
inline constexpr int kCtrlZ = 0x1a; // ends the text
inline constexpr size_t kReadSlack = 16;

// Leaves the elements that a resize adds uninitialized. The source's buffer
// is written by the reads that fill it; zeroing it first would touch each of
// its pages once more, and for a small file pages that are never used.
template <class T> struct UninitializedAllocator : std::allocator<T> {
  template <class U> struct rebind { using other = UninitializedAllocator<U>; };
  template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
  template <class U, class... Args> void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};
using ReadBuffer = std::vector<char, UninitializedAllocator<char>>;

// Which characters of a line the running checksum sums. A trimmed end
// loses every byte whose signed value is 32 or less: blanks, control
// characters and bytes of 128 and above.
struct ChecksumRule {
  bool trimStart;   // trim the start of the line
  bool trimEnd;     // trim the end of the line
  bool withLineEnd; // the line feed that ended the line is summed too
  bool skipEmpty;   // a line that trimming leaves empty is not summed
};

// The readers of PDIF, Protel and Tango files: both ends trimmed.
inline constexpr ChecksumRule kSumTrimmedLine = {
    .trimStart = true, .trimEnd = true, .withLineEnd = false, .skipEmpty = false};
// The PADS readers: the end trimmed, empty lines left out.
inline constexpr ChecksumRule kSumLineEndTrimmed = {
    .trimStart = false, .trimEnd = true, .withLineEnd = false, .skipEmpty = true};
// The CadStar readers: every byte as read, the line feeds included.
inline constexpr ChecksumRule kSumEveryByte = {
    .trimStart = false, .trimEnd = false, .withLineEnd = true, .skipEmpty = false};

// The first value of a running checksum.
inline constexpr uint16_t kChecksumStart = 1;

// cs = (cs & 0x13) + c for each character c of text, taken as a signed
// byte, in 16 bits that wrap.
uint16_t ChecksumAdd(uint16_t cs, std::string_view text);
// The part of line that rule sums (the line without its line end).
std::string_view ChecksumPart(std::string_view line, const ChecksumRule &rule);
// A byte that a trimmed end loses.
inline bool IsTrimmedByte(char c) { return int8_t(c) <= 32; }

struct TextSource {
  FILE *file = nullptr;
  uint32_t lineFeeds = 0; // line feeds handed out (the first line is line 0)
  uint32_t lines = 0;     // lines read whole by ReadLine
  bool eof = false;       // the end of the text was met
  bool readError = false; // ... because the file reported an error
  // The running checksum of the lines ReadLine reads; none without a rule.
  const ChecksumRule *sum = nullptr;
  uint16_t checksum = kChecksumStart;
  // Each line ReadLine reads is copied here with a line feed, when set.
  FILE *echo = nullptr;

  // Private to the source. The buffer holds kReadSlack bytes past the
  // most it is filled with, so that a reader of a run of plain bytes may
  // load a few bytes at a time past the run's end (and never use them).
  ReadBuffer buffer;
  size_t pos = 0, end = 0;
  std::vector<int> pushed; // characters taken back, last first
  std::string heldLine;    // a line taken back
  bool heldEnded = false;
  bool holding = false;
};

// Opens name (an existing file whose name differs only in case is found
// too) and starts the source over; a file open before is closed. False when
// it cannot be opened, and why, when asked, tells what stood in the way
// (only a plain file is read). The checksum rule and the echo stay as set.
bool OpenSource(TextSource &src, const char *name, platform::InputRefusal *why = nullptr);
// Closes the file; false when none was open.
bool CloseSource(TextSource &src);

// GetChar's way for what its inline step leaves: characters taken back, a
// carriage return, Ctrl-Z, the end of the buffer.
int GetCharSlow(TextSource &src);

// The next character, every line end as one line feed; kEndOfText at the end
// (then eof is set, and readError when the file failed). So it stays.
// Readers take every character of a file through it, so the common case, a
// plain byte of the buffer, costs no call.
inline int GetChar(TextSource &src) {
  if (src.pos < src.end && !src.eof && src.pushed.empty()) {
    const int c = static_cast<unsigned char>(src.buffer[src.pos]);
    if (c != '\r' && c != kCtrlZ) {
      ++src.pos;
      if (c == '\n') ++src.lineFeeds;
      return c;
    }
  }
  return GetCharSlow(src);
}
// The bytes GetChar would give next, one by one, up to the first that stops
// marks (256 entries, which must mark the carriage return, the line feed
// and Ctrl-Z, the bytes GetChar does not hand out as they are), at most max
// of them, and only those already in the buffer: taken at once, for a
// reader of runs of plain characters. Empty when characters were taken back
// or the text has ended.
inline std::string_view TakePlainBytes(TextSource &src, const bool *stops, size_t max) {
  if (src.eof || !src.pushed.empty()) return {};
  const char *start = src.buffer.data() + src.pos;
  const size_t avail = src.end - src.pos;
  const size_t limit = avail < max ? avail : max;
  size_t n = 0;
  while (n < limit && !stops[static_cast<unsigned char>(start[n])])
    ++n;
  src.pos += n;
  return {start, n};
}

// Takes c back: the next GetChar gives it again. A line feed taken back is
// uncounted.
void UngetChar(TextSource &src, int c);

// The next line without its line end, in pieces of at most max characters
// (a longer line is read as several). False at the end of the text, with
// nothing read. The line counts, is summed and echoed.
bool ReadLine(TextSource &src, std::string &line, size_t max = SIZE_MAX);
// Takes the last line read back: the next ReadLine gives it again, without
// counting, summing or echoing it a second time.
void UnreadLine(TextSource &src, std::string_view line);

} // namespace tr
