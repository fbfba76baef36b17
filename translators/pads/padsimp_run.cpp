// The PADS extractor's run: the file names and the template through the
// extractors' common run, the header and its units, the section walk, the
// notes the back-annotator reads, and the scaling of a BASIC board.
#include <cstdio>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "translators/common/extract_run.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {

namespace {
Run g_run;
} // namespace

Run &R() { return g_run; }
void ResetRun() { g_run = Run{}; }

Sym &SymBuffer() {
  static auto s = std::make_unique<Sym>();
  return *s;
}

int SectionError() {
  pads::LogLineError("%s", LangStr(41339));
  return -1;
}

int SkipSection() {
  for (;;) {
    const int r = pads::LineIn();
    if (r != 0 || !pads::TheReader().open) return r;
  }
}

int EndSection() { return 0; }

namespace {

const pads::SectionHandler kHandlers[pads::kSlots] = {
    SectionError, SectionError,    SectionError, SkipSection, SkipSection, SkipSection,
    ParsePcb,     SkipSection,     ParseText,    parseLine,   ParseDec,    ParsePartType,
    ParsePart,    ParseConnection, ParseRoute,   EndSection,  SkipSection, SkipSection,
    ParsePour,    SkipSection,     ParseVia,     SkipSection, SkipSection};

// Opens the file, which reads its first line, and fills the table; the
// first line's slot in firstSlot.
int InitSections(const std::string &name, int *firstSlot) {
  if (!pads::OpenInput(name.c_str(), firstSlot)) {
    pads::LogLineError(LangStr(41335), name.c_str());
    return 0;
  }
  frame::StatusPrintf(2, LangStr(41310), name.c_str());
  for (int slot : pads::kFillOrder)
    if (!pads::AddSection(slot, kHandlers[slot], 41331)) return 0;
  return 1;
}

// The units of a header line, by the kind of header: the message shown for
// each units word, and whether the file is read on.
struct UnitsMessages {
  int slot;
  uint16_t basic, mils, inches; // 0: no message, the file is read on
};
constexpr UnitsMessages kUnits[] = {
    {pads::kPads2000, 41010, 41022, 41060},
    {pads::kCalosAdv, 41030, 41040, 41062},
    {pads::kPads, 41032, 41042, 41064},
    {pads::kBangPads, 41020, 41044, 0},
};

// 1 to read on, 0 when the header's units refuse the file.
int checkUnits(int slot, const std::string &line) {
  Run &g = R();
  for (const UnitsMessages &u : kUnits) {
    if (u.slot != slot) continue;
    const std::string word = pads::UnitsWord(line);
    if (word == "BASIC*" || word == "BASIC!") {
      g.basicUnits = g.unitsNoted = true;
      g.viaSlots = 3;
      if (slot == pads::kPads || slot == pads::kBangPads) g.newRouteFormat = true;
      frame::StatusLine(0, LangStr(u.basic));
    } else if (word == "MILS*" || (word == "INCHES*" && u.inches)) {
      g.unitsNoted = true;
      frame::StatusLine(0, LangStr(word == "MILS*" ? u.mils : u.inches));
      return 0;
    }
  }
  return 1;
}

int PadsHeader(const std::string &name) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  int i = 0;
  if (!InitSections(name, &i)) return 0;
  OutFormat("PadsHeader: section %d", i);
  if (!checkUnits(i, rd.current)) return 0;
  if (rd.handler[i]() != pads::kPcb) {
    pads::LogLineError("%s", LangStr(41090));
    return 0;
  }
  int n = ParsePcb();
  if (g.maxLayer < 1 || g.maxLayer > 16) {
    pads::LogLineError("%s", LangStr(41341));
    return 0;
  }
  g.innerCount = g.maxLayer - 2;
  frame::WaitCursor();
  if (!dbArrayInit()) {
    pads::LogLineError("%s", LangStr(41092));
    return 0;
  }
  BuildLayermap();
  while (n != 0) {
    if (n < 0 || n >= pads::kSlots) {
      pads::LogLineError("%s", LangCache(41081));
      return 0;
    }
    n = rd.handler[n]();
  }
  return 1;
}

void deleteDefaultNets() {
  for (int16_t n = 1;; ++n) {
    Db h;
    DbGet(&h);
    if (n > h.netCount) break;
    Net net;
    NetGet(n, &net);
    if (net.name && std::string(NameStr(net.name)) == "DEFAULT") {
      NetDelete(n);
      --n;
    }
  }
}

void completeNetWidths() {
  Db h;
  DbGet(&h);
  for (int16_t n = 1; n <= h.netCount; ++n) {
    Net net;
    NetGet(n, &net);
    if (net.maxWidth == 0) net.maxWidth = net.W;
    if (net.minWidth == 0) net.minWidth = net.W;
    NetPut(n, &net);
  }
}

int readPads(const tr::ExtractNames &names, void *) {
  OutStr("MainLoop: started");
  Db h;
  DbGet(&h);
  h.Origin[0] = h.Origin[1] = h.refPoint[0] = h.refPoint[1] = 0;
  DbPut(&h);
  deleteDefaultNets();
  const bool read = PadsHeader(names.source) == 1;
  if (!read || pads::TheReader().lineTooLong) {
    pads::CloseInput();
    return 0;
  }
  char note[256];
  kv::MsgFormat<41050>(note, sizeof note, int(pads::Checksum()));
  NoteCreate(note);
  completeNetWidths();
  if (R().basicUnits) {
    ScaleBasicBoard(60, 38100);
    kv::MsgFormat<41053>(note, sizeof note, 1);
    NoteCreate(note);
  }
  frame::StatusPrintf(14, LangStr(41049), names.board.c_str());
  pads::CloseInput();
  return 1;
}

const tr::ExtractSetup kSetup = {
    .source = {.title = 41001,
               .filter = "ASCII|*.asc",
               .extension = ".asc",
               .append = ".ASC",
               .pattern = "*.ASC"},
    .board = {.title = 41002,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = nullptr},
    .templ = {.title = 41051,
              .filter = "template|*.tpl;*.tch",
              .extension = ".TPL",
              .append = "",
              .pattern = nullptr},
    .templatePreselect = true,
    .dataFolderCode = 41082,
    .templateFailed = 41003,
    .saveFailed = 41039,
    .nameTooLong = &kv::MsgFormat<41004, const char *>,
};

} // namespace

int RunPadsImport() {
  ResetRun();
  pads::ResetReader(41479);
  // Any word of a line may become a name of the board, which holds at most
  // 255 characters: a longer line is refused before it is taken apart.
  pads::TheReader().longestLine = 255;
  pads::TheReader().tooLongMessage = 41480;
  const int saved = tr::RunExtraction(kSetup, &readPads, nullptr);
  pads::CloseInput();
  if (saved != 1) return 0;
  const pads::Reader &rd = pads::TheReader();
  if (rd.errorCount || rd.warningCount) frame::StatusPrintf(13, LangStr(41059), "KORVEL.LOG");
  frame::StatusLine(0, LangStr(R().unitsNoted ? 41080 : 41079));
  return 1;
}

} // namespace padsimp
