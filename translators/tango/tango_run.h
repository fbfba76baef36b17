// The Tango extractor's run function, called once by the application frame.
#pragma once

namespace tango {

// 1 when the board was saved, 0 otherwise.
int RunTangoImport();

} // namespace tango
