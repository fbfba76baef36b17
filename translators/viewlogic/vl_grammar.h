// The grammar of one ViewLogic schematic sheet: its records turned into
// the extractor's symbols, components, nets and pins, and the names of the
// hierarchical blocks it instances handed to the run's design list.
//
// A sheet is a run of records, one a line, each opened by its keyword.
// Before the drawing (DW) only the version record (V) counts; inside it
// AS records give a symbol its package and global pins, I records instance
// a symbol with a pin per net token, followed by its REFDES and its API
// lines, and EW ends it. An instance whose REFDES does not follow is a
// hierarchical block: no component, its symbol's design is read later.
//
// Nothing is written here; the tables keep what the sheets of a run say.
#pragma once

#include <cstdint>

namespace viewlogic {

// Reads the open sheet to its EW record: 1 when it ended there, 0 when it
// ended with an error (which has been reported).
int parseDrawing();
// The net of that name, made when new.
int VlNetFindCreate(const char *name);

// What the grammar asks of the run: a hierarchical block's design to be
// read after this one. 1 when taken; 0 after the error line that says why.
using BlockPush = int (*)(const char *symbol);
void VlSetBlockPush(BlockPush push);

// The number of the sheet being read in the run (1 for the first), which
// names the components made up for a reference designator with "?".
void VlSetSheetNumber(int sheet);

} // namespace viewlogic
