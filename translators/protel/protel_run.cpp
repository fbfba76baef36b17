// The Protel extractor's run: names, template, pre-pass, the record loop,
// the board notes and the reconnection of every net.
#include "translators/protel/protel_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/obspieces/collect.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "translators/common/extract_run.h"
#include "translators/common/keyword_table.h"
#include "translators/common/source_file.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_nets.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// Runs the import over two readings of the same file. RunProtelImport hands readProtel to the
// shared extraction frame; readProtel clears the state and the board's nets, then lets PreProcess
// check the header, set up layers and units and number the nets. Mainloop opens the file again and
// sends each record to its handler by keyword. The handlers take no arguments and share the one
// State behind St(), where the current token and line live. Nets are reconnected only after all
// copper has been stored.
constexpr tr::PtVariant kVariant = {.lineMessage = 58311,
                                    .debugFormat = "ReadNexLine: %s",
                                    .debugBeforeSkip = true,
                                    .reportSize = 200,
                                    .countErrors = true,
                                    .firstErrorLine = 17};

// Designated members have to stay in the order in which the struct declares them.
const tr::ExtractSetup kSetup = {
    .source = {.title = 58447,
               .filter = "PCB|*.pcb",
               .extension = ".pcb",
               .append = ".PCB",
               .pattern = "*.PCB"},
    .board = {.title = 58449,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = nullptr},
    .templ = {.title = 58451,
              .filter = "template|*.tpl;*.tch",
              .extension = ".TPL",
              .append = "",
              .pattern = nullptr},
    .templatePreselect = true,
    .dataFolderCode = 58482,
    .templateFailed = 58403,
    .saveFailed = 58479,
    .nameTooLong = &kv::MsgFormat<58480, const char *>,
};

// A handler is called with its keyword still in the token. Those that serve two keywords, such as
// CA and FA, tell them apart by its first letter and must do so before reading on.
struct Keyword {
  const char *word;
  void (*handler)();
};

// Sorted by byte value: searched by halving.
const Keyword kKeywords[] = {
    {"CA", &ParseArcRecord}, {"CF", &ParseFillRecord},   {"COMP", &p_comp},
    {"CP", &ParsePadRecord}, {"CS", &ParseStringRecord}, {"CT", &ParseTrackRecord},
    {"CV", &ParseViaRecord}, {"DEFAULTS", &p_defautl},   {"ENDCOMP", &EndComponent},
    {"ENDPCB", &EndBoard},   {"FA", &ParseArcRecord},    {"FF", &ParseFillRecord},
    {"FP", &ParsePadRecord}, {"FS", &ParseStringRecord}, {"FT", &ParseTrackRecord},
    {"FV", &ParseViaRecord}, {"NETDEF", &p_net},         {"PG", &ParsePolygonRecord},
};

// One state for the whole process, so two imports cannot run at the same time.
State g_state;

enum class Header { Accepted, Unopened, Wrong };

// The header line: "PCB FILE 4" or "PCB FILE 6", a word, the subversion.
Header readHeader() {
  State &s = St();
  Next(kAnyToken);
  if (s.tok.text != "PCB") {
    tr::LogLineError(s.reader, "%s", LangStr(58423));
    return Header::Wrong;
  }
  Next(kAnyToken);
  if (s.tok.text != "FILE") {
    tr::LogLineError(s.reader, "%s", LangStr(58425));
    tr::LogLineError(s.reader, "%s", LangStr(58423));
    return Header::Wrong;
  }
  Next(kAnyToken);
  if (s.tok.text != "4" && s.tok.text != "6") {
    tr::LogLineError(s.reader, "%s", LangStr(58427));
    tr::LogLineError(s.reader, "%s", LangStr(58423));
    return Header::Wrong;
  }
  s.version = int16_t(s.tok.intValue);
  Next(kAnyToken);
  // For "PCB FILE 6 VERSION 2.70" the version is 6 and the subversion 2.7. If no number follows,
  // subversion keeps its starting value. The text is kept as well, because the board note quotes
  // it as written.
  const bool number = Next(kInt | kReal | kEnd);
  s.subversionText = s.tok.text.substr(0, 19);
  if (number && s.tok.kind != kEnd) s.subversion = NumberValue(s.tok);
  return Header::Accepted;
}

