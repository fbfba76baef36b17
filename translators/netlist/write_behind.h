// The outputs of a netlist extractor's record thread made by a thread
// behind it: the records of the netlist file, the status lines and the log
// lines that the record thread decides on (futurenetimp's, whose entries
// are gone once carried out), each handed over as a call to make later, in
// the order decided.
//
// Laying a record's bytes (names in capitals, the frames of pins, nets and
// components), filling a status line's text and drawing it cost the record
// thread as much as deciding what to write: with a third processor they
// run beside it. The record thread hands each output over as a function,
// two numbers and a text, copied into a ring of bytes; the thread behind
// calls them in turn. Where no such thread runs (fewer than three
// processors, debug mode, no record thread, or none could be started) each
// call is made where it is handed over, with the same outputs.
//
// While it runs, the netlist file, the status lines and the log are the
// thread behind's alone. The reader learns that every output decided so
// far is made through DrainWriteBehind, once the record thread has emptied
// what it was handed (the record thread's count of what it handed on is
// the reader's to read then); it ends the thread through StopWriteBehind once
// the record thread is joined, or AbandonWriteBehind when the run ends in
// an error and leaves no netlist. The calls handed over must not end the
// process: none of them may raise a fatal error.
#pragma once

#include <string_view>

#include "translators/netlist/record_thread.h"

namespace netlist {

// An output made later: the two numbers and the text it was handed, the
// text followed by a NUL where it was so followed when handed over.
using Deferred = void (*)(int a, int b, std::string_view text);

// The reader, right before it starts the record thread that will hand
// outputs over (feeder): starts the thread behind, which waits for them.
// True when it runs; false when outputs are made where they are handed
// over. A feeder that does not start is followed by StopWriteBehind.
bool StartWriteBehind(RecordThread &feeder);
// Whether outputs are made by the thread behind.
bool WritingBehind();

// The record thread (or, where none runs, the reader): fn(a, b, text) now,
// or by the thread behind after every output handed over before it. The
// text is at most kBehindTextMax bytes.
inline constexpr size_t kBehindTextMax = 1023;
inline void Behind(Deferred fn, int a, int b, std::string_view text);

// Whether the thread behind runs: set and cleared by the reader alone.
// Looked at inline by every call handed over, so that a call made where it
// is handed (fn known there) costs what the call itself costs.
extern bool g_writingBehind;
// Behind's laying of the call in the ring.
void LayBehind(Deferred fn, int a, int b, std::string_view text);

inline void Behind(Deferred fn, int a, int b, std::string_view text) {
  if (g_writingBehind)
    LayBehind(fn, a, b, text);
  else
    fn(a, b, text);
}

// The record thread: lets the thread behind see every output handed over
// so far (it sees them some kilobytes at a time otherwise), before the
// record thread waits, so that they are made meanwhile. A drain or a stop
// hands over every output there is in any case.
void PublishWriteBehind();

// The reader, once the record thread emptied all it was handed: returns
// when every output handed over is made, the thread behind still running.
// What ended that thread early is raised here.
void DrainWriteBehind();
// The reader, once the record thread is joined: every output made, the
// thread behind ended. What ended it early is raised here.
void StopWriteBehind();
// The reader: the thread behind ends at its next look, outputs left
// unmade; the run ends in an error and leaves no netlist.
void AbandonWriteBehind();

// For tests: whether the thread behind may run (on a machine of three
// processors or more), and whether it ran in the last run that asked.
void AllowWriteBehind(bool allow);
bool WriteBehindRan();

} // namespace netlist
