// The line reader of the Protel and Tango programs: the next line of the
// foreign file, trimmed at both ends, summed into the running checksum and
// counted; the report of a bad line on the program's error status lines and
// in the log; and the token reader of the Tango programs.
//
// The four programs read alike and differ only in small things, which are
// data here (`PtVariant`): the text of a report's second line, the debug
// line, whether reports are counted, and the first error status line.
//
// A line of more than 510 characters comes back in pieces of 510, each
// counted as a line of its own. Leading bytes whose signed value is 32 or
// less are passed over by the read position, trailing ones are cut; only
// what lies between is summed.
#pragma once

#include <cstdint>
#include <string>

#include "translators/common/text_source.h"

namespace tr {

struct PtVariant {
  // The second line of a report, with the line number (long) and the line:
  // a message id, or 0 for "Line #%ld --> %s".
  uint16_t lineMessage;
  // In debug mode each line read is written with this format; null: none.
  const char *debugFormat;
  // The debug line shows the line before its leading blanks are passed over
  // (else after the checksum, the same text).
  bool debugBeforeSkip;
  size_t reportSize; // the report buffer: longer reports are cut
  bool countErrors;  // each report adds one to errorCount
  int firstErrorLine;
};

inline constexpr size_t kPtLineMax = 510;

// One per program, alive for the whole run.
struct PtReader {
  const PtVariant *variant = nullptr;
  TextSource src;
  std::string line; // the current line, trimmed at its end
  size_t pos = 0;   // the read position in line
  int32_t lineNumber = 0;
  uint16_t errorCount = 0;
  bool endOfInput = false;
  int nextErrorLine = 0;
  bool replay = false; // the next read gives the current line again

  // The Tango token state.
  std::string tokenText;
  int tokenKind = 0;
  int32_t tokenInt = 0;
};

// Starts reader over for a program: nothing open, nothing counted, the
// checksum at its start.
void PtReset(PtReader &reader, const PtVariant &variant);

// The running checksum (kept across files of one run until set).
inline uint16_t PtChecksum(const PtReader &r) { return r.src.checksum; }
inline void PtSetChecksum(PtReader &r, uint16_t cs) { r.src.checksum = cs; }

// Opens name and reads its first line; false, with nothing open, when it
// cannot be opened. The checksum carries on from where it stood.
bool PtOpen(PtReader &reader, const char *name);

// Reads the next line: false when no file is open or the end was met (then
// endOfInput is set and the file closed, the last line kept).
bool ReadNextLine(PtReader &reader);

// Takes the current line back: the next ReadNextLine gives it again from
// its start, without counting or summing it twice. A record that ends where
// the next one begins leaves that line to the record loop this way.
void PtUnreadLine(PtReader &reader);

// The rest of the current line from the read position.
inline const char *PtRest(const PtReader &r) { return r.line.c_str() + r.pos; }
inline bool PtAtEnd(const PtReader &r) { return r.pos >= r.line.size(); }
// Leaves the current line: its rest is discarded.
inline void PtDiscardRest(PtReader &r) { r.pos = r.line.size(); }

// Reports a problem with the current line: the text, then the line number
// and the line, each on the next error status line and in the log. Both are
// cut to the variant's report size.
void LogLineError(PtReader &reader, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The Tango token kinds.
inline constexpr int kTokString = 1, kTokInt = 2, kTokName = 4, kTokChar = 8, kTokAny = 15;

// Reads the next Tango token at the read position: true when its kind is in
// accepted, else false after a report with message badKind.
bool NextToken(PtReader &reader, int accepted, uint16_t badKind);

} // namespace tr