// Version 6: every net named by a NETDEF record, in the order of the
// records, so that a record's net number finds its board net.
void scanNetNames() {
  State &s = St();
  while (!s.reader.endOfInput) {
    if (!NextLine()) break;
    // The line must be NETDEF and nothing else; the name stands on the line after it.
    if (std::strcmp(tr::PtRest(s.reader), "NETDEF") != 0) continue;
    if (!NextLine()) break;
    // The NETDEF record reports a name cut to fit when the main pass reads it.
    const std::string name = BoardNameText(tr::PtRest(s.reader), false);
    int16_t net = NetFind(name.c_str());
    if (net == 0) {
      net = NetCreate();
      Net rec;
      DbDefault(KIND_NET, &rec, net);
      rec.name = NameCreate(name.c_str());
      NetPut(net, &rec);
      char text[64];
      kv::MsgFormat<58410>(text, sizeof text, int(net));
      tr::Status(10, text);
    }
    // A number is added for every record, even when the net already exists, or all later numbers
    // would shift. Names A, B, A give entries 1 to 3, the third naming the same net as the first.
    s.netNumbers.push_back(net);
  }
}

// The header comes first, since its version decides whether nets are scanned here. The scan runs
// to the end of the file, so the input is closed and Mainloop opens it afresh.
Header PreProcess(const std::string &file) {
  State &s = St();
  if (!tr::PtOpen(s.reader, file.c_str())) {
    tr::LogLineError(s.reader, LangStr(58435), file.c_str());
    return Header::Unopened;
  }
  char text[600];
  kv::MsgFormat<58437>(text, sizeof text, file.c_str());
  tr::Status(2, text);
  const Header header = readHeader();
  if (header != Header::Accepted) {
    tr::CloseInput(s.reader.src);
    return header;
  }
  BuildLayerMap();
  RescaleLevels();
  SetBoardUnits();
  SetSpecialLayerMasks();
  CreatePlanePadstacks();
  if (s.version >= 6) scanNetNames();
  tr::CloseInput(s.reader.src);
  return Header::Accepted;
}

// Lines whose first token is a number, and empty lines, stand between
// records; the next line that is none of these starts a record.
bool nextRecordLine() {
  State &s = St();
  for (;;) {
    if (!NextLine() || s.reader.endOfInput) return false;
    Next(kAnyToken);
    if (s.tok.kind != kInt && s.tok.kind != kReal && s.tok.kind != kEnd) return true;
  }
}

void ParseEntireFile() {
  State &s = St();
  Next(kText);
  // Lines before the first COMP are passed over, and the loop below starts with that keyword
  // already in the token. A file without COMP yields no records.
  for (;;) {
    if (!NextLine()) return;
    Next(kAnyToken);
    if (s.tok.text == "COMP") break;
  }
  for (;;) {
    if (const Keyword *k = tr::FindKeyword(kKeywords, s.tok.text))
      k->handler();
    else
      tr::LogLineError(s.reader, "%s", LangStr(58431));
    // ENDPCB sets endOfInput from its handler, which is why the flag is tested before another line
    // is read.
    if (s.reader.endOfInput || !nextRecordLine()) break;
  }
  tr::CloseInput(s.reader.src);
}

void ReconnectNets() {
  // Free pieces first take the net of what they touch; copper that touches
  // no net still gets one of its own.
  SegReconn(0);
  GiveNetsToLooseCopper();
  Db h;
  // Read after loose copper has got its nets, so that netCount includes them.
  DbGet(&h);
  char text[600];
  for (int16_t net = 1; net <= h.netCount; ++net) {
    Net rec;
    NetGet(net, &rec);
    std::snprintf(text, sizeof text, LangCache(58523), NameStr(rec.name));
    tr::Status(13, text);
    SegReconn(net);
  }
  std::snprintf(text, sizeof text, "%-75s", LangStr(58525));
  tr::Status(13, text);
}

void Mainloop(const std::string &file) {
  State &s = St();
  // The pre-pass has already read through this reader, so the checksum is started again for this
  // pass.
  tr::PtSetChecksum(s.reader, tr::kChecksumStart);
  if (tr::PtOpen(s.reader, file.c_str())) ParseEntireFile();
  // Only a following polygon record stores the one before it, so the last one has to be stored
  // here.
  if (s.polygon.pending) ProcessPolygon();
  char note[256];
  // The checksum is noted as a signed 16-bit number: 40000 appears as -25536.
  kv::MsgFormat<58439>(note, sizeof note, int(int16_t(tr::PtChecksum(s.reader))));
  NoteCreate(note);
  std::snprintf(note, sizeof note, "Version %d", s.version);
  NoteCreate(note);
  std::snprintf(note, sizeof note, "SubVersion %s", s.subversionText.c_str());
  NoteCreate(note);
  std::snprintf(note, sizeof note, "TraceCount %d", s.traceCount);
  NoteCreate(note);
  PlMakePoly();
  ReconnectNets();
  PlObsSeg(0);
}

