// The back-annotation run: names, board, layer map, notes, and the top
// level of the copy (COMPONENT, ENVIRONMENT, DETAIL and what follows it).
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "frame/status.h"
#include "translators/common/back_run.h"
#include "translators/common/board_notes.h"
#include "translators/pdif/pdif_back.h"
#include "translators/pdif/pdif_echo.h"

namespace pdifback {
namespace {

// Makes the annotated copy of a PDIF source by handing a setup table and three callbacks to the
// shared back-annotation run. The prepare callback stores the file names, resets this state, fills
// the layer map and loads the board header. The copy callback echoes the source and has the net
// and subcomponent blocks rewritten, and the last callback reports the outcome. The callbacks
// ignore their context argument and share this variable, the stored names and the single echo
// reader, so the preparation must be complete before copying starts.
BackState g_back;

[[noreturn]] void fatal(uint16_t id) { SwError("%s", LangStr(id)); }

template <unsigned Id, typename... Args> std::string msg(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  return text;
}

void section(const char *path) { TheEcho().section = path; }

// With a single word, FindKeyword gives 1 on a match and 0 when the enclosing block closes first.
// Blocks of other names on the way are passed over, and echoed if the copy switch is on.
void need(const char *keyword, uint16_t id) {
  if (FindKeyword(keyword) != 1) fatal(id);
}

std::string upper(const char *text) {
  std::string s = text;
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

int prepare(const tr::BackNames &, void *) {
  // The reset comes before BuildLayermap, which writes names and flags into this same state; a
  // later reset would wipe them.
  g_back = BackState{};
  if (!BuildLayermap()) fatal(45128);
  DbGet(&g_back.hdr);
  if (DebugMode) {
    OutFormat("Origin X %ld Y %ld", long(g_back.hdr.Origin[0]), long(g_back.hdr.Origin[1]));
    OutFormat("Shift X %ld Y %ld", long(g_back.hdr.refPoint[0]), long(g_back.hdr.refPoint[1]));
  }
  // Without the extractor's note there is nothing to compare the source
  // with: said once, and the comparison is left out.
  if (!tr::FindNote("CheckSum", tr::NoteOrder::Last, nullptr))
    frame::StatusPrintf(8, "%s", LangStr(45126));
  return 1;
}

void writeHeader(const tr::BackNames &names) {
  Emit("\n\n% Program : VekPCADb VEK-to-PDIF Back Annotator\n");
  Emit("% Format  : P-CAD Database Interchange Format\n");
  Emit("% Original PDIF File : " + names.source + "\n");
  Emit("% VEK Output File    : " + names.board + "\n\n\n");
}

tr::BackNames g_names;

int prepareNames(const tr::BackNames &names, void *context) {
  g_names = names;
  return prepare(names, context);
}

// Whatever follows the DETAIL block (the COMPONENT block's end, blocks of
// later tools) is copied as it stands. The extractor stopped reading
// there, so none of it counts in the checksum.
void copyRest() {
  Echo &e = TheEcho();
  // The closing brace of DETAIL is consumed by now and the reader may already stand on the line
  // after it, so only the text from the cursor on is still owed to the output.
  Emit(std::string_view(e.line).substr(e.cursor));
  Emit("\n");
  e.src->sum = nullptr;
  std::string line;
  while (tr::ReadLine(*e.src, line))
    Emit(line + "\n");
}

void copy(tr::TextSource &source, FILE *out, void *) {
  EchoStart(source, out);
  Echo &e = TheEcho();
  // This must follow EchoStart, which replaces the whole reader state. A divisor of zero or less
  // becomes 1, because lengths are divided by it.
  e.userDiv = g_back.hdr.UserDiv > 0 ? g_back.hdr.UserDiv : 1;
  readNextLineEcho();
  writeHeader(g_names);
  if (CopyPdif()) {
    copyRest();
    Emit("% End of File.\n");
  }
}

bool copied(void *) {
  const Echo &e = TheEcho();
  if (e.interrupted) frame::StatusPrintf(7, "%s", LangStr(45135));
  // Emit only notes a failed write and lets the copy go on, so the failure is raised here, once.
  if (e.outFailed) SwError("%s", msg<45117>(g_names.output.c_str()).c_str());
  if (!e.interrupted) frame::StatusPrintf(7, "%s", LangStr(45118));
  return !e.interrupted;
}

// The warning about a missing note is off because prepare looks for the same last note and reports
// its absence itself.
const tr::BackSetup kSetup = {
    .board = {.title = 45119,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".vek",
              .pattern = nullptr},
    .source = {.title = 45120,
               .filter = "PDIF|*.pdf",
               .extension = ".pdf",
               .append = ".pdf",
               .pattern = nullptr},
    .output = {.title = 45121,
               .filter = "Routes|*.rou",
               .extension = ".rou",
               .append = ".rou",
               .pattern = nullptr},
    .checksum = tr::kSumTrimmedLine,
    .checksumNote = tr::NoteOrder::Last,
    .warnWithoutNote = false,
    .loadFailed = 45123,
    .boardStatus = &kv::MsgFormat<45110, const char *>,
    .sourceStatus = &kv::MsgFormat<45111, const char *>,
    .outputStatus = &kv::MsgFormat<45112, const char *>,
    .sourceFailed = &kv::MsgFormat<45115, const char *>,
    .outputFailed = &kv::MsgFormat<45116, const char *>,
    .closeFailed = &kv::MsgFormat<45117, const char *>,
    .changed = &kv::MsgFormat<45124, const char *>,
    .nameTooLong = &kv::MsgFormat<45158, const char *>,
};

// One line of the map: the first word is the board layer's PDIF name.
void mapLine(const char *key, const char *value) {
  const std::string k = upper(key);
  int16_t lev = LevFind(k.c_str());
  if (lev == 0) {
    LogStrStr("Layer not defined: ", k.c_str());
    frame::StatusPrintf(4, "%s", msg<45122>(k.c_str()).c_str());
    return;
  }
  if (lev > 30) {
    OutFormat("Too many Layers %d defined", int(lev));
    frame::StatusPrintf(4, "%s", msg<45125>(int(lev)).c_str());
    return;
  }
  const std::string v = upper(value);
  std::string_view rest = v;
  std::string word;
  // For a value with the words A and B, A becomes the layer's name and B is only reported. A
  // second map line for the same layer replaces the name.
  for (int n = 1; frame::NextLayerMapWord(rest, word); ++n) {
    if (DebugMode) OutFormat("LayerName %d %s", n, word.c_str());
    if (n == 1) {
      g_back.layerName[lev] = word;
      Lev l;
      LevGet(lev, &l);
      g_back.layerFlags[lev] = l.flags;
    } else {
      LogStrStr("More than one Layer name  ", word.c_str());
      frame::StatusPrintf(4, "%s", msg<45129>(word.c_str()).c_str());
    }
  }
  if (DebugMode)
    OutFormat("BuildLayermap: layer %d %s flags %ld", int(lev), g_back.layerName[lev].c_str(),
              long(g_back.layerFlags[lev]));
}

} // namespace

BackState &TheBack() { return g_back; }

int BuildLayermap() {
  if (DebugMode) OutStr("buildlayermapping");
  if (!frame::LayerMapOpen("PCADBMAPPING")) return 0;
  char key[256], value[256];
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    if (!*value) continue;
    mapLine(key, value);
  }
  if (frame::LayerMapClose() == 1) return 1;
  if (DebugMode) OutStr("Error reading INI");
  return 0;
}

int ParseEnvironment() {
  Echo &e = TheEcho();
  need("PDIFVREV", 45127);
  NextToken();
  int version = 0;
  for (const char c : e.token) {
    // Reading stops at the first character that is not a digit, so 6.00 gives 6, and a token
    // without a leading digit gives 0, which counts as a version below 6. The bound of 1000 ends a
    // long run of digits before the int can overflow.
    if (c < '0' || c > '9' || version > 1000) break;
    version = version * 10 + (c - '0');
  }
  e.version = version;
  // The first call finishes PDIFVREV, the second the rest of the ENVIRONMENT block around it. With
  // one call the reader would still be inside ENVIRONMENT when DETAIL is sought.
  CopyBlock();
  CopyBlock();
  if (DebugMode) OutFormat("ParseEnvironment: version %d", version);
  return 1;
}

int CopyPdif() {
  Echo &e = TheEcho();
  section("COMPONENT");
  need("COMPONENT", 45113);
  // The keyword was read with the copy switch off, which also drops whatever stood before it, so
  // the block's opening is written by hand before the echo begins.
  Emit("{COMPONENT ");
  e.copy = true;
  section("ENVIRONMENT");
  need("ENVIRONMENT", 45150);
  ParseEnvironment();
  if (frame::AskInterrupt()) return e.interrupted = true, 0;
  section("DETAIL");
  need("DETAIL", 45114);
  for (;;) {
    section("DETAIL");
    const int k = FindKeyword("ANNOTATE,NET_DEF,PAD_STACK,SUBCOMP");
    if (k == 0) return 1;
    if (k == 1) {
      section("DETAIL/ANNOTATE");
      if (DebugMode) OutStr("Annotate");
      // FindKeyword has already echoed the brace and the keyword, so the restated attributes land
      // inside the block, ahead of its content.
      SyncAttributes();
      CopyBlock();
    } else if (k == 2) {
      section("DETAIL/NET_DEF");
      WriteNetDefs();
    } else if (k == 3) {
      section("DETAIL/PAD_STACK");
      if (DebugMode) OutStr("PadStack");
      SyncAttributes();
      CopyBlock();
    } else {
      section("DETAIL/SUBCOMP");
      if (DebugMode) OutStr("Subcomp");
      SyncAttributes();
      RewriteSubcomp();
    }
    if (e.interrupted || frame::AskInterrupt()) return e.interrupted = true, 0;
  }
}

int RunPdifBack() {
  const tr::BackFormat format{
      .prepare = &prepareNames, .copy = &copy, .context = nullptr, .copied = &copied};
  return tr::RunBackAnnotation(kSetup, format);
}

} // namespace pdifback
