// Memory blocks and the scratch-record stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boarddb/services/mem.h"
#include "tests/testutil.h"

namespace {

TEST(MemoryBlocks, ZeroFilledAndResizedWithZeros) {
  auto *p = static_cast<unsigned char *>(MemAllocFixed(64));
  ASSERT_TRUE(p);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(p[i], 0);
  // The non-zero fill tells kept bytes from new ones after the resize: byte 63 must still read
  // 0xAB, while bytes 64 to 4095 must come out zero.
  std::memset(p, 0xAB, 64);
  p = static_cast<unsigned char *>(MemReallocFixed(p, 4096));
  ASSERT_TRUE(p);
  EXPECT_EQ(p[63], 0xAB);
  for (int i = 64; i < 4096; ++i)
    ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(MemFreeFixed(p), nullptr);

  MemHandle h = MemAlloc(100);
  auto *q = static_cast<unsigned char *>(MemLock(h));
  ASSERT_TRUE(q);
  EXPECT_EQ(q[99], 0);
  EXPECT_EQ(MemFree(h), h); // still locked: not freed
  EXPECT_EQ(MemUnlock(h), 0);
  EXPECT_EQ(MemFree(h), nullptr);
}

TEST(ScratchRecords, FortyLoansAndTheFortyFirst) {
  testutil::SinkGuard sink;
  std::vector<void *> lent;
  for (int i = 0; i < kv::kScratchRecordMax; ++i) {
    void *r = MemAllocUnion();
    ASSERT_TRUE(r);
    lent.push_back(r);
  }
  auto e = testutil::catchFatal([] { MemAllocUnion(); });
  EXPECT_EQ(e.code, 37381);
  EXPECT_EQ(e.detail, "760");
  // Loans go back newest first, the order the stack insists on, and the count must end at zero so
  // that later tests in the same process start with nothing lent.
  while (!lent.empty()) {
    MemFreeUnion(lent.back());
    lent.pop_back();
  }
  EXPECT_EQ(kv::ScratchRecordsLent(), 0);
}

TEST(ScratchRecords, ReturnedOutOfOrderIsFatal) {
  testutil::SinkGuard sink;
  void *a = MemAllocUnion();
  void *b = MemAllocConn();
  // Both kinds of record come off one stack, so the loan of b bars the return of a. The refused
  // call leaves a lent, which is why it can still be returned once b is back.
  auto e = testutil::catchFatal([a] { MemFreeUnion(a); });
  EXPECT_EQ(e.code, 37386);
  EXPECT_EQ(e.detail, "827");
  MemFreeConn(b);
  MemFreeUnion(a);
  e = testutil::catchFatal([a] { MemFreeUnion(a); }); // nothing lent now
  EXPECT_EQ(e.code, 37386);
}

TEST(ScratchRecords, ALoanAgainKeepsWhatTheLastBorrowerLeft) {
  auto *r = static_cast<unsigned char *>(MemAllocUnion());
  r[0] = 7;
  // Marking the first and last byte shows that neither the return nor the next loan clears the
  // record.
  r[kv::kScratchRecordSize - 1] = 9;
  MemFreeUnion(r);
  auto *again = static_cast<unsigned char *>(MemAllocUnion());
  EXPECT_EQ(again, r);
  EXPECT_EQ(again[0], 7);
  EXPECT_EQ(again[kv::kScratchRecordSize - 1], 9);
  MemFreeUnion(again);
}

} // namespace
