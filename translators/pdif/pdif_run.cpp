// The extraction run: names, template, reading, pad definitions, save.
#include "translators/pdif/pdif_run.h"

#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/search.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/note.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/common/netlist_file.h"
#include "translators/common/run_names.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_nets.h"
#include "translators/pdif/pdif_outlines.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"
#include "translators/pdif/pdif_structure.h"
#include "translators/pdif/pdif_vekdef.h"

namespace pdif {
namespace {

const tr::FileAsk kDesign{45210, "PDIF|*.pdf", ".pdf", ".pdf", nullptr};
const tr::FileAsk kDefinitions{45211, "Definitions|*.vkd", ".vkd", ".vkd", nullptr};
const tr::FileAsk kBoard{45212, "Board|*.vek", ".vek", ".vek", nullptr};

// A name found in the folder a dialog was in stays that file once the
// folder is left.
std::string fromHere(const std::string &name) {
  // The result is built from name and the current folder, not from real, which only receives what
  // the search found. It has to be called while the pushed folder is still current: after
  // ComPopDir the same name would be joined to the wrong folder. An empty, absolute or unfound
  // name comes back as it is.
  std::string real;
  if (name.empty() || name[0] == '/' || !platform::FindExisting(name, real)) return name;
  return platform::CurrentDir() + "/" + name;
}

struct Names {
  std::string design, definitions, board, templ;
};

// Two global buffers serve four names, so each result is copied into n before its buffer is used
// again. The names waiting in SaveFilename and StratFilename are saved first, then moved in turn
// into the buffer that the next TakeName works on. False means that a name was not given, and
// nothing has been loaded by then.
bool takeNames(Names &n) {
  const std::string second = SaveFilename, third = StratFilename;
  if (tr::TakeName(LoadFilename, kDesign, true) != tr::NameTaken::Taken) return false;
  n.design = LoadFilename;
  lstrCpy(LoadFilename, kv::kNameBufSize, second.c_str());
  const bool inData = ComPushDir("DATA") != 0;
  if (!inData) ComErrExpect(45284);
  const bool taken = tr::TakeName(LoadFilename, kDefinitions, true) == tr::NameTaken::Taken;
  n.definitions = fromHere(LoadFilename);
  // The folder is left before the result is looked at, so that a refused name does not leave the
  // program in DATA.
  if (inData) ComPopDir();
  if (!taken) return false;
  lstrCpy(SaveFilename, kv::kNameBufSize, third.c_str());
  if (tr::TakeName(SaveFilename, kBoard, false) != tr::NameTaken::Taken) return false;
  n.board = SaveFilename;
  *SaveFilename = '\0';
  const bool templData = ComPushDir("DATA") != 0;
  if (!templData) ComErrExpect(45282);
  const bool chosen = frame::AskOpenFile(LangStr(45251), "template|*.tpl;*.tch", ".TPL") == 1;
  n.templ = fromHere(LoadFilename);
  if (templData) ComPopDir();
  // The template dialog has put its own answer in LoadFilename and SaveFilename was emptied for
  // it; both get the design and board names back, even when no template was chosen.
  lstrCpy(LoadFilename, kv::kNameBufSize, n.design.c_str());
  lstrCpy(SaveFilename, kv::kNameBufSize, n.board.c_str());
  return chosen;
}

template <unsigned Id> void statusName(int line, const std::string &name) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, name.c_str());
  tr::Status(line, text);
}

// The text goes through "%s" because a file name may hold a percent sign, which would otherwise be
// read as a format. Callers go on as if the file were open, relying on this never returning.
template <unsigned Id> [[noreturn]] void fatalName(const std::string &name) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, name.c_str());
  SwError("%s", text);
}

// Changes the database header by reading it, altering it and writing it back, so the rest of the
// template's header is kept. It must run after DbLoad and before the design is parsed.
void clearOrigin() {
  Db h;
  DbGet(&h);
  h.Origin[0] = h.Origin[1] = 0;
  h.refPoint[0] = h.refPoint[1] = 0;
  DbPut(&h);
  DbGet(&h);
  if (DebugMode)
    for (int16_t i = 1; i <= h.layerCount; ++i) {
      Lev lev;
      LevGet(i, &lev);
      OutFormat("DbLoad: lev %d flags %d", int(i), int(lev.flags));
    }
}

