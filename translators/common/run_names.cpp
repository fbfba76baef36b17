// The file names of a translator's run.
#include "translators/common/run_names.h"

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/str.h"
#include "frame/dialogs.h"

namespace tr {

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

} // namespace tr
