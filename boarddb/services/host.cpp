// Host programs and notification.
#include "boarddb/services/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/search.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

std::string g_atom; // the path of the last notification

// Appends line to path with one write, so that the lines of programs that
// notify at the same moment never interleave.
bool appendLine(const char *path, const std::string &line) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  bool ok = n == ssize_t(line.size());
  return ::close(fd) == 0 && ok;
}

} // namespace

extern "C" {

void Chain() {
  std::string path;
  if (!kv::FindProgram("PLIMO.EXE", path)) return;
  if (kv::DebugLines()) OutFormat("Chain: chaining to %s", path.c_str());
  platform::StartProgram(path);
}

} // extern "C"

namespace kv {

void NotifyHost(int16_t code, const char *path) {
  g_atom = path ? path : "";
  std::string line = "tolvinar " + std::to_string(code) + " " + g_atom;
  OutStr(line.c_str());
  const char *target = std::getenv("KORVEL_NOTIFY");
  if (!target || !*target) return;
  // A receiver reads one notification a line: a path that holds a line end
  // cannot be carried and is logged instead of being split.
  if (g_atom.find_first_of("\r\n") != std::string::npos) {
    LogStr("NotifyHost: the path holds a line end and was not sent");
    return;
  }
  if (!appendLine(target, line + "\r\n")) LogStrStr("NotifyHost: cannot write ", target);
}

const std::string &LastNotification() { return g_atom; }

std::time_t FileTimestamp(const char *path) { return ComFileTime(path); }

int AskYesNo(const char *question) {
  const char *q = question ? question : "";
  if (!Switch('b')) {
    // Yes is the box's first button and so its default: a run without an
    // answer goes on as switch b would.
    auto answer = platform::MessageBox(platform::Caption(), q, platform::BoxKind::YesNo,
                                       platform::Button::Yes);
    if (answer != platform::Button::Yes) return 0;
  }
  if (kv::DebugLines()) OutStr(q);
  return 1;
}

} // namespace kv

extern "C" int ShowInNotepad(const char *path) {
  std::string line = "Report: ";
  line += path ? path : "";
  line += '\n';
  std::fflush(stdout);
  bool ok = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  return std::fflush(stdout) == 0 && ok ? 1 : 0;
}
