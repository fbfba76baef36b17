// The log file and the debug output.
//
// The log "korvel.log" in the current folder collects time-stamped lines a
// user may read after a run. Lines are gathered in the process and reach the
// file in large writes, each going to the file that the name then leads to:
// before the process waits for an answer or starts another program, before
// the library changes the current folder, at exit and when a signal ends the
// process, so the file is whole whenever anyone could look. A log that
// cannot be opened is skipped silently.
// The debug output carries a developer's trace in debug mode, to the
// debugger (mode 2) or to "debug.lis" in the current folder, kept open
// (mode 3) or reopened for every line (mode 4); mode 0 writes nothing. Every
// log line also goes to the debug output. Lines are at most 255 characters.
#pragma once

#include <ctime>
#include <string>

#include "boarddb/api.h"

extern "C" {
// 1 when mode is 0, 2, 3 or 4 and is now the output mode; 0 (and mode 0)
// for any other value.
KV_API int OutMode(int mode);
// One line to the debug output.
KV_API void OutStr(const char *text);
// printf-style, formatted into 512 bytes, then OutStr.
KV_API void OutFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One time-stamped line of text1 and text2 to the log and the debug output.
KV_API void LogStrStr(const char *text1, const char *text2);
KV_API void LogStr(const char *text);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {
// Empties "debug.lis" for modes 3 and 4; marks a restart for mode 2.
void OutRestart();
// The current output mode.
int OutputMode();
// Writes the log lines still gathered in the process to "korvel.log".
void LogFlush();
// The 20 characters that begin every log line: "Www Mmm dd hh:mm:ss "
// in local time.
std::string LogTimeText(std::time_t t);
inline constexpr int kLogTimeSize = 20;
// The same 20 characters and a NUL into out.
void LogTimeChars(std::time_t t, char out[kLogTimeSize + 1]);
} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
