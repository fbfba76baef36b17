// The Tango back-annotator's run function, called once by the application
// frame.
#pragma once

namespace tangoback {

// 1 when the copy was written whole, 0 otherwise.
int RunTangoBack();

} // namespace tangoback
