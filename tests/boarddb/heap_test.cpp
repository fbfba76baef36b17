// Owner heaps: assign, slice, tagged blocks, release and reuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boarddb/services/heap.h"
#include "tests/testutil.h"

namespace {

bool allZero(const void *p, size_t n) {
  auto *b = static_cast<const uint8_t *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// A heap for one test, given back at its end.
struct TestHeap {
  int n;
  // Tests use owner numbers of their own, since HeapAssign is fatal for an owner that already
  // holds a heap. The destructor also runs when an ASSERT leaves the test early, so the heap does
  // not stay taken for later tests.
  explicit TestHeap(int32_t owner) : n(HeapAssign(owner)) {}
  ~TestHeap() { HeapDeassign(n); }
};

TEST(Heaps, SlicesAreZeroedAndRoundedToEight) {
  TestHeap h(91001);
  auto *a = static_cast<uint8_t *>(HeapSlice(1, h.n, 0));
  auto *b = static_cast<uint8_t *>(HeapSlice(13, h.n, 0));
  auto *c = static_cast<uint8_t *>(HeapSlice(8, h.n, 0));
  // The distances show both the rounding and that slices of a fresh heap lie side by side: 1 byte
  // takes 8, and 13 bytes take 16.
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 16);
  EXPECT_TRUE(allZero(a, 8) && allZero(b, 16) && allZero(c, 8));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
}

TEST(Heaps, RestOfTheRegionBecomesAFreeBlockOnlyAboveThirtySixBytes) {
  struct Case {
    const char *name;
    int32_t first; // leaves kHeapPageSize - first bytes in the region
    int freeBlocks;
  } cases[] = {
      {"40 left: a free block", kv::kHeapPageSize - 40, 1},
      {"32 left: dropped", kv::kHeapPageSize - 32, 0},
  };
  for (const auto &c : cases) {
    TestHeap h(91002);
    HeapSlice(c.first, h.n, 0);
    int pages = 0;
    // Neither 40 nor 32 bytes can hold 48, so this slice forces a new region, and only then is the
    // old rest either listed as free or dropped.
    HeapSlice(48, h.n, 0); // larger than the rest and than every free block
    EXPECT_EQ(kv::HeapFreeCount(h.n), c.freeBlocks) << c.name;
    EXPECT_EQ(HeapTotal() % kv::kHeapPageSize, 0) << c.name;
    (void)pages;
  }
}

TEST(Heaps, ReleasedPagesServeTheNextOwner) {
  int before;
  {
    TestHeap h(91003);
    for (int i = 0; i < 3; ++i)
      HeapSlice(kv::kHeapPageSize, h.n, 0);
    // Read while the heap still holds its three pages. The closing brace releases them, so an
    // equal count at the end proves that the second owner caused no growth.
    before = kv::HeapPageCount();
  }
  TestHeap other(91004);
  for (int i = 0; i < 3; ++i) {
    void *p = HeapSlice(kv::kHeapPageSize, other.n, 0);
    EXPECT_TRUE(allZero(p, kv::kHeapPageSize)); // reused pages are zeroed again
  }
  EXPECT_EQ(kv::HeapPageCount(), before);
}

TEST(Heaps, AssignmentRules) {
  testutil::SinkGuard sink;
  int first = HeapAssign(91005);
  // Holds only while no other heap is assigned at the top, so every test has to give its heaps
  // back.
  EXPECT_EQ(first, kv::kHeapCount); // searched from the top
  auto e = testutil::catchFatal([] { HeapAssign(91005); });
  // The fatal code is the owner number itself, and the detail tells the cause: "1" for an owner
  // that already has a heap, "2" when none is left.
  EXPECT_EQ(e.code, 91005);
  EXPECT_EQ(e.detail, "1");
  int again = HeapAssignAny(91005); // an owner may hold several this way
  EXPECT_NE(again, first);
  // Both heaps must go back before the loop below, which needs every assignable heap: 240 less the
  // 8 reserved ones is 232.
  HeapDeassign(again);
  HeapDeassign(first);

  // All 232 assignable heaps taken, the next assignment is fatal with 2; the
  // reserved heaps are never among them.
  std::vector<int> taken;
  const int reserved[] = {1, 2, 4, 6, 9, 10, 11, 13};
  for (int i = 0; i < kv::kHeapCount - 8; ++i) {
    int n = HeapAssign(92000 + i);
    for (int r : reserved)
      EXPECT_NE(n, r);
    taken.push_back(n);
  }
  e = testutil::catchFatal([] { HeapAssign(93000); });
  EXPECT_EQ(e.code, 93000);
  EXPECT_EQ(e.detail, "2");
  for (int n : taken)
    HeapDeassign(n);
}

TEST(Heaps, MisuseIsFatal) {
  testutil::SinkGuard sink;
  TestHeap h(91006);
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas cannot capture; the heap under test reaches them as
    // the argument.
    void (*call)(int heap);
    int32_t code;
  } cases[] = {
      {"slice of 0", [](int n) { HeapSlice(0, n, 0); }, 37430},
      {"slice above a page", [](int n) { HeapSlice(kv::kHeapPageSize + 1, n, 0); }, 37430},
      {"slice of heap 241", [](int) { HeapSlice(8, 241, 0); }, 37426},
      {"release of heap 0", [](int) { HeapDeassign(0); }, 37463},
      {"release of a free slot", [](int) { HeapDeassign(3); }, 37464},
      {"tagged block too long", [](int n) { TolvinarHeapAlloc(kv::kHeapTaggedMax + 1, n, 0); },
       37470},
      {"realloc too long", [](int n) { HeapRealloc(nullptr, 0, n, 0); }, 37471},
      {"realloc of a block of another heap",
       [](int n) {
         // The heap named in the second call must differ from the block's own: 239 when n is 240,
         // otherwise 240.
         void *b = TolvinarHeapAlloc(8, n, 0);
         HeapRealloc(b, 16, n == 240 ? 239 : 240, 0);
       },
       37451},
      {"realloc of a null block", [](int n) { HeapRealloc(nullptr, 8, n, 0); }, 37451},
      {"realloc naming a heap past the last",
       [](int n) { HeapRealloc(TolvinarHeapAlloc(8, n, 0), 16, kv::kHeapCount + 1, 0); }, 37451},
      {"realloc of a plain slice",
       [](int n) { HeapRealloc(static_cast<uint8_t *>(HeapSlice(64, n, 0)) + 32, 8, n, 0); },
       37451},
      {"second set-up", [](int) { HeapInit(); }, 37401},
  };
  for (const auto &c : cases)
    EXPECT_EQ(testutil::catchFatal([&] { c.call(h.n); }).code, c.code) << c.name;
}

