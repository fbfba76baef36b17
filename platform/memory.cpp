#include "platform/memory.h"

#include <cstdlib> // names the C library, for the test below

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // The allocator's own default moves both bounds as blocks come and go,
  // and gives a freed board's pages back to the system before the next
  // board wants them; fixed, they keep a board's worth of memory at hand.
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)done;
#endif
}

} // namespace platform
