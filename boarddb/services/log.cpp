// The log file and the debug output.
#include "boarddb/services/log.h"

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

std::string LogTimeText(std::time_t t) {
  static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d ", days[tm.tm_wday % 7],
                months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

} // namespace kv

extern "C" {

void OutStr(const char *text) {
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
  lstrCpy(line, kv::kTextMax + 1, kv::LogTimeText(platform::Now()).c_str());
  lstrCat(line, kv::kTextMax + 1, text1);
  char *end = lstrCat(line, kv::kTextMax + 1, text2);
  OutStr(line);
  end[0] = '\n';
  end[1] = '\0';
  platform::AppendText(kLogFile, line);
}

void LogStr(const char *text) { LogStrStr(text, ""); }

} // extern "C"
