// The CadStar line reader: the one way both CadStar programs take their
// source. It hands out lines with the blanks before them skipped, keeps the
// running checksum over every byte it reads (line feeds included, a carriage
// return before a line feed unseen, Ctrl-Z the end), lets a section reader
// leave the line that ended its section for the next one (the pending
// flag), reads the file's numbers and reports line errors with the line.
//
// Readers see a line cut to 100 characters, as the format's lines are; the
// whole line stays available to the back-annotator, which copies lines
// unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "translators/common/text_source.h"

namespace cadstar {

// Database units per thousandth of the file's numbers.
inline constexpr int32_t kUnit = 60;
// The longest line a section reader looks at.
inline constexpr size_t kLineMax = 100;

struct Reader {
  tr::TextSource own;         // the file the extractor opens
  tr::TextSource *src = &own; // the file being read
  std::string whole;          // the last line as read, without its line end
  std::string line;           // the same, cut to kLineMax characters
  size_t at = 0;              // where the current line starts (its first non-blank)
  bool pending = false;
  int16_t endCode = 0; // -1 once the data have ended
  int32_t lineNumber = 0;
  int32_t errors = 0;             // line errors and warnings reported
  int statusLine = 15;            // the next line-error status line
  uint16_t errorMessage = 5615;   // "line N: text" that follows each error
  uint16_t warningMessage = 5610; // a warning's own line
  bool warningShowsLine = false;  // each warning also logs the line's text
};

// The reader of the running program.
Reader &TheReader();

// A blank: every byte whose signed value is 32 or less.
inline bool IsBlank(char c) { return int8_t(c) <= 32 && c != '\0'; }

// Opens name and starts the reader over (the checksum goes on across
// files, as it starts once per program). False when it cannot be opened.
bool OpenCadstarFile(const char *name);
void CloseCadstarFile();
// Reads src, opened by the caller (its running checksum is the caller's),
// from its start.
void UseSource(tr::TextSource &src);

// The current line: its first non-blank character on.
const char *Current();
// The current line as read whole, from its first non-blank character.
std::string WholeCurrent();

// The next line, made current and pending; false at the end of the data.
bool nextLine();
// A non-empty line, trimmed at its end, current and pending; false at the
// end. A pending line is taken as it is.
bool nextDataLine();
// The next line (the pending one first) whose first character is one of
// set, left pending; lines before it are consumed. False at the end.
bool findLineStart(const char *set);

const char *skipWhite(const char *text);
const char *skipWord(const char *text);

// The number readers of the format. ok: 1 read, 0 nothing, -1 a bad
// character; anything but 1 counts in errors and gives back the text after
// its blanks.
const char *readInt(const char *text, int16_t &value, int16_t &ok, int32_t &errors);
// A decimal of at most three places, in thousandths; one above 32.767 is
// reported (message 5640) and reads as 0.
const char *ParseDec2Mils(const char *text, int16_t &value, int16_t &ok, int32_t &errors);

// Whether text begins with one of the format's 25 section names (the
// characters after a section line's point).
bool isCadstarSection(const char *text);

// A line error: text on the next error status line and in the log, then
// the line number and the line, counted.
void LogLineError(const char *text);
// A warning: the text with the line number, counted.
void LineWarning(const char *text);

} // namespace cadstar
