// The status lines as the netlist extractors use them: their error reports
// count lines on without end, so a report past the last status line (100)
// shows nothing, however many reports came before it.
#pragma once

namespace netlist {

// Shows text on status line n; nothing for n outside 0 to 100.
void Status(int n, const char *text);
// Shows text on status line line and moves line on to the next one. Past
// the last status line it moves no further: the reports there show nothing
// however many there are, and the count cannot run over.
void StatusNext(int &line, const char *text);

} // namespace netlist
