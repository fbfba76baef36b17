// The Tango extractor's run function, called once by the application frame.
#pragma once

namespace tango {

// 1 when the board was saved, 0 otherwise.
int RunTangoImport();

// Called between the two passes over the file when set (tests stand for a
// file that changes or goes in that time).
void SetBetweenPasses(void (*hook)());

} // namespace tango
