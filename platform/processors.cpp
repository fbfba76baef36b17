/*
 * Counts the processors in the calling thread's affinity mask on Linux, with the standard
 * library's count as the fallback.
 */
#include "platform/processors.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace platform {

int UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // hardware_concurrency may return 0 for an unknown count.
  return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace platform
