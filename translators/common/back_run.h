// The run of a format back-annotator, around its format's copy.
//
// Every back-annotator takes the board (first argument), the foreign file
// it was made from (second) and the output (third; ".rou" by default), each
// from the command line or a dialog; loads the board; lets its format read
// the board's notes and set up; copies the foreign file line by line
// through the text source to the output, which its format rewrites on the
// way; and compares the source's running checksum with the board's
// "CheckSum" note. The output is written to a temporary file and appears
// under its name only when it was written whole; the source and the board
// stay unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "translators/common/board_notes.h"
#include "translators/common/run_names.h"
#include "translators/common/text_source.h"

namespace tr {

struct BackSetup {
  FileAsk board;           // the board that was changed
  FileAsk source;          // the foreign file the board was made from
  FileAsk output;          // the copy written
  ChecksumRule checksum;   // the format's running checksum
  NoteOrder checksumNote;  // which "CheckSum" note holds
  bool warnWithoutNote;    // a board without the note counts as changed
  uint16_t loadFailed;     // message box: the board did not load
  NameFormat boardStatus;  // status line 2: the board being loaded
  NameFormat sourceStatus; // status line 3: the source being read
  NameFormat outputStatus; // status line 4: the output being written
  NameFormat sourceFailed; // fatal: the source cannot be opened
  NameFormat outputFailed; // fatal: the output cannot be created
  NameFormat closeFailed;  // fatal: the output could not be written whole
  NameFormat changed;      // message box: the source differs from the board's
  NameFormat nameTooLong;  // status line 7: a name that cannot take its extension
};

struct BackNames {
  std::string board, source, output;
};

// The format's part of the run. prepare runs with the board loaded (notes,
// layer map): 0 ends the run as not done, having said why. copy reads the
// open source (its first line not yet read) and writes the output.
struct BackFormat {
  int (*prepare)(const BackNames &names, void *context);
  void (*copy)(TextSource &source, FILE *output, void *context);
  void *context;
  // Whether the copy was made whole, asked after it when set: a copy that
  // was broken off (having said why) leaves no output, and the run is not
  // done.
  bool (*copied)(void *context) = nullptr;
};

// The run: 1 when the output was written (a changed source has been said);
// 0 when the copy failed (its output kept), when a dialog was cancelled, the
// board did not load, the format's preparation stopped, its copy was broken
// off or the output would replace the board or the source (said on status
// line 7, nothing written). A source or output that cannot be opened, and an
// output that cannot be written whole, are fatal.
int RunBackAnnotation(const BackSetup &setup, const BackFormat &format);

// The source of the last run, read to where the copy stopped: its line
// count and running checksum.
const TextSource &BackSource();

} // namespace tr
