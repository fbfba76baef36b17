// The board-format extractors' run.
#include "translators/common/extract_run.h"

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/search.h"
#include "boarddb/services/str.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"

namespace tr {
namespace {

int nameNotTaken(const ExtractSetup &setup, NameTaken taken, const char *name) {
  if (taken == NameTaken::TooLong) {
    char text[512];
    setup.nameTooLong(text, sizeof text, name);
    Status(7, text);
  }
  return 0;
}

// The template, asked for in the DATA folder with the command line's names
// put aside for the dialog's use. False when the dialog was cancelled.
bool askTemplate(const ExtractSetup &setup, ExtractNames &names) {
  std::string third = setup.templatePreselect ? StratFilename : "";
  lstrCpy(SaveFilename, kv::kNameBufSize, third.c_str());
  *LoadFilename = '\0';
  // The dialog starts in the DATA folder when the installation has one;
  // without it the current folder serves, and only a folder that is there
  // but cannot be entered is a failed expectation.
  std::string dataFolder;
  const bool present = platform::FindExisting(platform::ProgramDir() + "/DATA", dataFolder);
  const bool entered = present && ComPushDir("DATA") != 0;
  if (present && !entered) ComErrExpect(setup.dataFolderCode);
  const bool chosen = frame::AskOpenFile(LangStr(setup.templ.title), setup.templ.filter,
                                         setup.templ.extension) == 1;
  // The dialog's answer names a file of the folder the dialog was in, as a
  // dialog's full path would, also once the folder is left.
  names.templ = LoadFilename;
  if (chosen && !names.templ.empty() && names.templ[0] != '/')
    names.templ = platform::CurrentDir() + "/" + names.templ;
  if (entered) ComPopDir();
  lstrCpy(LoadFilename, kv::kNameBufSize, names.source.c_str());
  lstrCpy(SaveFilename, kv::kNameBufSize, names.board.c_str());
  return chosen;
}

} // namespace

int RunExtraction(const ExtractSetup &setup, ExtractRead read, void *context) {
  ExtractNames names;
  NameTaken taken = TakeName(LoadFilename, setup.source, true);
  if (taken != NameTaken::Taken) return nameNotTaken(setup, taken, LoadFilename);
  names.source = LoadFilename;
  taken = TakeName(SaveFilename, setup.board, false);
  if (taken != NameTaken::Taken) return nameNotTaken(setup, taken, SaveFilename);
  names.board = SaveFilename;
  if (!askTemplate(setup, names)) return 0;
  // The board is saved over neither the foreign file nor the template.
  const HeldInput source(names.source), templ(names.templ);
  if (OutputIsInput(names.board)) return 0;

  frame::WaitCursor();
  if (DbLoad(names.templ.c_str(), 1) != 1) {
    frame::ShowMessage(LangStr(setup.templateFailed));
    return 0;
  }
  if (!read(names, context)) return 0;
  if (DbSave(names.board.c_str(), 1) != 1) {
    frame::ShowMessage(LangStr(setup.saveFailed));
    return 0;
  }
  return 1;
}

} // namespace tr
