// The PADS back-annotator's run: the board, the source and the output
// through the back-annotators' common run; the board's notes; the source's
// header, its layer map and the walk of its sections, each copied, dropped
// or rewritten; the route section written once.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/note.h"
#include "frame/layermap.h"
#include "frame/status.h"
#include "translators/common/back_run.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsback_state.h"

namespace padsback {
namespace {

Run g_run;

// The units a header line names.
struct HeaderUnits {
  bool basic = false, explicitUnits = false, newRouteFormat = false;
};

HeaderUnits unitsOf(int slot, const std::string &line) {
  HeaderUnits u;
  if (slot != pads::kPads2000 && slot != pads::kPads && slot != pads::kCalosAdv &&
      slot != pads::kBangPads)
    return u;
  const std::string word = pads::UnitsWord(line);
  if (word == "BASIC*" || word == "BASIC!") {
    u.basic = u.explicitUnits = true;
    u.newRouteFormat = slot == pads::kPads || slot == pads::kBangPads;
  } else if (word == "MILS*") {
    u.explicitUnits = true;
  }
  return u;
}

void write(const std::string &line) { std::fprintf(R().out, "%s\n", line.c_str()); }
void breaks(int n) {
  for (int i = 0; i < n; ++i)
    std::fputc('\n', R().out);
}

// Copies the section's ordinary lines; the slot of the keyword line that
// ended it, 0 at the end of the file.
int copyLines() {
  pads::Reader &rd = pads::TheReader();
  for (;;) {
    const int r = pads::LineIn();
    if (r != 0 || !rd.open) return r;
    write(rd.current);
  }
}

int SectionError() {
  pads::LogLineError("%s", LangStr(42239));
  return -1;
}

int CopyHeaderSection() {
  write(pads::TheReader().current);
  return copyLines();
}

int CopyPcbSection() {
  pads::Reader &rd = pads::TheReader();
  write(rd.current);
  breaks(1);
  int r;
  for (;;) {
    r = pads::LineIn();
    if (r != 0 || !rd.open) break;
    write(rd.current);
    std::vector<char> word(rd.current.size() + 1);
    int n = 0;
    if (std::sscanf(rd.current.c_str(), "%s %d", word.data(), &n) == 2 &&
        !std::strcmp(word.data(), "MAXIMUMLAYER")) {
      R().maxLayer = n;
      OutFormat("parsepcb layer %d", n);
    }
  }
  breaks(1);
  return r;
}

int CopySection() {
  breaks(2);
  write(pads::TheReader().current);
  const int r = copyLines();
  breaks(1);
  return r;
}

int CopyOpenSection() {
  breaks(2);
  write(pads::TheReader().current);
  return copyLines();
}

void writeRouteSection() {
  breaks(2);
  write("*ROUTE*");
  WriteRoutes();
  R().routesWritten = true;
}

int CopyMiscSection() {
  if (!R().routesWritten) writeRouteSection();
  return CopyOpenSection();
}

// Drops the section's signals and their lines (*REMARK* lines are still
// copied). A *ROUTE* line ends *CONNECTION* too, so that the board's routes
// take the place of the source's wherever it has them.
int dropSignals(bool stopAtRoute) {
  pads::Reader &rd = pads::TheReader();
  int r = pads::LineIn();
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    if (r != pads::kSignal || !rd.open) break;
    do
      r = pads::LineIn();
    while (rd.open && r != pads::kSignal && r != pads::kEnd && r != pads::kPour &&
           r != pads::kMisc && !(stopAtRoute && r == pads::kRoute));
  }
  return rd.open ? r : 0;
}

int DropConnectionSection() { return dropSignals(true); }

int ReplaceRouteSection() {
  // A second route section of the source adds nothing: the board's routes
  // are written once.
  const bool first = !R().routesWritten;
  if (first) {
    breaks(2);
    write("*ROUTE*");
  }
  const int r = dropSignals(false);
  if (first) {
    WriteRoutes();
    R().routesWritten = true;
  }
  return r;
}

int EndSection() { return 0; }

const pads::SectionHandler kHandlers[pads::kSlots] = {
    SectionError,      SectionError,          SectionError,        CopyHeaderSection,
    CopyHeaderSection, CopyHeaderSection,     CopyPcbSection,      CopySection,
    CopySection,       CopySection,           CopySection,         CopySection,
    RewritePart,       DropConnectionSection, ReplaceRouteSection, EndSection,
    CopyHeaderSection, CopyHeaderSection,     CopyOpenSection,     CopyOpenSection,
    CopySection,       CopyMiscSection,       CopyHeaderSection};

int InitSections() {
  for (int slot : pads::kFillOrder)
    if (!pads::AddSection(slot, kHandlers[slot], 42231)) return 0;
  return 1;
}

int PadsBackHeader() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  const int k = pads::LineIn();
  const HeaderUnits u = unitsOf(k, rd.current);
  g.basicUnits = u.basic;
  g.explicitUnits = u.explicitUnits;
  g.newRouteFormat = u.newRouteFormat;
  if (rd.handler[k]() != pads::kPcb) {
    pads::LogLineError("%s", LangStr(42600));
    return 0;
  }
  int n = rd.handler[pads::kPcb]();
  g.innerLimit = g.maxLayer - 2;
  buildLayerMap();
  while (n != 0) {
    if (n < 0 || n >= pads::kSlots) {
      pads::LogLineError("%s", LangCache(42681));
      return 0;
    }
    n = rd.handler[n]();
  }
  return 1;
}

