// SIGINT as the interrupt key.
#include "platform/interrupt.h"

#include <csignal>
#include <cstdlib>

#include "platform/tempfiles.h"

namespace platform {
namespace {

volatile std::sig_atomic_t g_pressed = 0;
volatile std::sig_atomic_t g_presses = 0; // 1 after the first press, polled or not
bool g_installed = false;
long g_polls = 0;
long g_pollAfter = -1; // from KORVEL_INTERRUPT_AFTER; -1 when unset

extern "C" void onInterrupt(int) {
  // The second press ends the program as the signal's default action
  // would, but not before the outputs being written are removed.
  if (g_presses > 0) EndBySignal(SIGINT);
  g_presses = 1;
  g_pressed = 1;
}

} // namespace

void InstallInterruptKey() {
  if (g_installed) return;
  g_installed = true;
  if (const char *e = std::getenv("KORVEL_INTERRUPT_AFTER")) {
    char *end = nullptr;
    long n = std::strtol(e, &end, 10);
    if (end != e && *end == '\0' && n > 0) g_pollAfter = n;
  }
  std::signal(SIGINT, onInterrupt);
}

bool PollInterruptKey() {
  ++g_polls;
  if (g_polls == g_pollAfter) g_pressed = 1;
  if (!g_pressed) return false;
  g_pressed = 0;
  return true;
}

void ResetInterruptKey() { g_pressed = 0; }

} // namespace platform
