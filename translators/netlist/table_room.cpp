// Room for the extractors' large tables.
#include "translators/netlist/table_room.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "translators/netlist/record_thread.h"

namespace netlist {
namespace {

int adviseWrite(void *p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  return madvise(p, bytes, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
  return -1;
#endif
}

size_t pageSize() {
  static const size_t size = [] {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? size_t(n) : size_t(4096);
  }();
  return size;
}

constexpr size_t kLine = 64;

} // namespace

Populated PopulatePages(void *p, size_t bytes, PopulateCall call) {
  if (!p || bytes == 0) return Populated::kNothing;
  if ((call ? call : adviseWrite)(p, bytes) == 0) return Populated::kAdvice;
  // A kernel without the advice: a write fault per page. An atomic add of
  // zero faults the page in for writing and leaves whatever the table's
  // own thread has written there meanwhile.
  const size_t page = pageSize();
  auto *bytesAt = static_cast<unsigned char *>(p);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~uintptr_t(page - 1);
  __atomic_fetch_add(bytesAt, 0, __ATOMIC_RELAXED);
  for (uintptr_t a = first; a < reinterpret_cast<uintptr_t>(p) + bytes; a += page)
    __atomic_fetch_add(reinterpret_cast<unsigned char *>(a), 0, __ATOMIC_RELAXED);
  return Populated::kTouched;
}

TableRoom::TableRoom(size_t bytes) {
  if (bytes < kHugePage) {
    // Aligned to a cache line, as a table's slots may be.
    const size_t size = (bytes + kLine - 1) / kLine * kLine + (bytes == 0 ? kLine : 0);
    p_ = std::aligned_alloc(kLine, size);
    if (!p_) throw std::bad_alloc();
    std::memset(p_, 0, size);
    bytes_ = bytes;
    return;
  }
  // Whole huge pages, aligned to one, so that all of the table can lie on
  // them: one more is mapped, and what lies outside the aligned span is
  // given back. Fresh anonymous pages are zero.
  const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void *m =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(m);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(m, aligned - start);
  if (const size_t tail = start + size + kHugePage - (aligned + size))
    munmap(reinterpret_cast<void *>(aligned + size), tail);
  p_ = reinterpret_cast<void *>(aligned);
  bytes_ = bytes;
  mapped_ = size;
#ifdef MADV_HUGEPAGE
  madvise(p_, size, MADV_HUGEPAGE); // a hint, which a system without them ignores
#endif
  // On one processor the helper would only take turns with the reader.
  if (!TwoProcessors()) return;
  try {
    helper_ = std::thread([p = p_, size] { PopulatePages(p, size); });
  } catch (const std::system_error &) {
    // No thread: the pages are faulted in as they are first written.
  }
}

void TableRoom::release() {
  WaitPopulated();
  if (mapped_ != 0)
    munmap(p_, mapped_);
  else
    std::free(p_);
  p_ = nullptr;
  bytes_ = mapped_ = 0;
}

} // namespace netlist
