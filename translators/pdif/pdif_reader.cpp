// The PDIF reader: lines, tokens, coordinates, blocks and attributes.
#include "translators/pdif/pdif_reader.h"

#include <cstring>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"

namespace pdif {
namespace {

// Splits PDIF text into lines, tokens and nested blocks, using one reader that the parsing code
// shares. The usual path is FindKeyword to enter a listed block, ReadInt, ReadCoord or NextToken
// for its values, and SkipBlock to leave it. Attribute brackets met on the way update the reader's
// current width, layer and text settings. PdifOpen must come first, since it loads the first line.
// Most calls end in SkipBlanks, so the cursor rests on the next significant character, reading
// further lines as needed.
Reader g_reader;

constexpr size_t kTokenMax = 255;

// The test has to pass before here() is called, which indexes the line without a check.
bool atEnd(const Reader &r) { return r.cursor >= r.line.size(); }
char here(const Reader &r) { return r.line[r.cursor]; }

// Characters beyond the limit are dropped and tokenCut is set, but the cursor still moves through
// the whole token.
void appendToken(Reader &r, char c) {
  if (r.token.size() < kTokenMax)
    r.token += c;
  else
    r.tokenCut = true;
}

// A quoted token: the cursor is on its opening quote. A line end inside the
// quotes goes on at the next line's first token byte; a backslash at the very
// end of a line ends the token, as nothing follows it to be taken literally.
void quotedToken(Reader &r) {
  ++r.cursor;
  for (;;) {
    if (atEnd(r)) {
      // Skips empty lines and lines that begin with a comment before the token goes on.
      do
        readNextLine();
      while (atEnd(r) || here(r) == '%');
      continue;
    }
    char c = here(r);
    ++r.cursor;
    if (c == '"') return;
    if (c == '\\') {
      if (atEnd(r)) return;
      char next = here(r);
      ++r.cursor;
      appendToken(r, next == 'b' ? ' ' : next);
      continue;
    }
    appendToken(r, c);
  }
}

bool endsWord(char c) { return c == ' ' || c == '{' || c == '[' || c == ']' || c == '}'; }

void plainToken(Reader &r) {
  while (!atEnd(r) && !endsWord(here(r))) {
    char c = here(r);
    ++r.cursor;
    // "\b" becomes a blank. Any other escape keeps its backslash and takes the next character
    // without testing it, so A\{B remains one token.
    if (c == '\\' && !atEnd(r)) {
      char next = here(r);
      ++r.cursor;
      if (next == 'b') {
        appendToken(r, ' ');
        continue;
      }
      appendToken(r, c);
      c = next;
    }
    // Plain words are folded to upper case, so keywords match however they are typed; quoted text
    // keeps its case.
    appendToken(r, c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
}

// Everything up to the next "]" (line ends and comments read on), which is
// consumed.
void skipToBracketEnd(Reader &r) {
  for (;;) {
    if (atEnd(r) || here(r) == '%') {
      readNextLine();
      continue;
    }
    if (here(r) == ']') {
      ++r.cursor;
      return;
    }
    ++r.cursor;
  }
}

// An attribute bracket, the cursor after its "[". Inside a skipped block
// only the width is taken.
void attributeBracket(Reader &r, bool all) {
  // The bracket's own tokens are read plainly: a bracket in a bracket is
  // not opened, so no text nests the reader deeper than one level.
  ++r.bracketDepth;
  SkipBlanks();
  NextToken();
  // Copied, because reading the value overwrites r.token.
  const std::string key = r.token;
  if (key == "WD") {
    r.attr.width = ReadCoord();
  } else if (all && key == "LY") {
    NextToken();
    r.attr.layerName = r.token;
    r.attr.layerMask = Ext2IntLev(r.attr.layerName);
  } else if (all && key == "TS") {
    r.attr.textSize = ReadCoord();
  } else if (all && key == "TR") {
    r.attr.textRot = int16_t(ReadInt());
  } else if (all && key == "TM") {
    NextToken();
    r.attr.textMirror = r.token == "Y";
  }
  // Passes over whatever is left, which also disposes of unknown keys.
  skipToBracketEnd(r);
  --r.bracketDepth;
}

// Where a value is read, a nested block is skipped and an attribute bracket
// applied, so that a reader of values always moves on.
void passStructure(Reader &r) {
  // The depth test stops the recursion from NextToken through attributeBracket back to here.
  while (r.bracketDepth == 0 && !atEnd(r)) {
    const char c = here(r);
    if (c == '{') {
      ++r.cursor;
      SkipBlock();
    } else if (c == '[') {
      ++r.cursor;
      attributeBracket(r, true);
      SkipBlanks();
    } else if (c == ']') {
      ++r.cursor;
      PdifLineErrorMsg(45902);
      SkipBlanks();
    } else {
      // A closing brace is left in place. A value read there gets an empty token, hence 0 as a
      // number, and the reader stays inside its block.
      return;
    }
  }
}

// Positions count from 1, so FindKeyword can use 0 for the end of a block. Words must match in
// full.
bool inList(const std::string &word, const char *list, int &index) {
  index = 0;
  for (const char *p = list;;) {
    ++index;
    const char *comma = std::strchr(p, ',');
    size_t len = comma ? size_t(comma - p) : std::strlen(p);
    if (word.size() == len && word.compare(0, len, p, len) == 0) return true;
    if (!comma) return false;
    p = comma + 1;
  }
}

} // namespace

Reader &TheReader() { return g_reader; }

void ResetReader() {
  // The source is closed before the assignment wipes the state that refers to it.
  tr::CloseSource(g_reader.src);
  g_reader = Reader{};
}

int PdifOpen(const char *path) {
  Reader &r = g_reader;
  r.src.sum = &tr::kSumTrimmedLine;
  if (!tr::OpenSource(r.src, path)) return 0;
  // The running checksum continues from the value the reader already holds.
  r.src.checksum = r.checksum;
  // Set before the first read, because readNextLine treats a closed reader as the end of input.
  r.open = true;
  r.line.clear();
  r.cursor = 0;
  readNextLine();
  return 1;
}

void PdifClose() {
  tr::CloseSource(g_reader.src);
  g_reader.open = false;
}

void readNextLine() {
  Reader &r = g_reader;
  r.previous = r.line;
  // Running out of lines is an error that names the current section. Callers do not test for the
  // end of input themselves.
  if (!r.open || !tr::ReadLine(r.src, r.line)) {
    char text[512];
    kv::MsgFormat<45901>(text, sizeof text, r.section.c_str());
    SwError("%s", text);
  }
  r.checksum = r.src.checksum;
  if (DebugMode) OutFormat("readNextLine: %s", r.line.c_str());
  // Trims the end of the line and puts the cursor on the first character that is not trimmed, or
  // at the end of an empty line.
  while (!r.line.empty() && tr::IsTrimmedByte(r.line.back()))
    r.line.pop_back();
  r.cursor = 0;
  while (!atEnd(r) && tr::IsTrimmedByte(here(r)))
    ++r.cursor;
  ++r.lineNumber;
}

void PdifReport(const char *text) { tr::ErrorLine(g_reader.statusLine, text); }

// Reports the line and then the message with its section, and counts both as one error. Control
// returns to the caller, so parsing can go on.
void PdifLineError(const char *message) {
  Reader &r = g_reader;
  std::string text = "Error on line " + std::to_string(r.lineNumber) + ": " + r.line;
  tr::ErrorLine(r.statusLine, text.c_str());
  text = std::string(message) + " in " + r.section + " section";
  tr::ErrorLine(r.statusLine, text.c_str());
  ++r.errors;
}

void PdifLineErrorMsg(uint16_t id) { PdifLineError(LangStr(id)); }

// Afterwards the cursor is on a character that is neither a blank nor the start of a comment,
// possibly several lines further on.
void SkipBlanks() {
  Reader &r = g_reader;
  for (;;) {
    while (!atEnd(r) && here(r) == ' ')
      ++r.cursor;
    if (!atEnd(r) && here(r) != '%') return;
    readNextLine();
  }
}

// Handles structure first, then reads one token and moves to the next significant character. That
// last step lets MoreInBlock judge by a single character.
void NextToken() {
  Reader &r = g_reader;
  passStructure(r);
  r.token.clear();
  r.tokenCut = false;
  if (!atEnd(r)) {
    if (here(r) == '"')
      quotedToken(r);
    else
      plainToken(r);
  }
  SkipBlanks();
}

int32_t LeadingInt(const std::string &text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < INT32_MAX) v = v * 10 + (text[i] - '0');
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(negative ? -v : v);
}

int32_t ReadInt() {
  NextToken();
  return LeadingInt(g_reader.token);
}

int32_t ReadCoord() {
  Reader &r = g_reader;
  NextToken();
  const std::string &t = r.token;
  size_t i = 0;
  int64_t sign = 1;
  if (i < t.size() && t[i] == '-') {
    sign = -1;
    ++i;
  }
  // Kept far below what the scale could carry past 32 bits.
  constexpr int64_t kLimit = int64_t(1) << 40;
  int64_t whole = 0, fraction = 0;
  int fractionDigits = 0;
  bool point = false, reportedDigits = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') {
      // A foreign character is reported and ends the number; the digits before it still count.
      PdifLineErrorMsg(45903);
      break;
    }
    if (!point) {
      if (whole < kLimit) whole = whole * 10 + (c - '0');
      continue;
    }
    // A third decimal is dropped and reported once per number.
    if (fractionDigits == 2) {
      if (!reportedDigits) PdifLineErrorMsg(45904);
      reportedDigits = true;
      continue;
    }
    fraction = fraction * 10 + (c - '0');
    ++fractionDigits;
  }
  int64_t value = whole;
  // From version 6 on the value is in hundredths: "12.5" gives 1250, "12.05" gives 1205 and "12"
  // gives 1200. Earlier versions ignore the decimals, so "12.5" gives 12. The scale is applied
  // afterwards.
  if (r.version >= 6) value = whole * 100 + (fractionDigits == 1 ? fraction * 10 : fraction);
  value = value * sign * r.scale;
  // An out-of-range result is reported and replaced by the nearest limit.
  if (value > kCoordMax || value < -kCoordMax) {
    PdifLineErrorMsg(45965);
    value = value > 0 ? kCoordMax : -kCoordMax;
  }
  return int32_t(value);
}

