// The temporary files that must not outlive the process that writes them.
//
// Every output is written to a temporary file beside its target and renamed
// into place at the end (files.h). A run that ends any other way (a fatal
// error, an exception, a terminating signal, a crash, a second press of the
// interrupt key) must not leave the temporary behind. The live temporaries
// are kept in a fixed table of paths, so that a signal handler can remove
// them with nothing but unlink: no allocation, no lock.
//
// The library and each program carry their own copy of this module, each with
// its own table. So that one signal cleans them all, every copy's handler
// passes the signal on to the handler it replaced; the last in the chain
// restores the signal's default action and raises it again, and the process
// ends with the status that the signal gives.
//
// What no handler sees (SIGKILL, a power cut) is left under a name that the
// next write of the same output recognises and removes (files.cpp).
#pragma once

namespace platform {

inline constexpr int kTemporaryMax = 32; // temporaries alive at once

// Remembers path (at most kPathMax bytes) as a live temporary: the slot that
// holds it, or -1 when the table is full or the path is too long. The first
// call installs the handlers of the terminating signals and the removal at
// exit.
int HoldTemporary(const char *path);

// Forgets the temporary of slot (it was renamed into place or removed).
void ReleaseTemporary(int slot);

// Removes every live temporary of this copy. Async-signal-safe.
void RemoveTemporaries();

// Adds fn to what this copy runs when a terminating signal (or the
// interrupt key's second press) ends the process, beside removing its
// temporaries: for output that must reach its file before the end. fn must
// be async-signal-safe. False when the table (kEndingHookMax) is full.
inline constexpr int kEndingHookMax = 4;
bool RunAtSignalEnd(void (*fn)());

// Ends the process as signal sig would, after every copy of this module
// removed its temporaries: for a signal whose handler decided that the
// process ends (the interrupt key's second press). Async-signal-safe.
[[noreturn]] void EndBySignal(int sig);

} // namespace platform