// The notes' units, the later note winning.
void readNotes() {
  Run &g = R();
  for (int16_t i = 1; i <= g.header.noteCount; ++i) {
    char text[NOTE_MAX_SIZE] = {};
    NoteGet(i, text);
    char word[NOTE_MAX_SIZE] = {};
    int n = 0;
    if (std::sscanf(text, "%255s%d", word, &n) == 2 &&
        (!std::strcmp(word, "TolvinarUnits") || !std::strcmp(word, "PlimoUnits")))
      g.unitsMode = n;
  }
}

// Which components and footprints the scaling from BASIC units left a
// remainder on.
void ScanRemainderAttrs() {
  Run &g = R();
  g.compRemainder.assign(size_t(g.header.compCount) + 1, false);
  g.symRemainder.assign(size_t(g.header.symCount) + 1, false);
  auto any = [](uint8_t kind, uint8_t ownerKind, int16_t owner) {
    AttrSearch(kind, ownerKind, owner, 0);
    Attr a;
    while (AttrNext(&a))
      if (a.kind == kind && a.ownerKind == ownerKind && a.owner == owner && a.value != 0)
        return true;
    return false;
  };
  for (int16_t c = 1; c <= g.header.compCount; ++c)
    g.compRemainder[c] =
        any(ATTR_PADS_COMP_XMOD, KIND_COMP, c) || any(ATTR_PADS_COMP_YMOD, KIND_COMP, c);
  for (int16_t f = 1; f <= g.header.symCount; ++f)
    g.symRemainder[f] = any(ATTR_PADS_FP_XMOD, KIND_SYM, f) || any(ATTR_PADS_FP_YMOD, KIND_SYM, f);
}

// The first line of the source, to know its units before anything is
// written; empty when it cannot be read.
std::string firstLine(const std::string &name, int &slot) {
  pads::ResetReader(42079);
  slot = 0;
  if (!pads::OpenInput(name.c_str(), &slot)) return "";
  std::string line = pads::TheReader().current;
  pads::ResetReader(42079);
  return line;
}

int prepare(const tr::BackNames &names, void *) {
  Run &g = R();
  DbRepair();
  DbGet(&g.header);
  OutFormat("Board ori X %ld Y %ld", long(g.header.Origin[0]), long(g.header.Origin[1]));
  OutFormat("Shift X %ld Y %ld", long(g.header.refPoint[0]), long(g.header.refPoint[1]));
  g.basicFactor = g.header.UserDiv / 38100;
  readNotes();
  if (g.unitsMode == 1) ScanRemainderAttrs();
  int slot = 0;
  const std::string line = firstLine(names.source, slot);
  // A file in BASIC units takes its positions from the board's units
  // divided down to them, which a board finer than BASIC units alone has.
  if (unitsOf(slot, line).basic && g.unitsMode != 1 && g.basicFactor == 0) {
    frame::ShowMessage(LangStr(42632));
    frame::StatusLine(7, LangStr(42632));
    return 0;
  }
  return 1;
}

