// The run of a board-format extractor, around its format's reading.
//
// Every extractor takes the foreign file (first argument, or an open
// dialog) and the board file (second argument, or a save dialog), always
// asks for the template board in an open dialog in the program's DATA
// folder (the third argument only preselects it where the format says so),
// loads the template, hands the run to its format's reader, which fills the
// board and stores its notes, and saves the board. Nothing is written
// before the save: a run that ends early leaves no board file.
#pragma once

#include <cstdint>
#include <string>

#include "translators/common/run_names.h"

namespace tr {

struct ExtractSetup {
  FileAsk source;          // the foreign file
  FileAsk board;           // the board file written
  FileAsk templ;           // the template (its append is not used)
  bool templatePreselect;  // the third argument preselects the template
  int32_t dataFolderCode;  // ComErrExpect code when the DATA folder cannot be entered
  uint16_t templateFailed; // message box: the template did not load
  uint16_t saveFailed;     // message box: the board could not be saved
  NameFormat nameTooLong;  // status line 7: a name that cannot take its extension
};

struct ExtractNames {
  std::string source, board, templ;
};

// The format's reading, with the template loaded as the current board: 1
// when the board is to be saved, 0 when the run stops (having said why).
using ExtractRead = int (*)(const ExtractNames &names, void *context);

// The run: 1 when the board was saved; 0 when a dialog was cancelled, the
// board would replace the foreign file or the template (said on status
// line 7, before anything is read), the template did not load, the reading
// stopped or the save failed (each said as the setup gives).
int RunExtraction(const ExtractSetup &setup, ExtractRead read, void *context);

} // namespace tr
