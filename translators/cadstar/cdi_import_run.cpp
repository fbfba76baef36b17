// The CadStar extractor's run and its section dispatcher.
#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "translators/cadstar/cadstarimp.h"
#include "translators/cadstar/cdi_import.h"
#include "translators/cadstar/cdi_partlist.h"
#include "translators/common/extract_run.h"

namespace cadstar {
namespace {

// Drives an import from the extraction callback down to the single section readers. readCadstar
// empties the board, replaces the Import state and calls parseCdiSections, which scans the dotted
// lines up to ".PCB"; boardSection then hands each later section to one reader through dispatch.
// Control passes between them by the reader's pending flag: a header is consumed before its
// section is read, and the line that ends a section stays pending as the next header. A stop
// request travels in Import::interrupted and makes readCadstar return 0.
Import *g_import = new Import;

bool startsWith(const char *line, const char *word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The ".REM" debug switches of the reader groups.
void setDebugSwitch(const char *line) {
  Import &im = TheImport();
  const char *word = skipWhite(line + 4);
  struct Switch {
    const char *name;
    uint8_t Import::*flag;
  } switches[] = {{"DEBUGCOM", &Import::debugCom},
                  {"DEBUGCON", &Import::debugCon},
                  {"DEBUGLIB", &Import::debugLib},
                  {"DEBUGASS", &Import::debugAss},
                  {"DEBUGROU", &Import::debugRou}};
  // Eight characters are compared, so text after the name does not matter. The switch takes the
  // value of DebugMode, so outside debug mode the line clears it.
  for (const Switch &s : switches)
    if (std::strncmp(word, s.name, 8) == 0) im.*s.flag = DebugMode;
}

void readCsp() {
  Import &im = TheImport();
  const char *p = Current();
  im.cspText = p;
  const char *second = skipWhite(skipWord(p));
  // A second word that does not start with a digit leaves the version as it was, 0 after a reset.
  if (*second >= '0' && *second <= '9') im.version = int16_t(std::atoi(second));
  if (DebugMode) OutFormat("CSP %s", im.cspText.c_str());
}

void technology() {
  parseAss();
  Padstacks();
  Import &im = TheImport();
  // A technology section before any ".CSP" line still tells the
  // back-annotator the version it read by.
  NoteCreate(im.cspText.empty() ? ".CSP 0" : im.cspText.c_str());
}

// One section of the board section, by its line (consumed).
void dispatch(const std::string &line) {
  // Matching is by prefix. A ".CSP" in here is skipped, so only one ahead of ".PCB" can set the
  // version.
  static const char *const kSkipped[] = {".IMP", ".IDX", ".IFL", ".CCP", ".CTX", ".OUT", ".COD",
                                         ".TDP", ".CSP", ".EOD", ".OFF", ".MAT", ".ERR", ".RES"};
  const char *p = line.c_str();
  for (const char *s : kSkipped)
    if (startsWith(p, s)) return skipToNextSection();
  struct Reader {
    const char *name;
    void (*read)();
  } readers[] = {{".ASS", &technology}, {".BOA", &ParseBoa}, {".CMP", &parseLib},
                 {".COM", &parseCom},   {".CON", &parseCon}, {".ROU", &parseRou},
                 {".FIG", &ParseFIG},   {".DTX", &parseDtx}, {".COP", &ParseCop},
                 {".TEX", &parseTex}};
  for (const Reader &r : readers)
    if (startsWith(p, r.name)) return r.read();
  if (startsWith(p, ".REM")) {
    setDebugSwitch(p);
    return skipToNextSection();
  }
  LineWarning(Msg<5813>().c_str());
  skipToNextSection();
}

void boardSection() {
  Reader &r = TheReader();
  // Both calls come before the first section because the readers look up layers and tables as they
  // go.
  InitDataBase();
  buildLayerMap();
  for (;;) {
    if (frame::AskInterrupt()) {
      TheImport().interrupted = true;
      break;
    }
    if (!findLineStart(".")) break;
    std::string line = Current();
    r.pending = false;
    if (startsWith(line.c_str(), ".PCB")) {
      skipToNextSection();
      continue;
    }
    dispatch(line);
    // parseCon and parseRou can also set the flag from inside a section; without this test the
    // loop would go on to the next one.
    if (TheImport().interrupted) break;
  }
}

} // namespace

Import &TheImport() { return *g_import; }

// A reference taken from TheImport() before this call dangles afterwards and must be fetched
// again.
void ResetImport() {
  delete g_import;
  g_import = new Import;
}

void skipToNextSection() {
  Reader &r = TheReader();
  while (nextDataLine()) {
    const char *p = Current();
    // ".REM", ".COD" and ".REF" lines occur inside sections, so they do not end one, nor does a
    // dotted line shorter than four characters. The line that does end it is left pending for the
    // caller.
    if (p[0] == '.' && std::strlen(p) >= 4 && std::strncmp(p + 1, "REM", 3) != 0 &&
        std::strncmp(p + 1, "COD", 3) != 0 && std::strncmp(p + 1, "REF", 3) != 0)
      return;
    r.pending = false;
  }
}

int parseCdiSections(const char *name) {
  Reader &r = TheReader();
  if (!OpenCadstarFile(name)) {
    LogLineError(Msg<5811>(name).c_str());
    return 0;
  }
  frame::StatusPrintf(3, "%s", Msg<5812>(name).c_str());
  ResetPartList();
  int result = 0;
  while (findLineStart(".")) {
    r.pending = false;
    if (startsWith(Current(), ".IFL")) {
      // The version comes from an earlier ".CSP" line; with none read it is still 0 and the
      // section is skipped.
      if (TheImport().version >= 12)
        parseIFL(nullptr, false);
      else
        skipToNextSection();
      // A line left pending by the section is already the next header, so it falls through to the
      // tests below instead of being searched for again.
      if (!r.pending) continue;
      r.pending = false;
    }
    if (startsWith(Current(), ".PCB")) {
      boardSection();
      result = 1;
      break;
    }
    if (startsWith(Current(), ".CSP")) readCsp();
  }
  CloseCadstarFile();
  // A file without a board section is no design: say so rather than end
  // without a word.
  if (!result) frame::StatusPrintf(24, "%s", Msg<5857>(name).c_str());
  if (result) fixBoaOutLine();
  ResetPartList();
  return result;
}

namespace {

int readCadstar(const tr::ExtractNames &names, void *) {
  Reader &r = TheReader();
  r.warningShowsLine = true;
  Db h;
  DbGet(&h);
  h.Origin[0] = h.Origin[1] = 0;
  h.refPoint[0] = h.refPoint[1] = 0;
  DbPut(&h);
  // Counting down keeps the numbers still to be visited valid even if a deletion closes up those
  // above it.
  for (int16_t c = h.compCount; c >= 1; --c)
    CompDelete(c);
  ResetImport();
  if (!parseCdiSections(names.source.c_str())) return 0;
  // An interrupted reading has not read the whole design: no board.
  if (TheImport().interrupted) {
    frame::StatusPrintf(24, "%s", Msg<5856>().c_str());
    return 0;
  }
  char note[64];
  // The checksum is written as a signed 16-bit number: 40000 appears as -25536.
  std::snprintf(note, sizeof note, "CheckSum %d", int(int16_t(r.src->checksum)));
  NoteCreate(note);
  // Logged errors are only reported; the import still counts as successful.
  if (r.errors) frame::StatusPrintf(24, "%s", Msg<5825>("Korvel.log").c_str());
  // The header is read afresh because the import has changed it; storing the earlier copy would
  // undo those changes.
  DbGet(&h);
  h.flags |= DB_FLAG_COMP_INNER_NEED;
  DbPut(&h);
  return 1;
}

const tr::ExtractSetup kSetup = {
    .source = {.title = 5810,
               .filter = "ASCII|*.cdi",
               .extension = ".CDI",
               .append = ".CDI",
               .pattern = "*.CDI"},
    .board = {.title = 5815,
              .filter = "Board|*.vek",
              .extension = ".VEK",
              .append = ".VEK",
              .pattern = nullptr},
    .templ = {.title = 5851,
              .filter = "template|*.tpl;*.tch",
              .extension = ".TPL",
              .append = "",
              .pattern = nullptr},
    .templatePreselect = true,
    .dataFolderCode = 5882,
    .templateFailed = 5803,
    .saveFailed = 5879,
    .nameTooLong = &kv::MsgFormat<6252, const char *>,
};

} // namespace

int RunCadstarImport() {
  const int saved = tr::RunExtraction(kSetup, &readCadstar, nullptr);
  if (saved) frame::StatusPrintf(25, "%s", Msg<5830>(SaveFilename).c_str());
  return saved;
}

} // namespace cadstar
