// The netlist file a translator writes, record by record, through the
// library's sequential record writer.
//
// A netlist file is the board-file framing with a few record kinds: the file
// header, an all-zero board header, then components, nets and pin
// references (and, from the PDIF extractor, footprints and packages), each
// preceded by the name records that give its names, and the end record.
// Components and nets are numbered from 1 in the order they are written,
// and a pin reference names its component and net by those numbers; the
// numbers live in 16-bit fields, so neither count may pass 32767. The file
// appears under its name only when it was written and closed whole.
//
// One netlist file is written at a time; the writer holds one scratch
// record from BeginNetlist to EndNetlist.
#pragma once

#include <cstdint>
#include <string_view>

namespace tr {

inline constexpr int kNumberMax = 32767; // the most components, or nets, a file holds

// Opens the file and writes the file header and the zeroed board header:
// true when the file was created; false when it was not (the log then says
// so), with nothing left open.
bool BeginNetlist(const char *name);
// One name record: the text and its terminator.
void WriteName(const char *text);
// One name record of text, whose length the caller knows: the same record
// as of its text up to its first NUL.
void WriteName(std::string_view text);
// WriteName of the text in capitals (a..z turned into A..Z, every other
// byte unchanged), mapped as the record is laid.
void WriteNameUpper(std::string_view text);
// The component record of number n (its names just written before it).
void WriteComponent(int n);
// The net record of number n: the default net with all its widths 0.
void WriteNet(int n);
// A pin reference: pin by name (the name record just written) of component
// comp on net.
void WritePinRef(int comp, int net);
// The writer's scratch record, for a record of another kind that the
// caller fills (a footprint, a package) and hands to WriteRecord.
void *NetlistRecord();
// Writes record as a record of kind.
void WriteRecord(int16_t kind, const void *record);
// Writes the end record and closes the file: true when the file is whole in
// its place; false when a write failed (the log then says so).
bool EndNetlist(const char *name);

} // namespace tr
