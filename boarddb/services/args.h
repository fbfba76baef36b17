// Switches and file arguments: the command line turned, once at start-up,
// into one byte per switch letter a to z and up to three file names, and the
// six data items that the library exports so that the frame, the library's
// modules and every run function read the same values.
//
// A switch is a dash and a letter, in either case. A slash and a letter is a
// switch too, but only when its argument holds no further slash and no point
// and does not name an existing file, so that /home/u/a.vek stays a path.
// File names are carried whole up to 4095 bytes, bytes of 128 and above
// included; a longer one is refused with a fatal error, never cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
KV_API extern char *LoadFilename;   // first file argument; empty when none
KV_API extern char *SaveFilename;   // second file argument
KV_API extern char *StratFilename;  // third file argument
KV_API extern uint8_t *Flags;       // 26 bytes, one per switch letter a..z
KV_API extern uint8_t DebugMode;    // a debug output was chosen: debug lines are written
KV_API extern uint8_t DebugEnabled; // VEKDEBUG exists: debug mode

// Parses the command line without the program's own name. Blanks separate
// arguments; double quotes hold blanks inside one.
KV_API void ParseArgs(const char *commandLine);
// Releases the argument buffers; the four pointers become null.
KV_API void ParseClose();
// The frame's choice of debug output, handed to the library.
KV_API void DebugSync(uint8_t mode, uint8_t enabled);
}

namespace kv {

// The one test before a debug line, in the library and in every program:
// lines are written while a debug output has been chosen. Debug mode
// itself (DebugEnabled) decides what else a run does differently: fatal
// expectation checks, the order of the fatal box, a text for an undefined
// message, the debug pauses.
inline bool DebugLines() { return DebugMode == 1; }

// Size of each of the three file-name buffers: a path of 4095 bytes and NUL.
inline constexpr size_t kNameBufSize = 4096;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {
// Allocates and locks the three name buffers and the switch array, zeroed.
void ParseInit();
// The switch of letter c ('a'..'z' or 'A'..'Z'); false before ParseArgs.
bool Switch(char c);
} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
