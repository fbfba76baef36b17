// Host programs: the programs outside the suite that it starts when a run
// ends. They are found by the file search less the current folder, must be
// executable, and are started with an argument vector, without a shell and
// without waiting for them.
#pragma once

#include "boarddb/api.h"

extern "C" {
// Starts the maker's main program "PLIMO.EXE" when the file search finds it;
// nothing happens when it is not found, and the start is not checked.
KV_API void Chain();
}
