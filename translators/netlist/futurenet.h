// futurenetimp: a FutureNet netlist into the product's netlist file.
//
// A FutureNet netlist is a file of parenthesised lists of comma-separated
// fields. SYM lists define components: their DATA entries give the
// reference designator (code 2), the part (code 3) and the pins; SIG lists
// are nets, the net's name in their first two fields, one PIN entry a pin.
// DRAWING lists and unknown lists are skipped. The netlist file gets every
// component at the first SIG list (or at the end when there is none), then
// each net with its pins.
#pragma once

#include <cstdint>

namespace futurenet {

// The program's run: 1 when the netlist file was written, 0 when a dialog
// was cancelled or the output could not be written.
int RunFutureNetImport();

// Reports text on the next counted-error status line and in the log, and
// counts it.
void NetlistCountError(const char *text);
// Counted errors so far.
int ErrorCount();

// Starts the reader and the grammar's state over (the start of a run).
void ParserReset();

// For tests: the netlist's size in bytes from which a run carries out its
// SIG lists' entries on a thread of its own (UINT64_MAX: never), giving
// the size before; whether the last run started one, and whether one runs
// now.
uint64_t RecordThreadFrom(uint64_t bytes);
bool RecordThreadRan();
bool RecordThreadRunning();

} // namespace futurenet