void copy(tr::TextSource &source, FILE *output, void *) {
  Run &g = R();
  pads::ResetReader(42079);
  pads::AttachInput(source);
  // Empty lines of the source are not copied: the sections' own line
  // breaks part them, so that a copy of a copy is the same copy.
  pads::TheReader().echo = output;
  pads::TheReader().echoEmpty = false;
  g.out = output;
  OutStr("InitPadB");
  InitSections();
  if (!PadsBackHeader()) g.failed = true;
  if (!g.routesWritten) writeRouteSection();
  std::fprintf(output, "*END*     OF ASCII OUTPUT FILE \n");
  pads::TheReader().echo = nullptr;
}

bool copied(void *) { return !R().failed; }

const tr::BackSetup kSetup = {
    .board = {.title = 42620,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = "*.VEK"},
    .source = {.title = 42621,
               .filter = "ASCII|*.asc",
               .extension = ".asc",
               .append = ".ASC",
               .pattern = "*.ASC"},
    .output = {.title = 42622,
               .filter = "Routes|*.rou",
               .extension = ".ROU",
               .append = ".ROU",
               .pattern = nullptr},
    .checksum = tr::kSumLineEndTrimmed,
    .checksumNote = tr::NoteOrder::Last,
    .warnWithoutNote = true,
    .loadFailed = 42624,
    .boardStatus = &kv::MsgFormat<42623, const char *>,
    .sourceStatus = &kv::MsgFormat<42626, const char *>,
    .outputStatus = &kv::MsgFormat<42628, const char *>,
    .sourceFailed = &kv::MsgFormat<42625, const char *>,
    .outputFailed = &kv::MsgFormat<42627, const char *>,
    .closeFailed = &kv::MsgFormat<42630, const char *>,
    .changed = &kv::MsgFormat<42629, const char *>,
    .nameTooLong = &kv::MsgFormat<42631, const char *>,
};

} // namespace

Run &R() { return g_run; }

int buildLayerMap() {
  Run &g = R();
  OutFormat("buildLayerMap: maxlev %d", g.maxLayer);
  if (!frame::LayerMapOpen("PADSBMAPPING")) return 0;
  char key[256], value[256];
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    if (!*value) continue;
    const int n = pads::LayerKeyNumber(key);
    if (n > 30) SwError("%s", LangStr(42614));
    for (char *c = value; *c; ++c)
      *c = char(std::toupper(static_cast<unsigned char>(*c)));
    std::string_view rest = value;
    std::string word;
    bool first = true;
    while (frame::NextLayerMapWord(rest, word)) {
      if (word == "ETCH" || word == "COPPER") continue;
      if (word == "DEFAULT")
        pads::DefaultLayerName(word, n, g.maxLayer, g.innerCounter, g.innerLimit);
      else if (word.rfind("IN", 0) == 0 || word == "I10" || word == "I11" || word == "I12")
        ++g.innerCounter;
      if (!first) continue;
      first = false;
      int16_t lev = LevFind(word.c_str());
      if (lev <= 0) lev = LevLibFind(word.c_str());
      g.layerOf[n] = lev > 0 ? lev : 0;
      OutFormat("buildLayerMap: lev %d intlev %d", n, int(g.layerOf[n]));
    }
  }
  return frame::LayerMapClose();
}

int PadsLayerOf(int boardLayer) {
  if (boardLayer == 0) return 0;
  for (int n = 1; n <= 30; ++n)
    if (R().layerOf[n] == boardLayer) return n;
  return 0;
}

int RunPadsBack() {
  g_run = Run{};
  pads::ResetReader(42079);
  const tr::BackFormat format{
      .prepare = &prepare, .copy = &copy, .context = nullptr, .copied = &copied};
  const int done = tr::RunBackAnnotation(kSetup, format);
  pads::ResetReader(42079);
  if (done == 1) frame::StatusLine(10, LangStr(42616));
  return done;
}

} // namespace padsback
