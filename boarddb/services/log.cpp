// The log file and the debug output.
#include "boarddb/services/log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "boarddb/services/error.h"
#include "boarddb/services/str.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/tempfiles.h"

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

// "korvel.log" takes its lines in large writes: a run that logs a line for
// every component of a large netlist would otherwise spend more on the
// calls per line than on the rest of its work. Lines wait, whole and in the
// file's own text form, in one buffer of this module, and reach the file
// when the buffer is full, before the process waits for an answer or starts
// another program, before the library changes the current folder, at exit,
// and when a terminating signal ends the process (RunAtSignalEnd). A
// stream of the C library stands in for the buffer among the process's open
// streams, so that a flush of them all (at exit, or where the platform
// flushes before it waits or starts a program) reaches it too, whichever
// copy of the platform layer asks.
//
// The file is kept open between writes. Before each write the name is
// looked up again and the file reopened when the name no longer leads to
// the file kept (the log was removed, renamed or replaced, or the current
// folder changed), so the lines go where opening the name would put them.
// While the file is open its inode cannot be reused, so the same device and
// inode mean the same file. Everything that a signal handler may run here
// keeps to async-signal-safe calls and to state that is whole at every
// instruction: a line is copied in before the pending size counts it.
constexpr size_t kPendingSize = 64 * 1024;
char g_pending[kPendingSize];
std::atomic<size_t> g_pendingUsed{0};

struct KeptLog {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};
KeptLog g_log;

void closeLog() {
  if (g_log.fd >= 0) ::close(g_log.fd);
  g_log.fd = -1;
}

// The log file's descriptor to append to; -1 when it cannot be opened.
int logFile() {
  struct stat st {};
  const bool named = ::stat(kLogFile, &st) == 0;
  if (g_log.fd >= 0 && named && st.st_dev == g_log.dev && st.st_ino == g_log.ino) return g_log.fd;
  closeLog();
  // Not handed to programs this one starts.
  const int fd = ::open(kLogFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  g_log = {fd, st.st_dev, st.st_ino};
  return fd;
}

// Writes the pending lines and empties the buffer. A log that cannot be
// opened takes nothing; a file that fails is let go and opened afresh next
// time. Async-signal-safe.
void writePending() {
  const size_t used = g_pendingUsed.load();
  if (used == 0) return;
  const int fd = logFile();
  for (size_t done = 0; fd >= 0 && done < used;) {
    const ssize_t n = ::write(fd, g_pending + done, used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closeLog();
      break;
    }
    done += size_t(n);
  }
  g_pendingUsed.store(0);
}

// writePending outside a signal handler: with the signals held, so that
// one that ends the process meanwhile cannot write the same lines again.
void flushPending() {
  if (g_pendingUsed.load() == 0) return;
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const int saved = errno;
  writePending();
  errno = saved;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The stand-in among the C library's streams: it holds one byte while
// lines are pending, and its flush writes them. Line-buffered, so that a
// flush of the line-buffered streams reaches it as well as one of all.
FILE *g_probe = nullptr;
bool g_probeFailed = false;
bool g_probeHolds = false;

ssize_t probeWrite(void *, const char *, size_t size) {
  g_probeHolds = false;
  flushPending();
  return ssize_t(size);
}

// False when no stream could be made: lines then go to the file one by one.
bool haveProbe() {
  if (g_probe) return true;
  if (g_probeFailed) return false;
  cookie_io_functions_t io{};
  io.write = probeWrite;
  g_probe = ::fopencookie(nullptr, "w", io);
  if (!g_probe || std::setvbuf(g_probe, nullptr, _IOLBF, 64) != 0) {
    g_probeFailed = true;
    return false;
  }
  platform::RunAtSignalEnd(writePending);
  return true;
}

// Appends the length bytes of line (its line feeds in the file's form,
// carriage return first).
void appendLogLine(const char *line, size_t length) {
  if (g_pendingUsed.load() + 2 * length > kPendingSize) flushPending();
  char *to = g_pending + g_pendingUsed.load();
  // A line feed within a text is rare: the text goes over in pieces between
  // them.
  for (const char *p = line, *end = line + length; p < end;) {
    const char *feed = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *stop = feed ? feed : end;
    std::memcpy(to, p, size_t(stop - p));
    to += stop - p;
    if (!feed) break;
    *to++ = '\r';
    *to++ = '\n';
    p = feed + 1;
  }
  // Counted once it is whole: a signal that ends the process in between
  // writes the lines before it only.
  g_pendingUsed.store(size_t(to - g_pending), std::memory_order_release);
  if (!haveProbe()) {
    flushPending();
    return;
  }
  if (!g_probeHolds) {
    g_probeHolds = true;
    std::fputc('.', g_probe);
  }
}

// What decides the zone of localtime_r: the C library reads TZ at its first
// use and again only when tzset runs (as localtime, mktime and strftime run
// it), and what tzset finds it publishes in tzname, timezone and daylight.
struct ZoneState {
  const char *name0 = nullptr, *name1 = nullptr;
  long offset = 0;
  int dst = 0;
  bool operator==(const ZoneState &) const = default;
};

ZoneState zoneNow() { return {tzname[0], tzname[1], timezone, daylight}; }

// The text of the time stamp changes once a second: it is formatted again
// only when the second is another, or when the zone changed since (the
// text a zone gives for a second is always the same). The lines of the
// seconds before are written when the second changes, so that a line waits
// in the process for at most the next line a second or more later (or the
// end of the run).
const char *logTime(std::time_t t) {
  static std::time_t last = -1;
  static ZoneState zone;
  static char text[kv::kLogTimeSize + 1];
  if (t != last || last == -1) {
    if (last != -1) flushPending();
    // The zone as the formatting left it: its first use sets it up.
    kv::LogTimeChars(t, text);
    zone = zoneNow();
    last = t;
  } else if (const ZoneState now = zoneNow(); !(now == zone)) {
    kv::LogTimeChars(t, text);
    zone = now;
  }
  return text;
}

} // namespace

namespace kv {

int OutputMode() { return g_mode; }

void LogFlush() { flushPending(); }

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

// Formatted once a second at the most (see logTime): no need to spare the
// format call.
void LogTimeChars(std::time_t t, char out[kLogTimeSize + 1]) {
  static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  std::snprintf(out, kLogTimeSize + 1, "%s %s %2d %02d:%02d:%02d ", days[tm.tm_wday % 7],
                months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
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
  const char *stamp = logTime(platform::Now());
  const size_t stampLength = strnlen(stamp, kv::kLogTimeSize);
  std::memcpy(line, stamp, stampLength);
  // The stamp and the two texts, cut to the longest text as one.
  char *end = line + stampLength;
  size_t room = kv::kTextMax - stampLength;
  for (const char *text : {text1, text2}) {
    if (!text) continue;
    const size_t n = strnlen(text, room);
    std::memcpy(end, text, n);
    end += n;
    room -= n;
  }
  *end = '\0';
  OutStr(line);
  end[0] = '\n';
  end[1] = '\0';
  appendLogLine(line, size_t(end + 1 - line));
}

void LogStr(const char *text) { LogStrStr(text, ""); }

} // extern "C"