bool MoreInBlock() { return !atEnd(g_reader) && here(g_reader) != '}'; }

// Expects the cursor inside the block, its opening brace already consumed, and ends behind the
// matching closing brace. Nested blocks are counted by depth.
void SkipBlock() {
  Reader &r = g_reader;
  int depth = 1;
  bool quoted = false;
  while (depth > 0) {
    if (atEnd(r)) {
      readNextLine();
      quoted = false;
      continue;
    }
    char c = here(r);
    ++r.cursor;
    switch (c) {
    case '\\':
      // The escaped character is stepped over, so an escaped brace or quote does not count.
      if (!atEnd(r)) ++r.cursor;
      break;
    case '"':
      quoted = !quoted;
      break;
    case '%':
      // Outside quotes a percent sign drops the rest of the line; inside them it is text.
      if (!quoted) r.cursor = r.line.size();
      break;
    case '{':
      ++depth;
      break;
    case '}':
      --depth;
      break;
    case '[':
      attributeBracket(r, false);
      break;
    default:
      break;
    }
  }
  SkipBlanks();
}

// Enters the next listed block of the current level and returns its position in the list, with the
// cursor behind the keyword. The caller then has to consume that block. A result of 0 means the
// current block's closing brace has been consumed, so no SkipBlock may follow for it.
int FindKeyword(const char *list) {
  Reader &r = g_reader;
  for (;;) {
    SkipBlanks();
    char c = here(r);
    if (c == '[') {
      ++r.cursor;
      attributeBracket(r, true);
    } else if (c == ']') {
      ++r.cursor;
      PdifLineErrorMsg(45902);
    } else if (c == '{') {
      ++r.cursor;
      SkipBlanks();
      NextToken();
      int index = 0;
      if (inList(r.token, list, index)) return index;
      // An unlisted block is skipped whole, nested ones included.
      SkipBlock();
    } else if (c == '}') {
      ++r.cursor;
      SkipBlanks();
      return 0;
    } else {
      // A loose word between blocks is read and dropped.
      NextToken();
    }
  }
}

} // namespace pdif
