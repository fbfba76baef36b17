// The steps that both netlist extractors' runs take around their grammar:
// settling the file names, opening the input, beginning and ending the
// netlist file.
//
// A run that cannot open its input ends in a fatal error; one whose output
// cannot be created or written returns "not done" after saying why, and
// leaves no file that passes for a netlist.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netlist {

using TextFormat = int (*)(char *dst, size_t size, const char *name);

struct RunSetup {
  uint16_t openTitle;        // message: the open dialog's title
  const char *openFilter;    // its "name|pattern" filter
  const char *openExtension; // its default extension
  bool openPattern;          // the open dialog starts from "*.net"
  uint16_t saveTitle;        // message: the save dialog's title
  const char *saveFilter;
  const char *saveExtension;
  TextFormat noInput; // fatal text: the input cannot be opened
  TextFormat reading; // status line 2: the input being read
  TextFormat written; // status line 7: where the netlist went
  int32_t closeCode;  // fatal code of a close without an input
  int16_t closeValue; // ... and its value
};

// Takes the input and output names (from the command line, with ".NET" and
// ".VKN" appended when they have no extension, or from the dialogs), opens
// the input and begins the netlist file. 1 when the grammar may run; 0 when
// a dialog was cancelled, or the output cannot be created or names the
// input itself (said on status line 7). An input that cannot be opened is
// fatal.
int BeginRun(const RunSetup &setup);

// Closes the input, ends the netlist file and shows where it went on
// status line 7. 1 when the file is whole in its place; 0 (said on status
// line 7) when it could not be written.
int EndRun(const RunSetup &setup);

// The number of the next component, or net: count + 1, now counted in count.
// A number past tr::kNumberMax is fatal (NetlistFatal with "Too many
// components", message 10251, or "Too many nets", 10252).
int NextCompNumber(int &count);
int NextNetNumber(int &count);

} // namespace netlist
