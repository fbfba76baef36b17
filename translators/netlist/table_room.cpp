// Room for the extractors' large tables.
#include "translators/netlist/table_room.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace netlist {
namespace {

constexpr size_t kLine = 64;

} // namespace

TableRoom::TableRoom(size_t bytes) {
  if (bytes < kHugePage) {
    // Aligned to a cache line, as a table's slots may be.
    const size_t size = bytes == 0 ? kLine : (bytes + kLine - 1) / kLine * kLine;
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
}

void TableRoom::release() {
  if (mapped_ != 0)
    munmap(p_, mapped_);
  else
    std::free(p_);
  p_ = nullptr;
  bytes_ = mapped_ = 0;
}

} // namespace netlist
