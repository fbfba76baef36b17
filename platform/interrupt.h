// The interrupt key: SIGINT (Ctrl-C) stands for the ESC key.
//
// The first SIGINT marks the key as pressed; a second ends the program at
// once, as the default action of the signal does. For tests the environment
// variable KORVEL_INTERRUPT_AFTER=N makes the Nth poll find the key pressed.
#pragma once

namespace platform {

// Installs the SIGINT handler (once; later calls do nothing).
void InstallInterruptKey();

// True once for every press since the previous poll.
bool PollInterruptKey();

// Discards a pending press (the start-up's clearing of the keys).
void ResetInterruptKey();

} // namespace platform
