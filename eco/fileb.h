// The file-B store: file B (a netlist file or a second board) read record
// by record into tables of its own, while file A stays the current
// database. Nothing of file B ever becomes a database.
//
// Every table is 1-based in file order, entry 0 unused (the layer table is
// by board slot, from 0). An entry may be emptied later (the multi-part
// join empties the parts it takes in); every reader skips empty entries.
// Names are handles in file A's name table, upper-cased.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "boarddb/core/records.h"

namespace eco {

// A footprint: its header and its pads 1..n as pads[0..n-1].
struct SymB {
  SymHeader hdr{};
  std::vector<SymPad> pads;
  // Bit 0x10 of the record's byte 11 marks a package footprint: the pin
  // list that netlist writers put beside the package of the same index.
  bool packageFootprint() const { return ((uint16_t(hdr.reserved10) >> 8) & 0x10) != 0; }
};

// A package: its header and its pins 1..n as pins[0..n-1].
struct PackB {
  PackHeader hdr{};
  std::vector<PackPin> pins;
};

// One connection record of file B: a pin reference (pin PIN_BY_NAME and
// the pin's name) or, without a name, the whole record kept in its stored
// form.
struct PinNode {
  int16_t comp = 0;
  int16_t net = 0;
  int16_t pin = 0;
  uint32_t pinName = 0;
  std::vector<uint8_t> full;
};

struct FileBStore {
  Db header{};
  bool haveHeader = false;
  bool isBoard = false;                // file B carries a board header of its own
  std::vector<std::optional<Lev>> lev; // by slot 0..file B's layer count
  int levRecords = 0;                  // layer records read, kept or not
  std::vector<std::optional<Thru>> thru;
  std::vector<std::optional<SymB>> sym;
  std::vector<std::optional<PackB>> pack;
  std::vector<std::optional<Comp>> comp;
  std::vector<uint32_t> compFootprintName; // per component; 0 = none
  std::vector<std::optional<Net>> net;
  std::vector<std::vector<uint8_t>> obs; // stored form; empty = none
  std::vector<std::optional<Text>> text;
  std::vector<PinNode> pins; // in file order; node k is pins[k - 1]
  std::vector<Attr> attrs;   // in file order
  std::vector<PinMap> pinMaps;
  bool unitMarker = false;
  bool metric = false;

  int16_t count(const auto &table) const { return int16_t(table.size() - 1); }
};

FileBStore &FileB();
void ResetFileB();

// Reads file B (open on the record reader) to its end, checks its units
// against file A's, joins multi-part components and resolves the
// footprints file B names. 1 to go on; 0 after a units error (counted).
int EcoReadFileB();
// Sizes the tables from the board header just read.
void EcoSizeTables();
// Joins the components that share a reference designator into one.
void EcoMergeMultiPart();
// Finds the file-A footprint of every component that names one. 1.
int EcoResolveFootprints();

// The keepers of the record kinds, each given the record just read and the
// names read before it.
void EcoKeepRecord(int16_t kind, const void *rec, size_t size, const std::vector<uint32_t> &names);

} // namespace eco
