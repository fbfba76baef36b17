// Part files: "user.prt" and "system.prt", text files that map a part name
// to the name of its footprint, one mapping a line:
//     74LS00 - DIP14
// (the part, a separator, the footprint). A line of "!" first is a comment.
//
// This module owns the tokenizer of such lines and the lookup of a part.
// Each part file is read once in a run into a map that holds the outcome of
// its lines: the last matching line of a file wins, a match in "user.prt"
// hides every line of "system.prt". A program that writes a part file
// calls PrtForget so that the next lookup reads it again.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdio>
#include <string>

namespace kv {

// One line of a part file and the tokenizer's place in it.
struct PrtLine {
  std::string text;
  size_t pos = 0;
  bool cutAtNul = false; // a NUL byte ended the text (what followed it is dropped)
};

// The next line of the text file that holds a mapping: blanks, tabs and
// line ends at its end removed, empty lines and lines whose first character
// is "!" skipped. A line is read whole, however long. 1 for a line, 0 at
// the end of the file.
int PrtReadLine(FILE *file, PrtLine &line);

// The next token of the line: blanks and control characters before it are
// skipped; it runs to the end of the line, a tab, a comma or a blank; after
// it one comma, then one blank, then one tab are passed over. A token may
// be empty between two commas. 1 for a token, 0 at the end of the line.
int PrtNextToken(PrtLine &line, std::string &token);

// The lookup of part (case counts) in one part file, found under its
// upper-cased name: 1 when a line maps the part, and then the footprint of
// the last such line that names one in result (a line without a footprint
// leaves result as it was); 0 when no line does or the file cannot be
// found or read (the log says which, at every such lookup).
int PrtScanFile(const char *file, const char *part, std::string &result);

// PrtScanFile of "user.prt", then, without a match there, of "system.prt".
int PrtFindFootprint(const char *part, std::string &result);

// Forgets every part file read so far.
void PrtForget();

} // namespace kv
