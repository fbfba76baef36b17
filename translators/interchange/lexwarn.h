// Warnings by message id for the readers of parenthesised files.
//
// The interchange reader and the readers that share its ways report a
// problem by a numbered message. LexWarnMsg looks the text up and hands it
// to the reporting program's own warning-line routine, so each program keeps
// its own status lines and layout while the lookup is written once.
#pragma once

#include <cstdint>

namespace xchg {

// A program's warning-line routine: shows and logs text; its result is what
// LexWarnMsg gives back.
using WarnRoutine = int (*)(const char *text);

// The longest message text a warning carries.
inline constexpr unsigned kWarnTextMax = 127;

// The text of message id (at most 127 characters), or "Msg N" when the
// control file has no text for it, handed to routine. Returns its result.
int LexWarnMsg(uint16_t id, WarnRoutine routine);

} // namespace xchg
