// The allocator keeps what a closed board freed for the board that comes
// next.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The free bytes the heap holds and the bytes in blocks of their own.
size_t heldFree() { return mallinfo2().fordblks; }
size_t mapped() { return mallinfo2().hblkhd; }

TEST(KeepFreedMemory, ALargeFreedBlockStaysWithTheProcess) {
  platform::KeepFreedMemory();
  platform::KeepFreedMemory(); // a second call changes nothing
  constexpr size_t kBlock = 8 << 20;
  const size_t mappedBefore = mapped(), freeBefore = heldFree();
  char *block = static_cast<char *>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  // The block is used: the compiler may not take the allocation away.
  asm volatile("" : : "r"(block) : "memory");
  // From the heap, not from a mapping of its own that a free returns whole.
  EXPECT_EQ(mapped(), mappedBefore);
  std::free(block);
  // Its pages are held for the next allocation, not given back.
  EXPECT_GE(heldFree(), freeBefore + kBlock);
}
#else
TEST(KeepFreedMemory, IsHarmlessWhereTheAllocatorIsAnother) {
  platform::KeepFreedMemory();
  void *p = std::malloc(1 << 20);
  EXPECT_NE(p, nullptr);
  std::free(p);
}
#endif

} // namespace
