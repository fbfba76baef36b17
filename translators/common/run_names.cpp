// The file names of a translator's run.
#include "translators/common/run_names.h"

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "frame/dialogs.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"

namespace tr {

// Settles the file names of a run and guards its inputs. TakeName completes a given name or asks
// for one, and opens nothing itself. A HeldInput then keeps an input open, and OutputIsInput can
// tell an output from the inputs only while they are held, so it must be called before they are
// destroyed.
NameTaken TakeName(char *name, const FileAsk &ask, bool open) {
  if (*name)
    return frame::AddExtension(name, kv::kNameBufSize, ask.append) ? NameTaken::Taken
                                                                   : NameTaken::TooLong;
  int chosen = 0;
  if (open) {
    if (ask.pattern) lstrCpy(name, kv::kNameBufSize, ask.pattern);
    chosen = frame::AskOpenFile(LangStr(ask.title), ask.filter, ask.extension);
  } else {
    chosen = frame::AskSaveFile(LangStr(ask.title), ask.filter, ask.extension);
  }
  return chosen == 1 ? NameTaken::Taken : NameTaken::Cancelled;
}

HeldInput::HeldInput(const std::string &name) : file_(platform::OpenInput(name)) {}

HeldInput::~HeldInput() {
  // A name that could not be opened left null here, which fclose does not accept.
  if (file_) std::fclose(file_);
}

bool OutputIsInput(const std::string &output) {
  if (!platform::IsRunInput(output)) return false;
  char text[512];
  kv::MsgFormat<10257>(text, sizeof text, output.c_str());
  Status(7, text);
  return true;
}

} // namespace tr
