// The format back-annotators' run.
#include "translators/common/back_run.h"

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/str.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"

namespace tr {
namespace {

TextSource g_source;

void say(NameFormat format, int line, const std::string &name) {
  char text[512];
  format(text, sizeof text, name.c_str());
  Status(line, text);
}

[[noreturn]] void fatal(NameFormat format, const std::string &name) {
  char text[512];
  format(text, sizeof text, name.c_str());
  SwError("%s", text);
}

// A name of the command line, or of a dialog, into name; false when the run
// ends there (a cancel, or a name too long, said on status line 7).
bool take(const BackSetup &setup, char *buffer, const FileAsk &ask, bool open, std::string &name) {
  NameTaken taken = TakeName(buffer, ask, open);
  if (taken == NameTaken::TooLong) say(setup.nameTooLong, 7, buffer);
  if (taken != NameTaken::Taken) return false;
  name = buffer;
  return true;
}

// The three names: the open dialogs answer into LoadFilename and the save
// dialog into SaveFilename, so the second and third arguments pass through
// them in turn, and LoadFilename holds the board's name again at the end
// (the save dialog's default is made from it).
bool takeNames(const BackSetup &setup, BackNames &names) {
  if (!take(setup, LoadFilename, setup.board, true, names.board)) return false;
  const std::string third = StratFilename;
  lstrCpy(LoadFilename, kv::kNameBufSize, SaveFilename);
  if (!take(setup, LoadFilename, setup.source, true, names.source)) return false;
  lstrCpy(LoadFilename, kv::kNameBufSize, names.board.c_str());
  lstrCpy(SaveFilename, kv::kNameBufSize, third.c_str());
  return take(setup, SaveFilename, setup.output, false, names.output);
}

bool sourceChanged(const BackSetup &setup) {
  int32_t stored = 0;
  if (!FindNoteInt("CheckSum", setup.checksumNote, &stored)) return setup.warnWithoutNote;
  return uint16_t(stored) != g_source.checksum;
}

} // namespace

const TextSource &BackSource() { return g_source; }

int RunBackAnnotation(const BackSetup &setup, const BackFormat &format) {
  BackNames names;
  if (!takeNames(setup, names)) return 0;
  // The copy is written over neither the board nor the source; the source
  // is held open by its reading.
  const HeldInput board(names.board);
  frame::WaitCursor();
  say(setup.boardStatus, 2, names.board);
  if (DbLoad(names.board.c_str(), 1) != 1) {
    frame::ShowMessage(LangStr(setup.loadFailed));
    return 0;
  }
  if (format.prepare && !format.prepare(names, format.context)) return 0;

  g_source.sum = &setup.checksum;
  g_source.echo = nullptr;
  if (!OpenSource(g_source, names.source.c_str())) fatal(setup.sourceFailed, names.source);
  say(setup.sourceStatus, 3, names.source);
  if (OutputIsInput(names.output)) {
    CloseSource(g_source);
    return 0;
  }
  platform::OutputFile out;
  if (!out.Open(names.output)) {
    CloseSource(g_source);
    fatal(setup.outputFailed, names.output);
  }
  say(setup.outputStatus, 4, names.output);
  format.copy(g_source, out.Stream(), format.context);
  CloseSource(g_source);
  if (format.copied && !format.copied(format.context)) return 0;
  if (sourceChanged(setup)) {
    char text[512];
    setup.changed(text, sizeof text, names.source.c_str());
    frame::ShowMessage(text);
  }
  if (!out.Commit()) fatal(setup.closeFailed, names.output);
  return format.failed && format.failed(format.context) ? 0 : 1;
}

} // namespace tr
