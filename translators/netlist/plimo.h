// plimoimp: a Plimo netlist into the product's netlist file.
//
// A Plimo netlist is one parenthesised list: a header in braces, then one
// entry a component, "(" identifier footprint reference-designator value,
// the component's pins as pairs "(" pin net ")", and ")". The records are
// written in the order they are read: a component with its pins, a net the
// first time its name appears. Names are written upper-cased; nets are told apart
// as written.
#pragma once

namespace plimo {

// The program's run: 1 when the netlist file was written, 0 when a dialog
// was cancelled or the output could not be written.
int RunPlimoNetlistImport();

// Starts the reader and the grammar's state over (the start of a run).
void ParserReset();

// For tests: whether a long run may write its records from a thread of its
// own (it may unless told otherwise); whether the last run started one, and
// whether one runs now.
void AllowRecordThread(bool allow);
bool RecordThreadRan();
bool RecordThreadRunning();
// For tests: whether a record thread may leave the writing of its records
// to a thread behind it, where three processors are at hand (it may unless
// told otherwise), and whether the last run started one.
void AllowMakerThread(bool allow);
bool MakerThreadRan();

} // namespace plimo
