// The process exit codes of every program.
#pragma once

namespace platform {
inline constexpr int kExitDone = 0;      // the job was done
inline constexpr int kExitNotDone = 1;   // the run function reports its job was not done
inline constexpr int kExitNoLibrary = 4; // the library or its heaps could not start
inline constexpr int kExitFatal = 6;     // a fatal error
} // namespace platform
