// The Protel and Tango line reader and the Tango token reader.
#include "translators/common/pt_reader.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "translators/common/source_file.h"
#include "translators/common/status_lines.h"

namespace tr {

void PtReset(PtReader &reader, const PtVariant &variant) {
  // Closed first, because the assignment below overwrites the source that holds the open file. The
  // reader keeps a pointer to variant, which must outlive its use.
  CloseInput(reader.src);
  reader = PtReader{};
  reader.variant = &variant;
  reader.src.sum = &kSumTrimmedLine;
  reader.nextErrorLine = variant.firstErrorLine;
}

bool PtOpen(PtReader &reader, const char *name) {
  // The checksum runs on over successive files: the callback puts it back before the first line is
  // read and summed, and a failed open puts it back too.
  const uint16_t cs = reader.src.checksum;
  reader.src.sum = &kSumTrimmedLine;
  reader.endOfInput = false;
  bool opened = OpenSourceFile(reader.src, name, [&] {
    reader.src.checksum = cs;
    ReadNextLine(reader);
  });
  if (!opened) reader.src.checksum = cs;
  return opened;
}

static void skipLeading(PtReader &reader) {
  reader.pos = 0;
  while (reader.pos < reader.line.size() && IsTrimmedByte(reader.line[reader.pos]))
    ++reader.pos;
}

// Holds back one line only: the next ReadNextLine returns the same line from its start, without
// reading, counting or echoing it again.
void PtUnreadLine(PtReader &reader) { reader.replay = true; }

bool ReadNextLine(PtReader &reader) {
  if (reader.replay) {
    reader.replay = false;
    skipLeading(reader);
    return true;
  }
  if (!reader.src.file) return false;
  // Read into a local, so at the end of input reader.line still holds the last line.
  std::string piece;
  if (!ReadLine(reader.src, piece, kPtLineMax)) {
    reader.endOfInput = true;
    CloseInput(reader.src);
    return false;
  }
  // The source has summed the trimmed piece by the same rule.
  while (!piece.empty() && IsTrimmedByte(piece.back()))
    piece.pop_back();
  reader.line = std::move(piece);
  const PtVariant &v = *reader.variant;
  if (DebugMode && v.debugFormat && v.debugBeforeSkip)
    OutFormat(v.debugFormat, reader.line.c_str());
  skipLeading(reader);
  ++reader.lineNumber;
  if (DebugMode && v.debugFormat && !v.debugBeforeSkip)
    OutFormat(v.debugFormat, reader.line.c_str());
  return true;
}

void LogLineError(PtReader &reader, const char *format, ...) {
  const PtVariant &v = *reader.variant;
  // The line itself may be as long as the buffer: both report lines are
  // formatted with their bound and cut there.
  std::vector<char> text(v.reportSize);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  ErrorLine(reader.nextErrorLine, text.data());

  // A message from the language table must take a long and a string in this order, as the built-in
  // one does.
  const char *second = v.lineMessage ? LangStr(v.lineMessage) : "Line #%ld --> %s";
  std::snprintf(text.data(), text.size(), second, long(reader.lineNumber), reader.line.c_str());
  std::string shown(text.data());
  if (!shown.empty() && shown.back() == '\n') shown.pop_back();
  ErrorLine(reader.nextErrorLine, shown.c_str());
  if (v.countErrors) ++reader.errorCount;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

// Token kinds are bits and accepted is a mask of them. A token of another kind is logged with the
// badKind message, yet it stays consumed and readable in the token fields.
bool NextToken(PtReader &r, int accepted, uint16_t badKind) {
  r.tokenInt = 0;
  r.tokenText.clear();
  const std::string &s = r.line;
  while (r.pos < s.size() && s[r.pos] == ' ')
    ++r.pos;
  if (r.pos >= s.size()) {
    // The end of the line reads as kTokChar with empty text, which tells it from a real character.
    r.tokenKind = kTokChar;
  } else if (s[r.pos] == '"') {
    ++r.pos;
    while (r.pos < s.size() && s[r.pos] != '"') {
      // The backslash is kept and the byte after it is taken as it stands, so an escaped quote
      // does not end the string.
      if (s[r.pos] == '\\') {
        r.tokenText += s[r.pos++];
        if (r.pos >= s.size()) break;
      }
      r.tokenText += s[r.pos++];
    }
    if (r.pos < s.size()) ++r.pos;
    r.tokenKind = kTokString;
  } else if (isDigit(s[r.pos]) || s[r.pos] == '+' || s[r.pos] == '-') {
    const bool negative = s[r.pos] == '-';
    if (!isDigit(s[r.pos])) r.tokenText += s[r.pos++];
    uint32_t value = 0; // wraps as the 32-bit value does
    while (r.pos < s.size() && isDigit(s[r.pos])) {
      value = value * 10u + uint32_t(s[r.pos] - '0');
      r.tokenText += s[r.pos++];
    }
    // For -12 the digits give 12, negated here; 4294967295 wraps to -1, and a lone sign gives 0.
    r.tokenInt = int32_t(negative ? 0u - value : value);
    r.tokenKind = kTokInt;
  } else if (isLetter(s[r.pos])) {
    // An underscore ends a name: R1_A comes out as R1, _ and A.
    while (r.pos < s.size() && (isLetter(s[r.pos]) || isDigit(s[r.pos])))
      r.tokenText += s[r.pos++];
    r.tokenKind = kTokName;
  } else {
    r.tokenText += s[r.pos++];
    r.tokenKind = kTokChar;
  }
  if (r.tokenKind & accepted) return true;
  LogLineError(r, "%s", LangStr(badKind));
  return false;
}

} // namespace tr
