// Owner heaps: numbered heaps that hand out zeroed blocks quickly from large
// shared pages and are released whole when their owner is done.
//
// A module takes a heap for one job (HeapAssign with its own owner code),
// slices blocks from it without freeing them one by one, and gives the whole
// heap back (HeapDeassign); its pages then serve any heap. Blocks that must
// grow are tagged blocks with a header, which can be reallocated. Heaps 1, 2,
// 4, 6, 9, 10, 11 and 13 belong to the library's own modules and are never
// handed out; heap 1 is not pooled: each of its slices is a block of its own.
// Pages are 65520 bytes and stay in the pool until the process ends; the
// pool grows as long as memory lasts. Exhaustion gives null (after
// ComErrRam(err) when err is nonzero); every misuse is fatal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// The heap given to owner; fatal when owner holds one already or none is free.
KV_API int HeapAssign(int32_t owner);
// As HeapAssign, but an owner may hold several heaps.
KV_API int HeapAssignAny(int32_t owner);
// Releases every block of the heap and frees its slot.
KV_API void HeapDeassign(int heap);
// A zeroed block of size bytes (1..65520; rounded up to 8 in pooled heaps).
KV_API void *HeapSlice(int32_t size, int heap, int32_t err);
// A zeroed tagged block of len data bytes (1..65496).
KV_API void *TolvinarHeapAlloc(int32_t len, int heap, int32_t err);
// The tagged block's data in a new tagged block of len bytes (contents kept
// up to the smaller size, the rest zero). Null, with the old block left
// whole and in use, when the new one cannot be had.
KV_API void *HeapRealloc(void *block, int32_t len, int heap, int32_t err);
}

namespace kv {

inline constexpr int kHeapCount = 240;
inline constexpr int32_t kHeapPageSize = 65520;
// The header in front of a tagged block: its tag, data size and two list
// links; 24 bytes keeps the data of every block 8-aligned.
inline constexpr int32_t kHeapBlockHeader = 24;
inline constexpr int32_t kHeapTaggedMax = kHeapPageSize - kHeapBlockHeader;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
extern "C" {
// Sets the heaps up; 1. Fatal when they are set up already. DllInit calls
// it for the programs that bind the library; a program that links the
// library in calls it itself.
int HeapInit();
// Writes the heap report to the log.
void HeapReport();
// Bytes in pages that some heap uses; 0 before the heaps are set up.
long HeapTotal();
}

namespace kv {

bool HeapsReady();
// Pages in the pool, used or free.
int HeapPageCount();
// Blocks on a heap's active and free lists.
int HeapActiveCount(int heap);
int HeapFreeCount(int heap);
// For tests of exhaustion: the pool stops growing at limit pages (0: no
// limit).
void HeapSetPageLimit(int limit);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
