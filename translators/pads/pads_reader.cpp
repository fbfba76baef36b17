// The PADS line reader and section table.
#include "translators/pads/pads_reader.h"

#include <cctype>
#include <cstdarg>
#include <string>

#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "frame/status.h"
#include "translators/common/source_file.h"
#include "translators/common/status_lines.h"

namespace pads {

// The index of a word is its slot number, so the order has to agree with the Slot enum. Slot 0's
// word gives 0 like any unknown word.
const char *const kKeywords[kSlots] = {
    "********", "*SIGNAL*",     "*REMARK*", "*PADS",   "*SCHEMA",     "*CALOS",
    "*PCB*",    "*MATRIX*",     "*TEXT*",   "*LINES*", "*PARTDECAL*", "*PARTTYPE*",
    "*PART*",   "*CONNECTION*", "*ROUTE*",  "*END*",   "*PADS2000",   "*CALOSADV",
    "*POUR*",   "*CLUSTER*",    "*VIA*",    "*MISC*",  "!PADS"};

// Holds each slot from 0 to 22 once; 22 comes right after 3, and 21 between 14 and 15.
const int kFillOrder[kSlots] = {0,  1,  2,  3,  22, 4,  5,  6,  7,  8,  9, 10,
                                11, 12, 13, 14, 21, 15, 16, 17, 18, 19, 20};

bool SlotIsSkipped(int slot) { return slot == kRemark; }

namespace {

Reader g_reader;

// The keyword word of a line that begins with "*" or "!".
std::string keywordWord(const std::string &line, bool first) {
  size_t end = 0;
  // Only the first keyword line stops at a hyphen: "!PADS-X" gives "!PADS" there, but stays whole
  // on a later line and matches no slot.
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && !(first && line[end] == '-'))
    ++end;
  return line.substr(0, std::min<size_t>(end, 31));
}

// Compares whole words, case included. An unknown keyword gives 0, so LineIn hands its line on as
// an ordinary one.
int slotOf(const std::string &word) {
  for (int s = 0; s < kSlots; ++s)
    if (word == kKeywords[s]) return s;
  return 0;
}

void trimEnd(std::string &line) {
  while (!line.empty() && tr::IsTrimmedByte(line.back()))
    line.pop_back();
}

} // namespace

Reader &TheReader() { return g_reader; }

void ResetReader(uint16_t endMessage) {
  // Only a source the reader opened itself is closed; a lent one stays with its owner. This must
  // come before the assignment, which overwrites the open source.
  if (g_reader.open && g_reader.src == &g_reader.own) tr::CloseSource(g_reader.own);
  g_reader = Reader{};
  // The assignment copied a pointer into the temporary Reader's own source, so src must be aimed
  // at this reader's again.
  g_reader.src = &g_reader.own;
  g_reader.own.sum = &tr::kSumLineEndTrimmed;
  g_reader.endMessage = endMessage;
}

bool OpenInput(const char *name, int *firstSlot) {
  Reader &r = g_reader;
  r.src = &r.own;
  r.own.sum = &tr::kSumLineEndTrimmed;
  *firstSlot = 0;
  return tr::OpenSourceFile(r.own, name, [&] {
    // Set before LineIn, which returns 0 at once while nothing is open.
    r.open = true;
    *firstSlot = LineIn();
  });
}

// Changes only the source and the open flag; line number, counts and handlers carry on from
// before.
void AttachInput(tr::TextSource &source) {
  g_reader.src = &source;
  g_reader.open = source.file != nullptr;
}

void CloseInput() {
  tr::CloseInput(*g_reader.src);
  g_reader.open = false;
}

// Since 0 means both an ordinary line and the end, callers tell them apart by looking at the
// reader's open flag afterwards.
int LineIn() {
  Reader &r = g_reader;
  std::string line;
  for (;;) {
    if (!r.open) return 0;
    if (!tr::ReadLine(*r.src, line)) {
      // Closed at its end; the run's close later finds nothing open.
      CloseInput();
      frame::StatusLine(0, LangStr(r.endMessage));
      return 0;
    }
    // Counted before any line is dropped, so reported numbers match the lines of the file, empty
    // and remark lines included.
    ++r.lineNumber;
    trimEnd(line);
    if (line.empty()) {
      if (r.echo && r.echoEmpty) std::fputc('\n', r.echo);
      continue;
    }
    if (r.longestLine && line.size() > r.longestLine) {
      // Moved into current before the report, which prints the current line.
      r.current = std::move(line);
      LogLineError(LangStr(r.tooLongMessage), int(r.longestLine));
      r.lineTooLong = true;
      CloseInput();
      return 0;
    }
    int slot = 0;
    if (line[0] == '*' || line[0] == '!') {
      slot = slotOf(keywordWord(line, !r.firstKeywordSeen));
      r.firstKeywordSeen = true;
      if (SlotIsSkipped(slot)) {
        if (r.echo) std::fprintf(r.echo, "%s\n", line.c_str());
        continue;
      }
    }
    r.current = std::move(line);
    // The echoing reader of the back-annotator spells its debug line apart.
    if (r.echo)
      OutFormat("LineIn: %s checkSum %d", r.current.c_str(), int(Checksum()));
    else
      OutFormat("LineIn: %s CheckSum %d", r.current.c_str(), int(Checksum()));
    return slot;
  }
}

namespace {

void report(const char *text) {
  Reader &r = g_reader;
  tr::ErrorLine(r.errorLine, text);
  char where[512];
  std::snprintf(where, sizeof where, "Line #%ld --> %.400s", long(r.lineNumber), r.current.c_str());
  tr::ErrorLine(r.errorLine, where);
}

} // namespace

void LogLineError(const char *format, ...) {
  char text[240];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  report(text);
  ++g_reader.errorCount;
}

void LogLineWarning(const char *format, ...) {
  char text[240];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  report(text);
  ++g_reader.warningCount;
}

// Returns 1 when stored; a second call for the same slot replaces its handler.
int AddSection(int slot, SectionHandler handler, uint16_t refusedMessage) {
  OutFormat("token %d %s", slot, slot >= 0 && slot < kSlots ? kKeywords[slot] : "");
  if (slot < 0 || slot >= kSlots) {
    LogLineError("%s", LangStr(refusedMessage));
    return 0;
  }
  g_reader.handler[slot] = handler;
  return 1;
}

std::string UnitsWord(const std::string &line) {
  std::string word = line.substr(0, line.find_first_of(" \t"));
  size_t dash = word.rfind('-');
  return dash == std::string::npos ? word : word.substr(dash + 1);
}

int LayerKeyNumber(const char *key) {
  while (*key && !std::isdigit(static_cast<unsigned char>(*key)))
    ++key;
  long n = 0;
  // The limit is tested before each digit is added: "LAYER12345" stops at 1234, and no key gives
  // more than 10009, so n cannot overflow.
  while (std::isdigit(static_cast<unsigned char>(*key)) && n <= 1000)
    n = n * 10 + (*key++ - '0');
  return int(n);
}

// The inner number counts calls, not layers, so layers must come in ascending order: with maxLayer
// 4 they become TOP, IN1, IN2, BOT. The counter rises even past the limit.
void DefaultLayerName(std::string &word, int n, int maxLayer, int &innerCounter, int innerLimit) {
  if (n == 1)
    word = "TOP";
  else if (n == maxLayer)
    word = "BOT";
  else if (++innerCounter <= innerLimit)
    word = "IN" + std::to_string(innerCounter);
  OutFormat("setDefaultLayerName layer %d %s", n, word.c_str());
}

} // namespace pads
