// The readied heap: its pages are there before the blocks that use them,
// and every block still holds what is written to it; the kept heap keeps
// what a closed board freed for the board that comes next. Each case runs in a
// process of its own, since the allocator's settings are the process's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr size_t kMB = size_t(1) << 20;

// The resident size of this process in bytes.
size_t resident() {
  long pages = 0, rss = 0;
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
  if (f) std::fclose(f);
  return size_t(rss) * size_t(sysconf(_SC_PAGESIZE));
}

// Blocks of many sizes, some beyond the readied heap, taken and freed from
// four threads at once: each keeps its own bytes.
bool blocksKeepTheirBytes() {
  bool whole[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &whole] {
      std::vector<std::pair<unsigned char *, size_t>> blocks;
      bool ok = true;
      for (int round = 0; round < 3 && ok; ++round) {
        for (size_t size : {size_t(24), size_t(4000), 300 * size_t(1024), 3 * kMB, 12 * kMB}) {
          auto *p = static_cast<unsigned char *>(std::malloc(size));
          if (!p) return;
          std::memset(p, t * 16 + round, size);
          blocks.push_back({p, size});
        }
        for (size_t i = 0; i < blocks.size(); i += 2) {
          auto [p, size] = blocks[i];
          for (size_t k = 0; k < size; k += 997)
            ok = ok && p[k] == p[0];
          std::free(p);
          blocks[i] = {nullptr, 0};
        }
        std::erase(blocks, std::pair<unsigned char *, size_t>{nullptr, 0});
      }
      for (auto [p, size] : blocks) {
        ok = ok && p[size - 1] == p[0];
        std::free(p);
      }
      whole[t] = ok;
    });
  for (std::thread &t : threads)
    t.join();
  return whole[0] && whole[1] && whole[2] && whole[3];
}

TEST(PreparedHeap, BlocksKeepTheirBytesWhateverWasReadied) {
  for (size_t bytes : {size_t(0), kMB, 24 * kMB}) {
    SCOPED_TRACE(bytes);
    EXPECT_EXIT(
        {
          platform::PrepareHeap(bytes);
          std::exit(blocksKeepTheirBytes() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// The pages come at once and a block within the readied size then uses
// them, rather than pages of its own: a readied block given back to the
// system on its free would leave nothing behind.
TEST(PreparedHeap, AReadiedHeapIsResidentAndTheBlocksUseIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
  EXPECT_EXIT(
      {
        const size_t before = resident();
        platform::PrepareHeap(40 * kMB);
        const size_t readied = resident();
        void *p = std::malloc(30 * kMB);
        std::memset(p, 1, 30 * kMB);
        const size_t used = resident();
        std::free(p);
        std::exit(readied >= before + 36 * kMB && used <= readied + 2 * kMB ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Below a few megabytes nothing is readied.
TEST(PreparedHeap, ASmallHeapIsLeftAlone) {
  EXPECT_EXIT(
      {
        const size_t before = resident();
        platform::PrepareHeap(2 * kMB);
        std::exit(resident() < before + kMB ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// A block of bytes written, that the compiler may not take away.
char *usedBlock(size_t bytes) {
  auto *p = static_cast<char *>(std::malloc(bytes));
  if (!p) std::exit(2);
  std::memset(p, 1, bytes);
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

// Kept: a large block comes from the heap rather than from a mapping of
// its own that a free returns whole, and once freed it stays in the heap.
bool aLargeFreedBlockStays() {
  platform::KeepFreedMemory();
  platform::KeepFreedMemory(); // a second call changes nothing
  const size_t mapped = mallinfo2().hblkhd;
  const size_t heldFree = mallinfo2().fordblks;
  char *p = usedBlock(8 * kMB);
  const bool fromTheHeap = mallinfo2().hblkhd == mapped;
  std::free(p);
  return fromTheHeap && mallinfo2().fordblks >= heldFree + 8 * kMB;
}
#endif

TEST(KeptHeap, FreedMemoryStaysWithTheProcess) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_EXIT(std::exit(aLargeFreedBlockStays() ? 0 : 1), testing::ExitedWithCode(0), "");
#else
  GTEST_SKIP() << "another allocator than the C library's";
#endif
}

} // namespace
