// The Tango extractor's run: names and template, the board set-up, the two
// passes over the file through one keyword table, the checksum note and the
// reconnection of every net.
#include "translators/tango/tango_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/common/extract_run.h"
#include "translators/common/keyword_table.h"
#include "translators/common/source_file.h"
#include "translators/common/status_lines.h"
#include "translators/tango/tango_state.h"

namespace tango {
namespace {

constexpr tr::PtVariant kVariant = {.lineMessage = 0,
                                    .debugFormat = "ReadNextLine: %s",
                                    .debugBeforeSkip = false,
                                    .reportSize = 200,
                                    .countErrors = true,
                                    .firstErrorLine = 15};

const tr::ExtractSetup kSetup = {
    .source = {.title = 49041,
               .filter = "PCB|*.pcb",
               .extension = ".pcb",
               .append = ".PCB",
               .pattern = "*.PCB"},
    .board = {.title = 49050,
              .filter = "Board|*.vek",
              .extension = ".VEK",
              .append = ".VEK",
              .pattern = nullptr},
    .templ = {.title = 49051,
              .filter = "template|*.tpl;*.tch",
              .extension = ".TPL",
              .append = "",
              .pattern = nullptr},
    .templatePreselect = true,
    .dataFolderCode = 49082,
    .templateFailed = 49003,
    .saveFailed = 49079,
    .nameTooLong = &kv::MsgFormat<49081, const char *>,
};

// The loop in KeywordLoop does not move the reader itself, so a handler in either column must
// leave the first token of the next record in hand, or the end of input reached. SkipRecord stands
// in the column of the pass that has no use for the record.
struct Keyword {
  const char *word;
  void (*pass1)();
  void (*pass2)();
};

// Sorted by byte value: searched by halving.
const Keyword kKeywords[] = {
    {";", &SkipRecord, &SkipRecord},         {"ARC", &SkipRecord, &ParseArcRecord},
    {"BOARD", &ParseBoard, &SkipRecord},     {"COMP", &CountComponents, &parseCompName},
    {"FILL", &ParseFill, &SkipRecord},       {"LINE", &SkipRecord, &parseTrace},
    {"NET", &ParseNets, &SkipRecord},        {"NETFILE", &ParseNetfile, &SkipRecord},
    {"PAD", &ParseCompPads, &AddPadNet},     {"PNT", &SkipRecord, &SkipRecord},
    {"POLY", &SkipRecord, &ParsePoly},       {"STR", &SkipRecord, &newParseOneText},
    {"TEXT", &SkipRecord, &newParseOneText}, {"TR", &SkipRecord, &parseTrace},
    {"VERSION", &SkipRecord, &SkipRecord},   {"VIA", &SkipRecord, &parseOneVia},
};

// The one state of the run, reached through St(). ResetState assigns into it in place, so
// references taken from St() earlier stay valid but see the fresh values.
State g_state;
void (*g_betweenPasses)() = nullptr;

// Needs documentationMask, which KeywordLoop works out just before the call. The changed header is
// stored before the padstack calls, and this local copy is not written again after them.
void SetUpTangoHeader() {
  State &s = St();
  Db h;
  DbGet(&h);
  s.templateViaCount = h.viaCount;
  h.InchFactor = 0.001 / 60;
  h.UserDiv = 60;
  h.Grid = 25 * kUnit;
  for (auto &v : h.View)
    v = 0;
  h.DisplayPrecision = 60;
  h.flags |= DB_FLAG_COMP_INNER_NEED | DB_FLAG_NO_OBS_EDIT | DB_FLAG_NO_COMP_EDIT;
  DbPut(&h);
  // Padstack 1 is the first via's: a template without padstacks gets one.
  if (h.thruCount < 1) ThruCreate();
  Thru t;
  ThruGet(1, &t);
  char name[64];
  kv::MsgFormat<49020>(name, sizeof name, 1);
  t.name = NameCreate(name);
  // A layer mask has bits for 26 layers, so the shift in the loop never goes past bit 25.
  const int16_t layers = std::min<int16_t>(h.layerCount, kMaskLayers);
  for (int16_t n = 1; n <= layers; ++n) {
    // Documentation layers keep the pad that the padstack already had.
    if (s.documentationMask & (1u << (n - 1))) continue;
    t.pad[n] = PadShape{};
    t.pad[n].shape = PAD_ROUND;
    // Extents are half sizes: 20 * 60 = 1200 database units each way gives a round pad 40 Tango
    // units across.
    for (auto &e : t.pad[n].extent)
      e = 20 * kUnit;
  }
  ThruPut(1, &t);
  s.nextVia = 1;
  IndexTemplatePadstacks();
}

// 1 at the end of the file, 0 on a wrong first token or an interrupt.
int KeywordLoop() {
  State &s = St();
  // The first token is only looked at here. The loop below dispatches it again through the table,
  // where both accepted words are skipped as records.
  Tok(tr::kTokAny);
  const std::string &first = s.reader.tokenText;
  if (first != "VERSION" && first != ";") {
    tr::LogLineError(s.reader, "%s", LangStr(49033));
    tr::CloseInput(s.reader.src);
    return 0;
  }
  s.variant = first == ";" ? 20 : 17;
  // Pass 2 reuses the layer map, mask and header made here.
  if (s.pass == 1) {
    BuildLayermap();
    s.documentationMask = DocumentationMask();
    SetUpTangoHeader();
  }
  while (!s.reader.endOfInput) {
    // Asked once per handler call: a handler that takes a whole run of equal records, as
    // SkipRecord does, finishes the run first.
    if (frame::AskInterrupt()) {
      tr::CloseInput(s.reader.src);
      return 0;
    }
    if (const Keyword *k = tr::FindKeyword(kKeywords, s.reader.tokenText)) {
      // Must be set before the handler runs, because SameKeyword compares the next token with it
      // to find the end of the run.
      s.keyword = k->word;
      (s.pass == 1 ? k->pass1 : k->pass2)();
    } else {
      tr::LogLineError(s.reader, "%s", LangStr(49032));
      // Without this step the unknown word would stay in hand and the loop would not end.
      NextRecord();
    }
  }
  tr::CloseInput(s.reader.src);
  return 1;
}

// The state is not reset between the passes, so pass 2 finds the tables that pass 1 filled.
int ParseTangoFile(const std::string &name) {
  State &s = St();
  s.pass = 1;
  if (!tr::PtOpen(s.reader, name.c_str())) {
    tr::LogLineError(s.reader, LangStr(49036), name.c_str());
    return 0;
  }
  char text[600];
  kv::MsgFormat<49039>(text, sizeof text, name.c_str());
  tr::Status(2, text);
  if (!KeywordLoop()) return 0;
  // Taken once pass 1 has read to the end. The cast shows the sum as a signed 16-bit number: 40000
  // appears as -25536.
  kv::MsgFormat<49040>(text, sizeof text, int(int16_t(tr::PtChecksum(s.reader))));
  NoteCreate(text);

  if (g_betweenPasses) g_betweenPasses();
  s.pass = 2;
  // Line numbers start over, so that messages of pass 2 count from the top of the file again.
  s.reader.lineNumber = 0;
  // The file was read once: one that cannot be read again (gone, or no
  // longer readable) stops the run rather than leave a board without its
  // components.
  if (!tr::PtOpen(s.reader, name.c_str())) {
    tr::LogLineError(s.reader, LangStr(49037), name.c_str());
    return 0;
  }
  if (!KeywordLoop()) return 0;
  return FinishConnectivity() ? 1 : 0;
}

// Carries the board name and error count out of the readTango callback for the closing messages.
struct RunResult {
  std::string board;
  uint16_t reported = 0;
};

int readTango(const tr::ExtractNames &names, void *context) {
  ResetState();
  Db h;
  DbGet(&h);
  h.Origin[0] = h.Origin[1] = 0;
  h.refPoint[0] = h.refPoint[1] = 0;
  DbPut(&h);
  DbGet(&h);
  // Going down from the highest net keeps the numbers still to be visited valid, even if a
  // deletion moves later nets down.
  for (int16_t net = h.netCount; net >= 1; --net)
    NetDelete(net);
  const int done = ParseTangoFile(names.source);
  auto *result = static_cast<RunResult *>(context);
  result->board = names.board;
  result->reported = St().reader.errorCount;
  return done;
}

} // namespace

State &St() { return g_state; }

// The input is closed before the assignment overwrites its handle. The reader is set up
// afterwards, as the assignment clears it too, and entry 0 of netNumbers is filled so that the
// index equals the board net number.
void ResetState() {
  tr::CloseInput(g_state.reader.src);
  g_state = State();
  tr::PtReset(g_state.reader, kVariant);
  g_state.netNumbers.assign(1, 0);
}

void CoordCut() { tr::LogLineError(St().reader, "%s", LangStr(49466)); }

bool Tok(int accepted) { return tr::NextToken(St().reader, accepted, kBadToken); }

int32_t ReadInt() {
  Tok(tr::kTokInt);
  return St().reader.tokenInt;
}

std::string ReadString() {
  Tok(tr::kTokString);
  return St().reader.tokenText;
}

std::string ReadWord() {
  Tok(tr::kTokName);
  return St().reader.tokenText;
}

void NextRecord() {
  State &s = St();
  tr::PtDiscardRest(s.reader);
  // Cleared before reading on, so that the early return at the end of the file leaves an empty
  // token rather than the old keyword.
  s.reader.tokenText.clear();
  s.reader.tokenKind = tr::kTokChar;
  while (tr::PtAtEnd(s.reader))
    if (!tr::ReadNextLine(s.reader)) return;
  Tok(tr::kTokAny);
}

bool SameKeyword() {
  const State &s = St();
  return !s.reader.endOfInput && s.reader.tokenText == s.keyword;
}

// Drops the record in hand without a test, then the equal ones after it: with PNT, PNT, NET one
// call passes both PNT records and stops with NET in hand.
void SkipRecord() {
  do
    NextRecord();
  while (SameKeyword());
}

// ResetState leaves the hook alone, so it stays for later runs until it is set again; null turns
// it off.
void SetBetweenPasses(void (*hook)()) { g_betweenPasses = hook; }

int RunTangoImport() {
  RunResult result;
  if (tr::RunExtraction(kSetup, &readTango, &result) != 1) return 0;
  char text[600];
  kv::MsgFormat<49070>(text, sizeof text, result.board.c_str());
  tr::Status(13, text);
  // Reported errors do not make the run fail: they add a message naming the log, and the result is
  // still 1.
  if (result.reported > 0) {
    kv::MsgFormat<49075>(text, sizeof text, "KORVEL.LOG");
    tr::Status(14, text);
  }
  tr::Status(15, LangStr(49080));
  return 1;
}

} // namespace tango
