// The table of live temporaries and the handlers that empty it.
#include "platform/tempfiles.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// The flags apart from the paths, and both constant-initialized: the table
// lies in zeroed memory that nothing writes before a temporary is held, and a
// scan of the flags (to hold a slot, or to empty the table at exit) reads one
// line of memory instead of a page per slot.
constinit std::atomic<bool> g_used[kTemporaryMax];
constinit char g_paths[kTemporaryMax][kPathMax + 1];

// The signals that end a process by default, apart from SIGINT (the
// interrupt key's, which ends the process only at its second press) and
// SIGKILL and SIGSTOP, which no handler sees.
constexpr int kEnding[] = {SIGHUP,  SIGQUIT, SIGTERM, SIGPIPE, SIGSEGV, SIGBUS,
                           SIGABRT, SIGFPE,  SIGILL,  SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int kEndingCount = sizeof kEnding / sizeof kEnding[0];
struct sigaction g_before[kEndingCount]; // the actions the handlers replaced
bool g_installed = false;
constinit std::atomic<void (*)()> g_hooks[kEndingHookMax];

void runHooks() {
  for (auto &h : g_hooks)
    if (void (*fn)() = h.load()) fn();
}

int indexOf(int sig) {
  for (int i = 0; i < kEndingCount; ++i)
    if (kEnding[i] == sig) return i;
  return -1;
}

[[noreturn]] void raiseDefault(int sig) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig); // a signal whose default is to go on
}

bool isFunction(const struct sigaction &a) {
  if (a.sa_flags & SA_SIGINFO) return a.sa_sigaction != nullptr;
  return a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
}

// Passes sig on to the action that was in place before; a signal that is
// not one of the table (SIGINT) follows the chain of SIGTERM.
void passOn(int sig, siginfo_t *info, void *context) {
  int i = indexOf(sig);
  const struct sigaction &before = g_before[i >= 0 ? i : indexOf(SIGTERM)];
  if (!isFunction(before)) raiseDefault(sig);
  if (before.sa_flags & SA_SIGINFO)
    before.sa_sigaction(sig, info, context);
  else
    before.sa_handler(sig);
}

extern "C" void onEndingSignal(int sig, siginfo_t *info, void *context) {
  int saved = errno;
  RemoveTemporaries();
  runHooks();
  passOn(sig, info, context);
  errno = saved; // an action before this one chose to go on
}

extern "C" void removeAtExit() { RemoveTemporaries(); }

void install() {
  if (g_installed) return;
  g_installed = true;
  std::atexit(removeAtExit);
  for (int i = 0; i < kEndingCount; ++i) {
    struct sigaction now;
    if (::sigaction(kEnding[i], nullptr, &now) != 0) continue;
    g_before[i] = now;
    // A signal that the process was told to ignore stays ignored.
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
    struct sigaction mine;
    std::memset(&mine, 0, sizeof mine);
    mine.sa_sigaction = onEndingSignal;
    mine.sa_flags = SA_SIGINFO;
    sigfillset(&mine.sa_mask); // one handler at a time
    ::sigaction(kEnding[i], &mine, nullptr);
  }
}

} // namespace

int HoldTemporary(const char *path) {
  size_t n = path ? std::strlen(path) : 0;
  if (n == 0 || n > kPathMax) return -1;
  install();
  for (int i = 0; i < kTemporaryMax; ++i) {
    if (g_used[i].load()) continue;
    std::memcpy(g_paths[i], path, n + 1);
    g_used[i].store(true); // the path is whole before a handler may read it
    return i;
  }
  return -1;
}

bool RunAtSignalEnd(void (*fn)()) {
  install();
  for (auto &h : g_hooks) {
    void (*none)() = nullptr;
    if (h.compare_exchange_strong(none, fn)) return true;
  }
  return false;
}

void ReleaseTemporary(int slot) {
  if (slot >= 0 && slot < kTemporaryMax) g_used[slot].store(false);
}

void RemoveTemporaries() {
  for (int i = 0; i < kTemporaryMax; ++i)
    if (g_used[i].exchange(false)) ::unlink(g_paths[i]);
}

void EndBySignal(int sig) {
  // The handler in place for SIGTERM heads the chain of every copy's
  // handlers; each removes its temporaries and passes the signal on.
  struct sigaction term;
  RemoveTemporaries();
  runHooks();
  if (::sigaction(SIGTERM, nullptr, &term) == 0 && isFunction(term)) {
    if (term.sa_flags & SA_SIGINFO)
      term.sa_sigaction(sig, nullptr, nullptr);
    else
      term.sa_handler(sig);
  }
  raiseDefault(sig);
}

} // namespace platform
