// The PDIF reader: a PDIF file (and the pad-definition file, written in the
// same grammar) as lines, tokens, coordinates and keyword blocks.
//
// PDIF is a nest of blocks, "{KEYWORD contents}", whose contents are tokens
// (words, numbers, quoted strings), nested blocks and attribute brackets
// ("[LY COMP]", "[WD 10]") that set the layer, width and text attributes of
// the graphic items after them until they are given again. A "%" where a
// token could begin makes the rest of the line a comment.
//
// There is one reader, open on one file at a time. It owns the running line
// checksum (each line summed without the bytes of signed value 32 or less at
// either end), which goes on from the PDIF file into the pad-definition file
// as the line number does; the error count is the run's and is never reset,
// so the errors of both files are summed up at the end of the run. Lines are
// read whole, however long: the checksum is defined on whole lines.
//
// Reading past the end of the file is fatal (message 45901 with the section
// path): every caller of the reader searches blocks that must be closed.
#pragma once

#include <cstdint>
#include <string>

#include "translators/common/text_source.h"

namespace pdif {

// The attributes in force, set by attribute brackets.
struct Attributes {
  std::string layerName;   // PDIF layer of the last LY
  int32_t layerMask = 0;   // its board layers as the layer map gives them
  int32_t width = 0;       // WD
  int32_t textSize = 0;    // TS
  int16_t textRot = 0;     // TR, in quarter turns
  bool textMirror = false; // TM "Y"
};

struct Reader {
  tr::TextSource src;
  bool open = false;
  std::string line;     // the current line, its trimmed end removed
  std::string previous; // the line before it
  size_t cursor = 0;
  std::string token;
  bool tokenCut = false; // the last token was longer than it holds
  std::string section;   // what is being parsed, for messages
  uint32_t lineNumber = 0;
  uint32_t errors = 0; // line errors of the run
  int statusLine = 17; // the next status line a report takes
  Attributes attr;
  int version = 0;    // PDIF version: 6 and later give hundredths
  int32_t scale = 60; // database units per PDIF unit (or hundredth)
  uint16_t checksum = tr::kChecksumStart;
  int bracketDepth = 0; // inside an attribute bracket
};

// The largest coordinate read: a few of them added up stay within 32 bits.
inline constexpr int32_t kCoordMax = (1 << 29) - 1;

// The one reader of the program.
Reader &TheReader();
// Starts the reader over as a program start would (tests, fuzzing).
void ResetReader();

int PdifOpen(const char *path);
void PdifClose();
void readNextLine();
// Reports a problem on the current line on the next status lines and in
// the log, and counts it.
void PdifLineError(const char *message);
// The same, with a message of the control file.
void PdifLineErrorMsg(uint16_t id);
// A report on the next status line and in the log, uncounted.
void PdifReport(const char *text);

void SkipBlanks();
void NextToken();
int32_t ReadCoord();
// The next token as a decimal integer: its leading digits, with a sign.
int32_t ReadInt();
bool MoreInBlock();
void SkipBlock();
int FindKeyword(const char *list);

// The leading decimal digits of text with an optional minus, as atol reads
// them, saturated to 32 bits.
int32_t LeadingInt(const std::string &text);

} // namespace pdif
