// Host programs: the programs outside the suite that it starts or tells
// about its work, and the one yes/no question of the library.
//
// Programs are found by the file search less the current folder, must be
// executable, and are started with an argument vector, without a shell and
// without waiting for them. A report that the user is to read is not opened
// in an editor here: its path is written to standard output as
// "Report: PATH". The broadcast to other programs that a board changed is
// written to the debug output and appended as one line "tolvinar CODE PATH"
// to the file that KORVEL_NOTIFY names, when it is set.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "boarddb/api.h"

extern "C" {
// Starts the maker's main program "PLIMO.EXE" when the file search finds it;
// nothing happens when it is not found, and the start is not checked.
KV_API void Chain();

// Shows the text report at path to the user ("Report: PATH" on standard
// output); the translators call it for their listings. 1 when it was shown.
KV_API int ShowInNotepad(const char *path);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Tells the other programs that the board at path changed, with code as
// the first value (the engineering change sends 2). The path is the
// notification's "atom": it replaces the one of the previous call.
void NotifyHost(int16_t code, const char *path);

// The path that the last NotifyHost carried; empty before the first.
const std::string &LastNotification();

// The file's modification time (ComFileTime).
std::time_t FileTimestamp(const char *path);

// Asks question with the buttons Yes and No, titled with the caption; 1 for
// yes. Switch b answers yes without asking. Without an answer the box's
// default button, Yes, is taken and said; only No from the user is a no.
int AskYesNo(const char *question);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
