// The engineering-change run: its state, its two reports and the order of
// its stages.
//
// ecomerge loads file A (the board or template to change) as the current
// database, reads file B (a netlist file, or a second board) into its own
// store, pairs and merges, and writes every change to the listing (.LIS)
// and every error to the error report (.ERR). The run-wide error count
// decides between saving the merged board and the failure path, on which
// nothing of the merge is kept.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/core/records.h"
#include "platform/files.h"

namespace eco {

// The mode switches, read once at the start of the run.
struct Switches {
  bool x = false; // board-to-board
  bool r = false; // attribute mode
  bool n = false; // keep what file B lacks
  bool v = false; // override attributes (r sets it too)
  bool c = false; // override component coordinates
  bool b = false; // quiet
};

// One of the two text reports: written through a temporary file that takes
// the report's name only when it was closed whole.
struct Report {
  std::string name;
  platform::OutputFile file;
  bool open = false;
};

struct RunState {
  Switches sw;
  int fileBHeap = 0;
  int workHeap = 0;
  std::string fileA;
  std::string fileB;
  bool listingNamedInDialog = false;
  Report listing;
  Report errors;
  // Counted in 32 bits: a count that wrapped to 0 would let a broken merge
  // be saved as clean.
  int32_t errorCount = 0;
  int32_t defaultUserDiv = 60;
  int16_t spinner = 0;
  // File A's header as loaded: its counts bound the file-A side of the
  // cross-index tables, its units and origin drive the unit conversion.
  Db headerA{};
};

// The one run of the process.
RunState &Run();
// Forgets everything of a previous run (tests run several in one process).
void ResetRun();

// The report lines. printf-style; a line feed ends each line as the text
// files of the suite have it.
void ListLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ErrLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same text to the listing and then to the error report.
void BothLines(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One more error of the run.
void CountError();
// The closing count line: "No errors found", "1 error found", "N errors
// found".
std::string CountLine(int32_t count);

// The run function of ecomerge: 1 after a merge without errors that was
// saved, 0 otherwise.
int EcoRun();
// Reads the default user divisor from [SCHGLOBAL]; 1 when the settings file
// was read and closed without error.
int EcoReadSchGlobal();
// Loads file A, opens file B and both reports, writes the report heads.
int EcoOpenFiles();
// Saves the merged board under the name derived from the listing; out gets
// the name. 1 when saved.
int EcoSaveResult(std::string &out);
// The failure path's rewrite of file A: only its history attribute
// changes, and only when it has one. out gets file A's name. 1 when file A
// was left as it was or rewritten whole.
int EcoSaveHistory(std::string &out);
// The next frame of the progress bar: 75 characters.
void EcoSpinner(char *text);

} // namespace eco
