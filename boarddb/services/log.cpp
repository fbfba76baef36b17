// The log file and the debug output.
#include "boarddb/services/log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boarddb/services/error.h"
#include "boarddb/services/str.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

constexpr const char *kDebugList = "debug.lis";
constexpr const char *kLogFile = "korvel.log";

int g_mode = 0;
FILE *g_keptOpen = nullptr; // "debug.lis" of mode 3

void closeKept() {
  if (g_keptOpen) std::fclose(g_keptOpen);
  g_keptOpen = nullptr;
}

// Creates "debug.lis" empty; true when it could be made.
bool createEmpty(bool keepOpen) {
  FILE *f = std::fopen(kDebugList, "wb");
  if (!f) return false;
  if (keepOpen)
    g_keptOpen = f;
  else
    std::fclose(f);
  return true;
}

// "korvel.log", kept open between lines: opening and closing it for each
// one cost more than the line. Before each line the name is looked up again
// and the file reopened when the name no longer leads to the file kept (the
// log was removed, renamed or replaced, or the current folder changed), so
// the line goes where opening the name would put it. While the file is
// open its inode cannot be reused, so the same device and inode mean the
// same file.
struct KeptLog {
  FILE *file = nullptr;
  dev_t dev = 0;
  ino_t ino = 0;
};
KeptLog g_log;

void closeLog() {
  if (g_log.file) std::fclose(g_log.file);
  g_log.file = nullptr;
}

// The log file to append a line to; null when it cannot be opened.
FILE *logFile() {
  struct stat st {};
  const bool named = ::stat(kLogFile, &st) == 0;
  if (g_log.file && named && st.st_dev == g_log.dev && st.st_ino == g_log.ino) return g_log.file;
  closeLog();
  // Not handed to programs this one starts.
  FILE *f = std::fopen(kLogFile, "abe");
  if (!f) return nullptr;
  if (::fstat(fileno(f), &st) != 0) {
    std::fclose(f);
    return nullptr;
  }
  g_log = {f, st.st_dev, st.st_ino};
  return f;
}

void appendLogLine(const char *line) {
  FILE *f = logFile();
  if (!f) return;
  // Each line reaches the file as it is written, so the log is whole at any
  // moment; a file that fails is let go and opened afresh next time.
  const bool ok = platform::WriteText(f, line);
  if (std::fflush(f) != 0 || !ok) closeLog();
}

// Two digits of v (0..99) at to; the first is a blank when v < 10 and
// blank is set.
char *twoDigits(char *to, int v, bool blank) {
  to[0] = v < 10 && blank ? ' ' : char('0' + v / 10);
  to[1] = char('0' + v % 10);
  return to + 2;
}

} // namespace

namespace kv {

int OutputMode() { return g_mode; }

void OutRestart() {
  switch (g_mode) {
  case 0:
    return;
  case 2:
    platform::DebuggerWrite("\r\nReset\r\n");
    return;
  case 3:
    if (!g_keptOpen) ComErrInt(5214014, 254);
    closeKept();
    if (!createEmpty(true)) ComErrInt(5214015, 257);
    return;
  case 4:
    if (!createEmpty(false)) ComErrInt(5214013, 248);
    return;
  default:
    ComErrVoid(5214030);
  }
}

void LogTimeChars(std::time_t t, char out[kLogTimeSize + 1]) {
  static const char days[] = "SunMonTueWedThuFriSat";
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::tm tm{};
  localtime_r(&t, &tm);
  char *p = out;
  std::memcpy(p, days + 3 * (tm.tm_wday % 7), 3);
  p[3] = ' ';
  std::memcpy(p + 4, months + 3 * (tm.tm_mon % 12), 3);
  p[7] = ' ';
  p = twoDigits(p + 8, tm.tm_mday % 100, true);
  *p++ = ' ';
  p = twoDigits(p, tm.tm_hour % 100, false);
  *p++ = ':';
  p = twoDigits(p, tm.tm_min % 100, false);
  *p++ = ':';
  p = twoDigits(p, tm.tm_sec % 100, false);
  *p++ = ' ';
  *p = '\0';
}

std::string LogTimeText(std::time_t t) {
  char text[kLogTimeSize + 1];
  LogTimeChars(t, text);
  return text;
}

} // namespace kv

extern "C" {

void OutStr(const char *text) {
  if (g_mode == 0) return;
  char line[kv::kTextMax + 2]; // the text, its line feed, the NUL
  char *end = lstrCpy(line, kv::kTextMax + 1, text);
  end[0] = '\n';
  end[1] = '\0';
  switch (g_mode) {
  case 0:
    return;
  case 2: {
    std::string bytes(line);
    bytes += '\r';
    platform::DebuggerWrite(bytes);
    return;
  }
  case 3:
    if (!g_keptOpen) ComErrInt(5214012, 204);
    platform::WriteText(g_keptOpen, line);
    std::fflush(g_keptOpen);
    return;
  case 4:
    if (!platform::AppendText(kDebugList, line)) ComErrInt(5214010, 179);
    return;
  default:
    ComErrVoid(5214020);
  }
}

int OutMode(int mode) {
  closeKept();
  switch (mode) {
  case 0:
    g_mode = 0;
    return 1;
  case 2:
    g_mode = 2;
    OutStr("Debug ON");
    return 1;
  case 3:
    if (!createEmpty(true)) ComErrInt(5214017, 343);
    g_mode = 3;
    return 1;
  case 4:
    g_mode = 4;
    kv::OutRestart();
    return 1;
  default:
    g_mode = 0;
    return 0;
  }
}

void OutFormat(const char *format, ...) {
  if (!format) {
    OutStr("");
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutStr(text);
}

void LogStrStr(const char *text1, const char *text2) {
  char line[kv::kTextMax + 2]; // the line, its line feed, the NUL
  kv::LogTimeChars(platform::Now(), line);
  lstrCat(line, kv::kTextMax + 1, text1);
  char *end = lstrCat(line, kv::kTextMax + 1, text2);
  OutStr(line);
  end[0] = '\n';
  end[1] = '\0';
  appendLogLine(line);
}

void LogStr(const char *text) { LogStrStr(text, ""); }

} // extern "C"
