// xchgback: a loaded board written, section by section, as a VKX file.
//
// The run (xchgback_run.cpp) takes the board and the output names, the
// sections to write, loads the board and frames the file; the section
// writers (xchgback_write.cpp) turn each chosen section into its records.
// The writers work on the board that is current in the library and use
// only the library's exported calls.
#pragma once

#include <cstdint>

namespace xchgback {

// The sections, one bit each.
enum Section : uint16_t {
  kHeader = 0x0001,
  kStrat = 0x0002,
  kLayers = 0x0004,
  kPadstacks = 0x0008,
  kSymbols = 0x0010,
  kPackages = 0x0020,
  kComponents = 0x0040,
  kNets = 0x0080,
  kRoutes = 0x0100,
  kObstacles = 0x0200,
  kTexts = 0x0400,
  kNotes = 0x0800,
  kReports = 0x1000,
  kErrors = 0x2000,
  kPinMaps = 0x4000,
  kApertures = 0x8000,
  kAllSections = 0xFFFF,
};

struct Options {
  bool v = false; // defaults too, true booleans as On
  bool n = false; // names in place of numbers
  bool t = false; // routes as rebuilt pieces (SEG) in place of C records
};

// The run function of the program: 1 when the file was written, 0 when a
// dialog was cancelled.
int RunInterchangeBack();

// The section dialog's answer when it is closed with OK: the All box gives
// every section, otherwise the bits of the checked boxes. checked(id) says
// whether the box of message id is checked.
uint16_t SectionMask(bool (*checked)(int id, void *data), void *data);

// Writes the records of the sections of mask (the frame around them is the
// caller's) for the current board, whose header has been repaired. Returns
// the number of values written as the word Error.
int WriteSections(uint16_t mask, const Options &options);

} // namespace xchgback
