// The CadStar back-annotator's run: the board's notes and layer map, the
// section loop over the CadStar file and the copy of the sections it keeps.
#include <cctype>
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "frame/layermap.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/cadstar/cadstarback.h"
#include "translators/cadstar/cdi_back.h"
#include "translators/cadstar/cdi_partlist.h"
#include "translators/common/back_run.h"

namespace cadstar {
namespace {

// Rewrites a CadStar design file section by section, exchanging the parts the board governs and
// passing the rest through. RunCadstarBack gives the common back-annotation run three callbacks:
// prepare builds the state from the loaded board, copy drives ParseEntireFile over the source, and
// copied decides whether the output counts. They share the Back object behind TheBack and the line
// reader behind TheReader, whose pending flag marks a current line that is not yet consumed. The
// net codes must be read from the source's connections before the new connections and routes are
// written, since both look them up.
Back *g_back = new Back;

bool startsWith(const char *line, const char *word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

template <unsigned Id, typename... Args> std::string msg(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  return text;
}

// Takes the first run of digits in key: "LAYER12" gives 12, a key without digits gives 0.
int keyNumber(const char *key) {
  const char *p = key;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
    ++p;
  int n = 0;
  // The bound stops the reading soon after 32767, so a long run of digits cannot overflow n.
  while (std::isdigit(static_cast<unsigned char>(*p)) && n <= 32767)
    n = n * 10 + (*p++ - '0');
  return n;
}

// The notes the extractor left: the version, the via of each layer pair.
void readNotes() {
  Back &b = TheBack();
  for (int16_t n = 1; n <= b.hdr.noteCount; ++n) {
    char text[NOTE_MAX_SIZE] = {};
    NoteGet(n, text);
    char word[NOTE_MAX_SIZE] = {};
    int number = 0;
    // A note with a word but no number passes with number still 0; only a note without a word is
    // left out here.
    if (std::sscanf(text, "%255s%d", word, &number) < 1) continue;
    if (std::strcmp(word, ".CSP") == 0) {
      b.version = int16_t(number);
      if (DebugMode) OutFormat("version: %d", number);
    } else if (std::strcmp(word, "VIA") == 0) {
      int pair = 0, via = 0;
      if (std::sscanf(text, "%*s %d %d", &pair, &via) == 2 && pair >= 0 && pair < 16) {
        // The note "VIA 3 7" sets viaOfPair[3] to 7, which cornerLine later writes for board via
        // 4, as vias there count from 1.
        b.viaOfPair[pair] = int16_t(via);
        if (DebugMode) OutFormat("lprcode %d via %d", pair, via);
      }
    }
  }
}

// Sets up one run. The state is replaced as a whole so that nothing of an earlier run stays, and a
// reference taken from TheBack before this call is no longer valid. The header has to be fetched
// first, as the net table and the loop over the notes take their sizes from it.
int prepare(const tr::BackNames &names, void *) {
  ResetPartList();
  delete g_back;
  g_back = new Back;
  Back &b = TheBack();
  b.sourceName = names.source;
  DbGet(&b.hdr);
  BuildBackLayermap();
  // Nets are numbered from 1, so slot 0 stays unused and the net number is the index.
  b.nets.assign(size_t(b.hdr.netCount) + 1, OldNet{});
  readNotes();
  Reader &r = TheReader();
  r.statusLine = 10;
  r.errorMessage = 6115;
  r.warningMessage = 6110;
  r.warningShowsLine = false;
  return 1;
}

void echoLine(const std::string &line) { WriteOutLine(line); }

void copy(tr::TextSource &source, FILE *out, void *) {
  Back &b = TheBack();
  b.out = out;
  b.outErrors = 0;
  UseSource(source);
  b.noBoard = ParseEntireFile() == 0;
  // The file belongs to the caller and is not closed here. With out cleared, a later write touches
  // no file and counts as an error.
  b.out = nullptr;
}

bool copied(void *) {
  Back &b = TheBack();
  if (b.broken) frame::StatusPrintf(7, "%s", msg<6258>().c_str());
  // A copy of a file that is no design would be taken for one written back.
  if (b.noBoard) frame::StatusPrintf(7, "%s", msg<6260>(b.sourceName.c_str()).c_str());
  // An interrupted copy and a source without a board section both refuse the output, each with its
  // own message above.
  return !b.broken && !b.noBoard;
}

const tr::BackSetup kSetup = {
    .board = {.title = 6211,
              .filter = "Board|*.vek",
              .extension = ".VEK",
              .append = ".VEK",
              .pattern = "*.VEK"},
    .source = {.title = 6212,
               .filter = "CDI|*.cdi",
               .extension = ".cdi",
               .append = ".cdi",
               .pattern = nullptr},
    .output = {.title = 6213,
               .filter = "Routes|*.rou",
               .extension = ".rou",
               .append = ".ROU",
               .pattern = nullptr},
    .checksum = tr::kSumEveryByte,
    .checksumNote = tr::NoteOrder::Last,
    .warnWithoutNote = true,
    .loadFailed = 6249,
    .boardStatus = &kv::MsgFormat<6241, const char *>,
    .sourceStatus = &kv::MsgFormat<6259, const char *>,
    .outputStatus = &kv::MsgFormat<6245, const char *>,
    .sourceFailed = &kv::MsgFormat<6247, const char *>,
    .outputFailed = &kv::MsgFormat<6243, const char *>,
    .closeFailed = &kv::MsgFormat<6250, const char *>,
    .changed = &kv::MsgFormat<6251, const char *>,
    .nameTooLong = &kv::MsgFormat<6252, const char *>,
};

} // namespace

Back &TheBack() { return *g_back; }

// Fills boardLayer from the mapping section and then turns it round into cadLayer. A key with no
// value is passed over, and its layer keeps the 0 that stands for unmapped.
int BuildBackLayermap() {
  Back &b = TheBack();
  if (!frame::LayerMapOpen("CADSTARBMAPPING")) return 0;
  char key[256], value[256];
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    if (!*value) continue;
    char upper[256];
    LstrToUpper(upper, sizeof upper, key);
    const int n = keyNumber(upper);
    if (n > 32) SwError("%s", msg<5822>(n).c_str());
    std::string_view rest = value;
    std::string word, second;
    frame::NextLayerMapWord(rest, word);
    // A CadStar layer goes to a single board layer, so a second word in the value is an error.
    if (frame::NextLayerMapWord(rest, second)) SwError("%s", msg<5823>(upper).c_str());
    b.boardLayer[n] = LevFind(word.c_str());
    if (DebugMode) OutFormat("BuildLayermap: layer %s =  %d", upper, int(b.boardLayer[n]));
  }
  for (int16_t &c : b.cadLayer)
    c = 0;
  // Several CadStar layers may share a board layer. Counting down lets the lowest one win: with 3
  // and 5 both on board layer 2, cadLayer[2] is first 5 and then 3.
  for (int n = 32; n >= 1; --n)
    if (b.boardLayer[n] > 0 && b.boardLayer[n] < LEV_SLOTS)
      b.cadLayer[b.boardLayer[n]] = int16_t(n);
  return frame::LayerMapClose();
}

// Gives 0 for a layer number out of range as well as for a board layer no CadStar layer maps to.
int16_t CadstarLayerOf(int16_t boardLayer) {
  if (boardLayer < 1 || boardLayer >= LEV_SLOTS) return 0;
  return TheBack().cadLayer[boardLayer];
}

// Returns the count of errors in the whole copy, not the result of this write. After one failure
// every later call returns nonzero too, so a writer may check just the last of several lines.
int WriteOutText(const std::string &text) {
  Back &b = TheBack();
  if (!b.out || !platform::WriteText(b.out, text)) ++b.outErrors;
  return b.outErrors;
}

int WriteOutLine(const std::string &text) { return WriteOutText(text + "\n"); }

// Divides by the board's user divisor, at least 1, and cuts off the remainder. With a divisor of
// 1, 1250 gives "1.250" and -5 gives "-0.005".
std::string NumberForm(int32_t units) {
  const int32_t div = TheBack().hdr.UserDiv > 0 ? TheBack().hdr.UserDiv : 1;
  const long t = long(units / div);
  char text[32];
  // The sign is written apart from the digits, because -5 / 1000 is 0 and would lose it.
  const long magnitude = t < 0 ? -t : t;
  std::snprintf(text, sizeof text, "%s%ld.%03ld", t < 0 ? "-" : "", magnitude / 1000,
                magnitude % 1000);
  return text;
}

// Runs over the current section to the line that starts the next one, writing its lines when copy
// is set and dropping them otherwise. The header is still the reader's current line on entry, so
// it is written from there.
void skipSection(bool copy) {
  static const char *const kEnds[] = {"ASS", "BOA", "CMP", "COM", "CON", "ROU", "COP",
                                      "TEX", "DTX", "MAT", "ERR", "FIG", "TDP", "EOD"};
  Reader &r = TheReader();
  if (copy) {
    WriteOutLine("");
    WriteOutLine(WholeCurrent());
  }
  r.pending = false;
  while (nextDataLine()) {
    const char *p = Current();
    // A section ends at the next section line, whatever its name, so that
    // no section after a dropped one is lost with it.
    bool ends = false;
    if (p[0] == '.' && std::strlen(p) >= 4) {
      for (const char *e : kEnds)
        ends = ends || std::strncmp(p + 1, e, 3) == 0;
      // A .COD line stands inside connections and routes, so it must not end a section being
      // dropped. When copying, a header missing from kEnds simply goes out as one more line.
      ends = ends || (!copy && isCadstarSection(p + 1) && std::strncmp(p + 1, "COD", 3) != 0);
    }
    if (ends) {
      if (DebugMode) OutFormat("skipSection: %s", p);
      // The line that ended the section stays pending, so that the section loop finds it as its
      // next header.
      return;
    }
    r.pending = false;
    if (copy) WriteOutLine(WholeCurrent());
  }
}

// Notes which code each net had in the source and writes nothing. After ".COD 3", a line "GND" in
// quotes stores code 3 for the board's net GND, and the code holds until the next valid .COD line.
void parseBackCon() {
  Reader &r = TheReader();
  Back &b = TheBack();
  r.pending = false;
  int code = 0;
  while (nextDataLine()) {
    const char *p = Current();
    if (DebugMode) OutFormat("parseCon: %s", p);
    if (startsWith(p, ".COD")) {
      int16_t v = 0, ok = 0;
      int32_t errors = 0;
      readInt(p + 4, v, ok, errors);
      if (ok == 1 && v >= 0 && v <= 9) {
        if (code == -1)
          LineWarning(msg<6227>().c_str());
        else
          code = v;
      } else {
        LineWarning(msg<6257>().c_str());
      }
    } else if (startsWith(p, ".REM") || startsWith(p, ".REF")) {
    } else if (p[0] == '.') {
      // Another dot line starts the next section and is left pending for the section loop.
      break;
    } else if (p[0] == '"') {
      const char *end = std::strchr(p + 1, '"');
      const std::string name = end ? std::string(p + 1, end) : std::string(p + 1);
      const int16_t net = NetFind(name.c_str());
      // A net the board does not have is passed over. Nets new on the board keep name 0, which
      // sends NetCodeOf to their names instead.
      if (net > 0 && size_t(net) < b.nets.size())
        b.nets[size_t(net)] = {NameCreate(name.c_str()), int16_t(code)};
    }
    r.pending = false;
  }
  if (DebugMode) OutStr("End of conn section");
}

// Works in two stages: the first looks for the .PCB line and returns 0 if the source ends before
// it, the second handles one section a turn. It returns 1 after an interrupt as well, so the
// caller has to look at broken.
int ParseEntireFile() {
  Reader &r = TheReader();
  Back &b = TheBack();
  for (;;) {
    if (!findLineStart(".")) return 0;
    r.pending = false;
    const std::string line = WholeCurrent();
    if (startsWith(line.c_str(), ".IFL")) {
      WriteOutLine(line);
      parseIFL(&echoLine, true);
      if (r.pending && startsWith(Current(), ".EOD")) {
        WriteOutLine(WholeCurrent());
        r.pending = false;
      }
    } else if (startsWith(line.c_str(), ".PCB")) {
      WriteOutLine(line);
      break;
    } else if (startsWith(line.c_str(), ".CSP")) {
      WriteOutLine(line);
    }
  }
  static const char *const kCopied[] = {".ASS", ".BOA", ".IDX", ".CMP", ".CCP", ".DTX", ".OUT",
                                        ".COD", ".FIG", ".CSP", ".COP", ".EOD", ".OFF", ".TEX",
                                        ".MAT", ".ERR", ".RES", ".TDP", ".REM"};
  for (;;) {
    if (frame::AskInterrupt()) {
      b.broken = true;
      break;
    }
    if (!findLineStart(".")) break;
    const std::string line = WholeCurrent();
    const char *p = line.c_str();
    if (DebugMode) OutFormat("ParseEntireFile: %s", p);
    bool done = false;
    for (const char *c : kCopied)
      if (!done && startsWith(p, c)) {
        skipSection(true);
        done = true;
      }
    if (done) continue;
    // Only the header line of this section is written; the lines after it are read past up to the
    // next one that begins with a dot.
    if (startsWith(p, ".IMP")) {
      WriteOutLine(line);
      r.pending = false;
      while (nextLine() && *Current() != '.')
        r.pending = false;
    } else if (startsWith(p, ".IFL")) {
      r.pending = false;
      WriteOutLine(line);
      parseIFL(&echoLine, true);
    } else if (startsWith(p, ".COM")) {
      // The old section is read past first, which leaves the reader on the next header while the
      // new text goes out.
      skipSection(false);
      writeCom();
    } else if (startsWith(p, ".CON")) {
      // This order matters: the codes are gathered before writeCon and writeRou ask for them. The
      // routes follow the connections at once, wherever the source had its own.
      parseBackCon();
      writeCon();
      writeRou();
    } else if (startsWith(p, ".ROU")) {
      // The new routes come out with .CON, so the source's section is only dropped.
      skipSection(false);
    } else {
      if (startsWith(p, ".PCB")) WriteOutLine(line);
      // A section of unknown name gets a warning but is still copied, so its data is not lost.
      LineWarning(msg<6215>().c_str());
      skipSection(true);
    }
  }
  CloseCadstarFile();
  return 1;
}

// Reader errors do not change the result, they only choose the closing message, which then names
// the log file.
int RunCadstarBack() {
  const tr::BackFormat format = {
      .prepare = &prepare, .copy = &copy, .context = nullptr, .copied = &copied};
  const int done = tr::RunBackAnnotation(kSetup, format);
  ResetPartList();
  if (!done) return 0;
  Reader &r = TheReader();
  if (r.errors == 0)
    frame::StatusPrintf(7, "%s", msg<6221>().c_str());
  else
    frame::StatusPrintf(7, "%s", msg<6223>("Korvel.log").c_str());
  return 1;
}

} // namespace cadstar
