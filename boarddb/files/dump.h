// The board-file dump: a canonical, stable text form of the records of a
// board, template, library, strategy or netlist file, one record per line,
// for people who look into a file and for tests that compare a file with a
// golden text. The tool vekdump prints it.
//
// A line is a record's tag, its number and its fields by name:
//     comp 2: name="U2" id=-5 xmin=... partName="7400" Value=""
// The tag is the kind's short name (kv::KindTag); the number is the record's
// index within its kind (layers and routing strategies count from 0, the
// rest from 1); file headers, end records and the board header have no
// number. The fields follow in stored order, written as
// kv::RecordFieldsText gives them (boarddb/record_codec.h), name handles
// resolved to their text; a handle that names no text of the board shows
// as its number.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kv {

// The short name of a record kind in dumps ("comp", "net", ...); "kindN" for
// a number that is no record kind.
std::string KindTag(int16_t kind);

// The record stream of the file at path as framed, without loading: one
// line per frame, "@OFFSET TAG(KIND) LENGTH: fields" with the fields as read
// (name handles as numbers, since they mean nothing outside the writer's
// board). A frame that cannot be read ends the dump with the line
// "@OFFSET error CODE: kind K length L". Returns true when the stream ran to
// the end of the file without an error.
bool DumpRawFile(const char *path, std::string &out);

// The records of the file at path in file order, each name record given to
// the record it names: the names fill the record's name fields in the order
// the file carries them, and names the record has no field for are listed
// at the end of its line as names=["...", ...]. This is the dump of a netlist
// file, which is not a board and cannot be loaded. Returns false (with a
// last line "error CODE") when the file cannot be read to its end record.
bool DumpRecordFile(const char *path, std::string &out);

// Every record of the current board, in the order the board file writer
// writes the kinds: the board header, routing strategies 0 to 8, the
// placement strategy, layers 0 to 30, padstacks, footprints, packages,
// components, nets, connections, obstacles, texts, notes, colours, report definitions, apertures,
// the set attributes oldest first, error markers and the pin map entries.
// With a stream, the text goes to it as it grows, and out keeps only the
// end that is not written yet: a large board is never held whole. The
// records are read on the caller's thread, and the lines of a large board
// are made a batch of records at a time on a few threads (SetDumpWorkers).
// A fatal error of the walk is raised where it always was, once the lines
// of the whole batches before the failing record are written (onto out
// without a stream) and those threads have stopped.
void DumpBoard(std::string &out, FILE *stream = nullptr);

// How many threads beside the caller's make the lines of a large board's
// dump; 0 has the caller make them all, as when no thread can be started.
// The dump is the same whatever the count. Returns the count before.
int SetDumpWorkers(int n);

// The dump of the file at path: a netlist file (one whose board header has
// no layers) as DumpRecordFile gives it; any other file is loaded into a
// context of its own (closed again afterwards) and dumped as DumpBoard
// gives it. Returns false, with a last line "error CODE" (the loader's
// reason, kv::DbLoadError), when the file cannot be loaded. A stream is
// handed to DumpBoard.
bool DumpFile(const char *path, std::string &out, FILE *stream = nullptr);

// The text of a name handle of the current board, with null data when the
// handle names a stored text that the board does not hold. A text coded in
// its handle is held until the thread's next call.
std::string_view DumpNameOf(uint32_t handle);

} // namespace kv
