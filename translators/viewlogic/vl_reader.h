// The ViewLogic extractor's sheet reader: one sheet file open at a time,
// read as text into tokens with their kind, one token pushed back, and the
// extractor's two-line error reports.
//
// Tokens end at a comma, a blank, a backquote, a tab or a line end; a
// comma, backquote or tab that ends a token is consumed with it, so an
// empty field between two commas is an empty number token. A lone "=" is
// never handed out. Each token remembers the line on which it starts: the
// grammar tells the lines of a record apart by it, so a token that stands
// right before a line end still belongs to its own line.
//
// The error reports go, line by line, to the next error status line (from
// line 13 on), to the log and to the run's report; the series of error
// lines counts on across the sheets of a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace viewlogic {

// Token kinds, as bits of a mask of the kinds a caller accepts.
inline constexpr int kTokEnd = 1;
inline constexpr int kTokName = 2;
inline constexpr int kTokNumber = 4;
inline constexpr int kTokAny = 15;

inline constexpr size_t kTokenMax = 80; // longer tokens are cut, with a warning

struct Token {
  std::string text;
  int kind = kTokEnd;
  int32_t value = 0; // of a number
  uint32_t line = 0; // the line on which it starts (the first line is 0)
};

// 1 when name was opened: the current character a blank, line 0, nothing
// pushed back, the end not met. 0 when it cannot be opened.
int VlOpen(const char *name);
// Closes the sheet; fatal 20201 (value 96) when none is open.
void VlClose();
// The next character into the current one; at the end of the file the end
// flag is set (a read error there is fatal, 20218 then 20213).
void VlGetChar();
// Skips to the line feed that ends the current line; it stays current.
// Reaching the end of the file makes the token the end of file.
void VlSkipLine();
// The next token; one of a kind not in mask is reported (20227) and kept.
void VlGetToken(int mask);
// The current token is handed out again by the next VlGetToken. An empty
// token is not kept; a second push keeps only the last.
void VlUngetToken();
// The current token.
Token &VlTok();
// The line counter: line feeds read since the sheet was opened.
uint32_t VlLine();
// Whether the end of the current sheet was read.
bool VlAtEnd();

// The two-line error report of text and the current line.
void VlError(const char *text);
// VlError, then the fatal error 20213. Never returns.
[[noreturn]] void VlFatal(const char *text);

// Where the reports' lines go besides the status lines and the log: the
// run's report, or null when there is none.
void VlSetReport(FILE *report);
// Writes text and a line end to the report, when there is one.
void VlReportLine(const char *text);
// The reader as a fresh program has it: no sheet, error lines from 13 on.
void VlReset();

} // namespace viewlogic
