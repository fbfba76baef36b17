// The readied heap, on the C library of this platform.
#include "platform/memory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

// A sanitizer's allocator keeps a heap of its own, which these settings
// do not reach.
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KORVEL_READY_HEAP 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace platform {
namespace {

// Below this the faults of first touch cost too little to matter.
constexpr size_t kWorthReadying = size_t(8) << 20;
// No board comes near this; past it the pages come as they are touched.
constexpr size_t kMostReadied = size_t(256) << 20;

#if KORVEL_READY_HEAP
// The bounds set so far: a later call only raises them. The allocator's
// own default moves both as blocks come and go, and gives a freed board's
// pages back to the system before the next board wants them.
std::mutex g_boundsMutex;
size_t g_mmapAt = 0, g_trimAt = 0;

void keepAtLeast(size_t mmapAt, size_t trimAt) {
  std::lock_guard lock(g_boundsMutex);
  if (mmapAt > g_mmapAt && mallopt(M_MMAP_THRESHOLD, int(std::min(mmapAt, size_t(INT_MAX)))))
    g_mmapAt = mmapAt;
  if (trimAt > g_trimAt && mallopt(M_TRIM_THRESHOLD, int(std::min(trimAt, size_t(INT_MAX)))))
    g_trimAt = trimAt;
}
#endif

} // namespace

void PrepareHeap(size_t bytes) {
#if KORVEL_READY_HEAP
  if (bytes < kWorthReadying) return;
  bytes = std::min(bytes, kMostReadied);
  // Before the block is taken, so that it comes from the heap itself and
  // stays there once freed: a block mapped on its own (one as large as the
  // threshold is) would be unmapped again at its free, its pages with it.
  mallopt(M_ARENA_MAX, 1);
  keepAtLeast(2 * bytes, 2 * bytes);
  void *block = std::malloc(bytes);
  if (!block) return;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t large = uintptr_t(2) << 20;
  const uintptr_t start = (uintptr_t(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(block) + bytes) & ~(page - 1);
  const uintptr_t largeStart = (start + large - 1) & ~(large - 1);
  // Either call may be refused (no large pages, an older system): the
  // pages then come as they are touched, as without this call.
  if (largeStart < end)
    madvise(reinterpret_cast<void *>(largeStart), end - largeStart, MADV_HUGEPAGE);
  if (start < end) madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
  std::free(block);
#else
  (void)bytes;
#endif
}

void KeepFreedMemory() {
#if KORVEL_READY_HEAP
  // A board's worth of blocks from the heap, and a board's worth of freed
  // memory kept at its top.
  keepAtLeast(size_t(32) << 20, size_t(64) << 20);
#endif
}

} // namespace platform
