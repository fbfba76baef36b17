// Polls the interrupt key as a job does. Each letter of the first argument
// is one step: "p" polls (AskInterrupt) and prints the result, "r" resets
// the keys, "s" presses the key (raises SIGINT).
#include <csignal>
#include <cstdio>

#include "frame/status.h"
#include "platform/interrupt.h"

int main(int argc, char **argv) {
  platform::InstallInterruptKey();
  frame::ResetKeys();
  const char *steps = argc > 1 ? argv[1] : "";
  for (const char *p = steps; *p; ++p) {
    if (*p == 'p') std::printf("%d ", frame::AskInterrupt());
    if (*p == 'r') frame::ResetKeys();
    if (*p == 's') {
      std::fflush(stdout);
      std::raise(SIGINT);
    }
  }
  std::printf("\n");
  return 0;
}
