// The reader of a PADS ASCII file, shared by the extractor and the
// back-annotator: the next non-empty line with the section it opens, the
// running line checksum that ties a board to the file it was made from, the
// table of section keywords and handlers that walks the file, and the
// report of a problem at the current line.
//
// Lines are read whole (a line of any length is one line), trimmed at their
// end, and empty ones are left out. The first keyword line of a file is
// read up to its first hyphen as well as its first blank, so that a header
// such as "!PADS-POWERPCB-..." opens the "!PADS" section. The back-annotator
// sets an echo: empty lines and *REMARK* lines reach its output as the
// reader meets them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "translators/common/text_source.h"

namespace pads {

// A section handler reads its section's lines and returns the slot of the
// keyword line that ended it, 0 to end the walk, below 0 when it failed.
using SectionHandler = int (*)();

inline constexpr int kSlots = 23;
// The section slots the runs name.
enum Slot : int {
  kSignal = 1,
  kRemark = 2,
  kPads = 3,
  kPcb = 6,
  kPart = 12,
  kConnection = 13,
  kRoute = 14,
  kEnd = 15,
  kPads2000 = 16,
  kCalosAdv = 17,
  kPour = 18,
  kMisc = 21,
  kBangPads = 22,
};

// The keyword of each slot, and whether its lines are dropped.
extern const char *const kKeywords[kSlots];
bool SlotIsSkipped(int slot);
// The order in which the runs fill the table.
extern const int kFillOrder[kSlots];

struct Reader {
  tr::TextSource own;         // the source the reader opened itself
  tr::TextSource *src = &own; // the source read: its own, or one lent to it
  bool open = false;
  std::string current;     // the last line LineIn returned
  uint32_t lineNumber = 0; // physical lines read
  bool firstKeywordSeen = false;
  int errorLine = 16; // next status line of LogLineError
  int errorCount = 0;
  int warningCount = 0;
  uint16_t endMessage = 0; // status line 0 at the end of the file
  FILE *echo = nullptr;    // the back-annotator's output
  bool echoEmpty = true;   // empty lines are echoed while set
  // A run that keeps words of its lines as board names sets the longest
  // line it takes; a longer one ends the reading, said with message
  // tooLongMessage, and is remembered so that the run can refuse the file.
  size_t longestLine = 0; // 0: any length
  uint16_t tooLongMessage = 0;
  bool lineTooLong = false;
  SectionHandler handler[kSlots] = {};
};

// The reader of this run.
Reader &TheReader();
// Starts a run's reader over: nothing open, counts and checksum at their
// start, the table empty.
void ResetReader(uint16_t endMessage);

// Opens name and reads its first line: its slot in firstSlot. False, with
// nothing open, when the file cannot be opened.
bool OpenInput(const char *name, int *firstSlot);
// Reads source, opened by the caller, from where it stands; the running
// checksum is the source's own.
void AttachInput(tr::TextSource &source);
void CloseInput();
// The next non-empty line into the reader's current line: 0 for an
// ordinary line and at the end of the file, else the slot of its keyword.
int LineIn();
// The running checksum, as the "CheckSum" note stores it.
inline int16_t Checksum() { return int16_t(TheReader().src->checksum); }

// Reports a problem: the message, then the line number and the current
// line, each on the next error status line and in the log.
void LogLineError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Reports a problem the run goes on after: said like an error, counted
// apart, so that it fails no section.
void LogLineWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Stores slot's handler; 0 for a slot outside the table (said with message
// refusedMessage).
int AddSection(int slot, SectionHandler handler, uint16_t refusedMessage);

// The units word of a header line: what follows the last hyphen of its
// first word (the whole word without one).
std::string UnitsWord(const std::string &line);

// The number in a layer-map key ("LAYER12" gives 12): its first run of
// digits, read no further than past 1000; 0 without one.
int LayerKeyNumber(const char *key);

// The name a "DEFAULT" map value stands for on layer n of maxLayer: TOP on
// layer 1, BOT on the highest, the next inner layer's name (innerCounter
// counts them) between them while innerLimit allows; word stays as it is
// otherwise.
void DefaultLayerName(std::string &word, int n, int maxLayer, int &innerCounter, int innerLimit);

} // namespace pads