// Travels through the extraction frame as an untyped pointer and is filled in only when a board
// was made.
struct RunResult {
  std::string board;
  uint16_t reported = 0;
};

int readProtel(const tr::ExtractNames &names, void *context) {
  ResetState();
  State &s = St();
  s.switchR = Flags['r' - 'a'] != 0;
  Db h;
  DbGet(&h);
  h.Origin[0] = h.Origin[1] = 0;
  h.refPoint[0] = h.refPoint[1] = 0;
  DbPut(&h);
  DbGet(&h);
  // Going from the highest number down, a deletion cannot disturb the numbers still to be visited.
  // It must come before PreProcess, which creates the nets of the file.
  for (int16_t net = h.netCount; net >= 1; --net)
    NetDelete(net);
  // A file that cannot be read, or is not a Protel PCB file, makes no board.
  if (PreProcess(names.source) != Header::Accepted) return 0;
  // Lines are counted afresh, so that messages of the main pass give positions in the file. Errors
  // from the pre-pass stay in the count.
  s.reader.lineNumber = 0;
  Mainloop(names.source);
  auto *result = static_cast<RunResult *>(context);
  result->board = names.board;
  result->reported = s.reader.errorCount;
  return 1;
}

} // namespace

State &St() { return g_state; }

// The input is closed before the old state is overwritten, and the reader settings are applied
// after it, since the new state starts without them.
void ResetState() {
  tr::CloseInput(g_state.reader.src);
  g_state = State();
  tr::PtReset(g_state.reader, kVariant);
  // Entry 0 is a placeholder, so the first NETDEF record gets number 1 and number 0 means no net.
  g_state.netNumbers.assign(1, 0);
  g_state.components.assign(1, 0);
}

bool Next(int mask) { return NextToken(St().reader, St().tok, mask); }

bool NextLine() {
  tr::ReadNextLine(St().reader);
  return !St().reader.endOfInput;
}

// Crosses line ends until a token comes, so a record may be broken anywhere between values. False
// means the input ended.
bool NextValue(int mask) {
  for (;;) {
    Next(mask | kEnd);
    if (St().tok.kind != kEnd) return true;
    if (!NextLine()) return false;
  }
}

std::string NextTextLine() {
  if (!NextLine()) return "";
  Next(kText);
  return St().tok.kind == kText ? St().tok.text : "";
}

// Reports once per line, so a record line with four coordinates out of range gives one message.
void ReportOutOfRange() {
  State &s = St();
  if (s.reader.lineNumber == s.rangeReportedLine) return;
  s.rangeReportedLine = s.reader.lineNumber;
  tr::LogLineError(s.reader, "%s", LangStr(58445));
}

// One place is kept for the terminating zero. Names that differ only beyond the limit become
// equal, and scanNetNames then gives them the same net.
std::string BoardNameText(const std::string &name, bool report) {
  constexpr size_t kLongest = NAME_MAX_SIZE - 1;
  if (name.size() <= kLongest) return name;
  if (report) tr::LogLineError(St().reader, "%s", LangStr(58443));
  return name.substr(0, kLongest);
}

// Zero, negative and unknown numbers all give 0. The test for 1 comes before the unsigned cast,
// which would make a negative number huge.
int16_t NetByNumber(int32_t number) {
  const auto &t = St().netNumbers;
  return number >= 1 && size_t(number) < t.size() ? t[size_t(number)] : 0;
}

// Works in sixtieths of a degree, 21600 to the turn, and brings the result into 0 to 21599: -90
// gives -5400 and then 16200, while 360 gives 0. An infinite angle turns into not-a-number in fmod
// and ends as 0.
int16_t AngleOf(float degrees) {
  double a = std::fmod(std::trunc(double(degrees) * 60.0), 21600.0);
  if (!(a == a)) return 0; // not a number
  if (a < 0) a += 21600.0;
  return int16_t(int32_t(a) % 21600);
}

void EndBoard() { St().reader.endOfInput = true; }

int RunProtelImport() {
  RunResult result;
  if (tr::RunExtraction(kSetup, &readProtel, &result) != 1) return 0;
  char text[600];
  kv::MsgFormat<58455>(text, sizeof text, result.board.c_str());
  tr::Status(15, text);
  // The log is mentioned only when at least one line was reported.
  if (result.reported > 0) {
    kv::MsgFormat<58457>(text, sizeof text, "KORVEL.LOG");
    tr::Status(16, text);
  }
  tr::Status(17, LangStr(58459));
  return 1;
}

} // namespace protel
