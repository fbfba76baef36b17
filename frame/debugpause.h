// The debug pause of the netlist extractors: in debug mode a text is shown as
// the main window's title and the program waits for the user's key: F2 goes
// on, F3 goes on and skips every later pause, F1 ends the program with a
// fatal error. The key comes from the answer source; without an answer the
// pause goes on as F2 does.
#pragma once

namespace frame {
void DebugPause(const char *text);
}