TEST(Heaps, ReallocKeepsContentsAndZeroesTheGrowth) {
  TestHeap h(91007);
  auto *a = static_cast<uint8_t *>(TolvinarHeapAlloc(100, h.n, 0));
  // The values run from 1 to 100 and are never 0, so bytes that were lost and zeroed cannot pass
  // for copied ones.
  for (int i = 0; i < 100; ++i)
    a[i] = uint8_t(i + 1);
  auto *bigger = static_cast<uint8_t *>(HeapRealloc(a, 300, h.n, 0));
  ASSERT_TRUE(bigger);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(bigger[i], i + 1);
  EXPECT_TRUE(allZero(bigger + 100, 200));
  // Shrinking moves the block too, so the blocks of 100 and 300 bytes both end up free and one
  // stays active.
  auto *smaller = static_cast<uint8_t *>(HeapRealloc(bigger, 10, h.n, 0));
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(smaller[i], i + 1);
  EXPECT_EQ(kv::HeapActiveCount(h.n), 1);
  EXPECT_EQ(kv::HeapFreeCount(h.n), 2); // the two old blocks
  EXPECT_EQ(reinterpret_cast<uintptr_t>(smaller) % 8, 0u);
}

TEST(Heaps, FailedReallocLeavesTheOldBlockInUse) {
  TestHeap h(91008);
  auto *a = static_cast<uint8_t *>(TolvinarHeapAlloc(64, h.n, 0));
  std::memset(a, 0x5A, 64);
  // Fill the region, then stop the pool from growing.
  HeapSlice(kv::kHeapPageSize - 88 - 8, h.n, 0);
  // The limit equals the present page count, so the pool cannot grow. It has to be set before the
  // loop below, which ends only when a slice of a whole page returns null.
  kv::HeapSetPageLimit(kv::HeapPageCount());
  int freePages = 0;
  while (HeapSlice(kv::kHeapPageSize, h.n, 0))
    ++freePages; // use up any free pages too
  EXPECT_EQ(HeapRealloc(a, 30000, h.n, 0), nullptr);
  // Lifts the limit so that the second realloc can succeed. It comes before the ASSERTs, because
  // one that failed would return from the test and leave the limit on for those that follow.
  kv::HeapSetPageLimit(0);
  EXPECT_EQ(kv::HeapActiveCount(h.n), 1);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(a[i], 0x5A);
  auto *b = static_cast<uint8_t *>(HeapRealloc(a, 30000, h.n, 0)); // still a valid block
  ASSERT_TRUE(b);
  // Byte 63 is the last of the old 64, so the retry copied the block to its end.
  EXPECT_EQ(b[63], 0x5A);
}

TEST(Heaps, HeapOneBlocksAreSeparate) {
  // Heap 1 is one of the reserved numbers and is sliced here without a HeapAssign. 65520 bytes in
  // one slice must come back zeroed as well.
  auto *a = static_cast<uint8_t *>(HeapSlice(3, 1, 0));
  auto *b = static_cast<uint8_t *>(HeapSlice(65520, 1, 0));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(allZero(a, 3) && allZero(b, 65520));
}

TEST(Heaps, ReportAddsUp) {
  testutil::TempDir t;
  // The report goes to korvel.log in the current folder, so the test moves to a folder of its own.
  // Declared after t, the guard is destroyed first and leaves the folder before t goes.
  testutil::ChdirGuard in(t.path);
  TestHeap h(91009);
  TolvinarHeapAlloc(4096, h.n, 0);
  HeapReport();
  std::string log = testutil::readFile("korvel.log");
  EXPECT_NE(log.find("Heap Report\r\n"), std::string::npos);
  // The owner is padded to seven digits, so 91009 reads 0091009. The heap is 240 because the
  // search starts at the top and earlier tests released theirs.
  EXPECT_NE(log.find("Heap 240: pages=1, owner=0091009\r\n"), std::string::npos) << log;
  // The single tagged block of 4096 bytes is the 4K in 1 chunk.
  EXPECT_NE(log.find("\t4K active (in 1 chunks)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("End of Heap Report\r\n"), std::string::npos);
}

} // namespace
