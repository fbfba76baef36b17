// The status lines as the translators use them, and their error lines.
//
// A reader reports a problem on status lines of its own series: each
// report takes the next line of the series, and the series counts on
// without end, so a report past the last status line (100) reaches only
// the log, however many reports came before it.
#pragma once

namespace tr {

// Shows text on status line n; nothing for n outside 0 to 100.
void Status(int n, const char *text);
// Shows text on status line line and moves line on to the next one. Past
// the last status line it moves no further: the reports there show nothing
// however many there are, and the count cannot run over.
void StatusNext(int &line, const char *text);
// One line of an error report: on the next line of the series and in the
// log.
void ErrorLine(int &line, const char *text);

} // namespace tr
