// The ViewLogic extractor's tables: the nets, symbols and components that
// the sheets of a run describe, kept until the netlist file is written.
//
// Entries are numbered from 1 in the order they are made and never
// removed; a net's or component's number is its number in the netlist
// file. Names are the library's name handles, so a lookup by name is exact
// and case-sensitive; each table keeps an index from handle to the first
// entry of that name, which gives the answer a scan in number order gives.
// Pins hang off their symbol (global pins) and component (instance pins)
// as lists whose newest node comes first.
//
// A full table ends the run with a fatal error of the table's code: an
// entry is never made past the limit.
#pragma once

#include <cstdint>

namespace viewlogic {

inline constexpr int kNoPin = -1; // the end of a pin list

// The most entries of each table. A net past 32767 could not be named by a
// pin reference of the netlist file (its net field has 16 bits).
inline constexpr int kNetMax = 32767;
inline constexpr int kSymMax = 27299;
inline constexpr int kCompMax = 23399;

struct VlNetEntry {
  uint32_t name = 0;
};

struct VlSymEntry {
  uint32_t name = 0;
  uint32_t package = 0;    // 0: none
  int globalPins = kNoPin; // its first VlPinNode
};

struct VlCompEntry {
  uint32_t name = 0;
  int32_t instance = 0; // of its first instance
  int16_t symbol = 0;
  int pins = kNoPin;
};

struct VlPinNode {
  int next = kNoPin;
  uint32_t name = 0;
  int16_t net = 0;
};

// Empties the tables and the pin nodes.
void VlTablesInit();

int VlNetNew();
int VlSymNew();
int VlCompNew();
int VlNetCount();
int VlSymCount();
int VlCompCount();

// Copies entry index out, or stores record as it; an index outside 1 to the
// count is fatal (20310/20313 nets, 20322/20325 symbols, 20334/20337
// components).
void VlNetGet(int index, VlNetEntry &record);
void VlNetPut(int index, const VlNetEntry &record);
void VlSymGet(int index, VlSymEntry &record);
void VlSymPut(int index, const VlSymEntry &record);
void VlCompGet(int index, VlCompEntry &record);
void VlCompPut(int index, const VlCompEntry &record);

// The first entry of that name; 0 when there is none.
int VlNetFind(const char *name);
int VlSymFind(const char *name);
int VlCompFind(const char *name);

// A pin node in front of the list that head begins; head becomes it.
void VlPinAdd(int &head, uint32_t name, int16_t net);
const VlPinNode &VlPin(int node);

} // namespace viewlogic