void debugExtent() {
  if (!DebugMode) return;
  Db h;
  DbGet(&h);
  OutFormat("extent %ld %ld %ld %ld", long(h.extent[0]), long(h.extent[1]), long(h.extent[2]),
            long(h.extent[3]));
}

} // namespace

namespace {

const tr::FileAsk kNetlist{45275, "Netlist|*.vkn|Board|*.vek", ".vkn", ".vkn", nullptr};

// Switch n: the design's components, nets and pin references, with the
// packages and footprints of its COMP_DEFs, written as a netlist file. The
// file appears only when the whole design was read: an interrupted or
// failed run leaves none and says it was not done.
int runNetlist() {
  Run().netlist = true;
  if (tr::TakeName(LoadFilename, kDesign, true) != tr::NameTaken::Taken) return 0;
  const std::string design = LoadFilename;
  if (tr::TakeName(SaveFilename, kNetlist, false) != tr::NameTaken::Taken) return 0;
  const std::string output = SaveFilename;
  // OutputIsInput is given only the output name, so the design has to be held before that test,
  // and it stays held until the function returns.
  const tr::HeldInput held(design);
  if (tr::OutputIsInput(output)) return 0;
  // The names of the records live in a board of the run's own.
  CreateDatabase("pdifimp");
  DbInit();
  if (!tr::BeginNetlist(output.c_str())) return 0;
  if (!PdifOpen(design.c_str())) fatalName<45208>(design);
  statusName<45201>(2, design);
  // The result is kept rather than tested at once, so that the file is closed whether or not the
  // parse succeeded.
  const int read = ParsePdif();
  PdifClose();
  if (!read || frame::AskInterrupt()) return 0;
  statusName<45223>(15, output);
  if (!tr::EndNetlist(output.c_str())) return 0;
  tr::Status(16, LangStr(45205));
  if (TheReader().errors != 0) statusName<45206>(17, "KORVEL.LOG");
  return 1;
}

} // namespace

// The reader, the layer map and the run state are global, so all three are started over before
// either kind of run. The order after that is fixed: names, template, design, checksum note,
// definitions, connections and outlines, save. Each early return comes before DbSave, so a stopped
// run writes no board.
int RunPdifImport() {
  ResetReader();
  ResetLayers();
  ResetRun();
  if (Flags && Flags['n' - 'a']) return runNetlist();
  Names n;
  if (!takeNames(n)) return 0;
  const tr::HeldInput design(n.design), definitions(n.definitions), templ(n.templ);
  if (tr::OutputIsInput(n.board)) return 0;
  frame::WaitCursor();
  // The template becomes the working board: everything read later is added to it, and DbSave
  // writes it under the board's name.
  if (DbLoad(n.templ.c_str(), 1) != 1) {
    frame::ShowMessage(LangStr(45203));
    return 0;
  }
  clearOrigin();
  if (!PdifOpen(n.design.c_str())) fatalName<45208>(n.design);
  statusName<45201>(2, n.design);
  if (!ParsePdif()) {
    PdifClose();
    return 0;
  }
  PdifClose();
  char note[256];
  // The note is made between the two files because the checksum runs on into the definitions file;
  // taken later, it would no longer be that of the design alone.
  kv::MsgFormat<45213>(note, sizeof note, int(TheReader().checksum));
  NoteCreate(note);
  debugExtent();
  // An empty or cut definitions file is told by its own section, not by the
  // last one of the design.
  TheReader().section = "VEK_DEF";
  if (!PdifOpen(n.definitions.c_str())) fatalName<45209>(n.definitions);
  statusName<45202>(3, n.definitions);
  ParseVekDef();
  PdifClose();
  debugExtent();
  CheckPadType();
  // Interruption is asked about here and again just before the save, the long steps lying in
  // between.
  if (frame::AskInterrupt()) return 0;
  if (!MinTree()) return 0;
  CompCreateOutlines();
  CompCreateRefText();
  if (frame::AskInterrupt()) return 0;
  statusName<45223>(15, n.board);
  if (DbSave(n.board.c_str(), 1) != 1) {
    frame::ShowMessage(LangStr(45215));
    return 0;
  }
  tr::Status(16, LangStr(45205));
  // Line errors do not fail the run: the board is saved, the log is pointed to, and 1 is still
  // returned.
  if (TheReader().errors != 0) statusName<45206>(17, "KORVEL.LOG");
  return 1;
}

} // namespace pdif
