// The Protel back-annotator's run: the board, the Protel file and the
// output through the back-annotators' common run; the board's notes; the
// header check; the copy of the file record by record; and the end
// handlers that write the routes and net definitions in their place.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "translators/common/back_run.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protelback_state.h"

namespace protelback {

void ResetComponents();

namespace {

Run g_run;

constexpr tr::PtVariant kVariant = {.lineMessage = 59211,
                                    .debugFormat = nullptr,
                                    .debugBeforeSkip = false,
                                    .reportSize = 200,
                                    .countErrors = true,
                                    .firstErrorLine = 8};

struct Keyword {
  const char *word;
  void (*handler)();
};

// Sorted by byte value: searched by halving.
const Keyword kKeywords[] = {
    {"CA", &HandleRecord},      {"CF", &HandleRecord},
    {"COMP", &p_comp},          {"CP", &HandleRecord},
    {"CS", &HandleRecord},      {"CT", &HandleRecord},
    {"CV", &HandleRecord},      {"DEFAULTS", &CopyDefaultsSection},
    {"ENDCOMP", &WriteEndComp}, {"ENDPCB", &EndPcb},
    {"FA", &HandleRecord},      {"FF", &HandleRecord},
    {"FP", &HandleRecord},      {"FS", &HandleRecord},
    {"FT", &HandleRecord},      {"FV", &HandleRecord},
    {"NETDEF", &p_net},         {"PG", &HandlePolygon},
};

const Keyword *findKeyword(const std::string &word) {
  int low = 0, high = int(std::size(kKeywords)) - 1, cond = 0;
  while (low <= high) {
    const int mid = (low + high) / 2;
    cond = std::strcmp(word.c_str(), kKeywords[mid].word);
    if (cond == 0) {
      OutFormat("ParseEntireFile: cond=%d, LexToken=%s", cond, word.c_str());
      return &kKeywords[mid];
    }
    if (cond < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  OutFormat("ParseEntireFile: cond=%d, LexToken=%s", cond, word.c_str());
  return nullptr;
}

// The three words of the first line: PCB FILE and the version 4 or 6.
bool headerIsProtel() {
  Run &g = R();
  NextToken(kAny);
  if (g.tok.text != "PCB") return false;
  NextToken(kAny);
  if (g.tok.text != "FILE") return false;
  NextToken(kAny);
  return g.tok.text == "4" || g.tok.text == "6";
}

// The count line ahead of the first component: the trace count from the
// board's note and the via count of the routes written.
void RewriteHeaderLine() {
  Run &g = R();
  int32_t t[10];
  t[0] = g.tok.kind == kInt ? g.tok.intValue : 0;
  for (int i = 1; i < 10; ++i) {
    NextToken(kAny);
    t[i] = g.tok.kind == kInt ? g.tok.intValue : 0;
  }
  std::fprintf(g.out, "%d %d %d %d ", int(t[0]), int(g.traceCount), int(t[2]), int(t[3]));
  std::fprintf(g.out, "%d %d %d %d ", int(t[4]), int(g.viaCount), int(t[6]), int(t[7]));
  std::fprintf(g.out, "%d %d\n", int(t[8]), int(t[9]));
}

void ParseEntireFile() {
  Run &g = R();
  DbGet(&g.header);
  PrepareRoutes();
  g.endOfFile = false;
  if (!ReadLine() || !headerIsProtel()) {
    LineError(59313);
    g.headerFailed = true;
    return;
  }
  std::fprintf(g.out, "%s\n", g.reader.line.c_str());
  // Lines ahead of the first component: the count line is the one that
  // begins with a number; words and empty lines are copied as they stand.
  bool counted = false, atComp = false;
  while (ReadLine()) {
    NextToken(kAny);
    if (g.tok.kind == kName && g.tok.text == "COMP") {
      atComp = true;
      break;
    }
    if (g.tok.kind == kInt && !counted) {
      RewriteHeaderLine();
      counted = true;
    } else {
      std::fprintf(g.out, "%s\n", g.reader.line.c_str());
    }
  }
  while (atComp && !g.endOfFile) {
    if (const Keyword *k = findKeyword(g.tok.text))
      k->handler();
    else
      LineError(59317);
    if (!ReadLine() || g.endOfFile) break;
    NextToken(kAny);
    bool more = true;
    while (g.tok.kind == kInt || g.tok.kind == kReal || g.tok.kind == kEnd) {
      if (!ReadLine()) {
        more = false;
        break;
      }
      NextToken(kAny);
    }
    if (!more) break;
  }
  if (g.version < 6) {
    WriteTrace();
    WriteNetDefs4();
  }
  std::fputs(LangStr(59319), g.out);
}

void readNotes() {
  Run &g = R();
  for (int16_t i = 1; i <= g.header.noteCount; ++i) {
    char text[NOTE_MAX_SIZE + 1] = {};
    NoteGet(i, text);
    // Two words of any length: the values are read from their whole text.
    const char *p = text;
    while (*p == ' ')
      ++p;
    const char *e = p;
    while (*e && *e != ' ')
      ++e;
    const std::string word(p, e);
    while (*e == ' ')
      ++e;
    const char *v = e;
    while (*e && *e != ' ')
      ++e;
    const std::string value(v, e);
    if (word == "CheckSum")
      g.hasChecksumNote = true;
    else if (word == "Version")
      g.version = int16_t(std::atoi(value.c_str()));
    else if (word == "SubVersion")
      g.sub = ParseSubVersion(value);
    else if (word == "TraceCount")
      g.traceCount = std::atoi(value.c_str());
  }
}

int prepare(const tr::BackNames &names, void *) {
  Run &g = R();
  g.version = 6;
  DbGet(&g.header);
  readNotes();
  g.scale = g.header.UserDiv;
  if (Sub(2000)) g.scale = g.header.UserDiv / 1000;
  if (g.scale <= 0) g.scale = 1;
  BuildLayermap();
  if (g.version >= 6) SetPairMasks();
  g.compNumber.assign(size_t(std::max<int16_t>(g.header.compCount, 0)) + 1, 0);
  g.nets.assign(size_t(std::max<int16_t>(g.header.netCount, 0)) + 1, NetEntry{});
  g.junctions.assign(g.nets.size(), {});
  g.netOrder.assign(1, 0);
  if (!g.hasChecksumNote) {
    frame::StatusLine(5, LangStr(59391));
    LogStr(LangStr(59391));
  }
  // A file that is no Protel file is refused before anything is written.
  tr::PtReset(g.reader, kVariant);
  if (!tr::PtOpen(g.reader, names.source.c_str())) return 1; // said by the run
  const bool protel = headerIsProtel();
  if (!protel) LineError(59313);
  tr::PtReset(g.reader, kVariant);
  return protel ? 1 : 0;
}

void copy(tr::TextSource &source, FILE *output, void *) {
  Run &g = R();
  tr::PtReset(g.reader, kVariant);
  std::swap(g.reader.src, source);
  g.out = output;
  ParseEntireFile();
  std::swap(g.reader.src, source);
  g.out = nullptr;
}

// A file whose header is not a Protel one leaves no copy.
bool copied(void *) { return !R().headerFailed; }

const tr::BackSetup kSetup = {
    .board = {.title = 59371,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = "*.VEK"},
    .source = {.title = 59373,
               .filter = "PCB|*.pcb",
               .extension = ".pcb",
               .append = ".PCB",
               .pattern = nullptr},
    .output = {.title = 59375,
               .filter = "Routes|*.rou",
               .extension = ".ROU",
               .append = ".ROU",
               .pattern = nullptr},
    .checksum = tr::kSumTrimmedLine,
    .checksumNote = tr::NoteOrder::Last,
    .warnWithoutNote = false,
    .loadFailed = 59380,
    .boardStatus = &kv::MsgFormat<59377, const char *>,
    .sourceStatus = &kv::MsgFormat<59381, const char *>,
    .outputStatus = &kv::MsgFormat<59385, const char *>,
    .sourceFailed = &kv::MsgFormat<59379, const char *>,
    .outputFailed = &kv::MsgFormat<59383, const char *>,
    .closeFailed = &kv::MsgFormat<59389, const char *>,
    .changed = &kv::MsgFormat<59387, const char *>,
    .nameTooLong = &kv::MsgFormat<59393, const char *>,
};

} // namespace

Run &R() { return g_run; }

int32_t OutX(int32_t x) { return int32_t((int64_t(x) - R().header.refPoint[0]) / R().scale); }
int32_t OutY(int32_t y) { return int32_t((int64_t(y) - R().header.refPoint[1]) / R().scale); }

int32_t ParseSubVersion(const std::string &text) {
  size_t i = 0;
  int64_t whole = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (whole < 1000000) whole = whole * 10 + (text[i] - '0');
    ++i;
  }
  int32_t fraction = 0, digits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (digits < 3) {
        fraction = fraction * 10 + (text[i] - '0');
        ++digits;
      }
  }
  for (; digits < 3; ++digits)
    fraction *= 10;
  return int32_t(whole * 1000 + fraction);
}

void WriteEndComp() { std::fputs(LangStr(59015), R().out); }

void EndPcb() {
  Run &g = R();
  if (!g.routesWritten) {
    WriteRoutes();
    g.routesWritten = true;
  }
  if (!g.netsWritten) {
    WriteNetDefs();
    g.netsWritten = true;
  }
  g.endOfFile = true;
}

void CopyDefaultsSection() {
  Run &g = R();
  WriteRoutes();
  WriteNetDefs();
  g.routesWritten = g.netsWritten = true;
  std::fprintf(g.out, "DEFAULTS\n");
  while (ReadLine()) {
    NextToken(kText);
    std::string t = g.tok.text;
    while (!t.empty() && t.back() == ' ')
      t.pop_back();
    // Records after the file's end are left out: copied ahead of the
    // closing line they would become part of the board.
    if (t == "ENDPCB") {
      g.endOfFile = true;
      return;
    }
    std::fprintf(g.out, "%s\n", g.reader.line.c_str());
  }
}

int RunProtelBack() {
  g_run.~Run();
  new (&g_run) Run();
  ResetComponents();
  const tr::BackFormat format{
      .prepare = &prepare, .copy = &copy, .context = nullptr, .copied = &copied};
  const int done = tr::RunBackAnnotation(kSetup, format);
  tr::PtReset(g_run.reader, kVariant);
  if (done == 1) frame::StatusLine(7, LangStr(59399));
  return done;
}

} // namespace protelback
