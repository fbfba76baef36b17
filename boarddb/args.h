// Switches and file arguments: the six data items that the library exports
// and that the frame, the library's modules and every run function read.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
KV_API extern char* LoadFilename;   // first file argument; empty when none
KV_API extern char* SaveFilename;   // second file argument
KV_API extern char* StratFilename;  // third file argument
KV_API extern uint8_t* Flags;       // 26 bytes, one per switch letter a..z
KV_API extern uint8_t DebugMode;    // a verbose debug output was chosen
KV_API extern uint8_t DebugEnabled; // VEKDEBUG exists
}
