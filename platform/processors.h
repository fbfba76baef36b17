// How many processors this process may run on.
#pragma once

namespace platform {

// The processors the process is bound to (at least 1), not those of the
// machine: a run confined to two of them gains nothing from a third thread.
int UsableProcessors();

} // namespace platform
