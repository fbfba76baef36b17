// Switches and file arguments.
#include "boarddb/args.h"

extern "C" {
char* LoadFilename = nullptr;
char* SaveFilename = nullptr;
char* StratFilename = nullptr;
// Starts null, so no switch may be looked up before this is set.
uint8_t* Flags = nullptr;
uint8_t DebugMode = 0;
uint8_t DebugEnabled = 0;
}
