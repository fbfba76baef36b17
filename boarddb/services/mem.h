// Memory blocks and scratch records.
//
// Memory blocks are thin wrappers over the allocator for tables whose size
// is known only at run time: fixed blocks are used by their address, movable
// blocks through a handle that is locked to get the address. All are zero
// when made. Scratch records are the buffers in which callers copy one record
// out of the library and back: every record kind fits in one, and they are
// lent from a last-in-first-out stack of at most 40, so nested code borrows
// and returns them without allocating. A record lent again holds what its
// previous borrower left in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
typedef struct KvMemBlock *MemHandle;

// Movable blocks: zero-filled; null when memory is exhausted.
KV_API MemHandle MemAlloc(size_t bytes);
// Null on success; a block that is still locked is not freed.
KV_API MemHandle MemFree(MemHandle handle);
// The block's address, or null for a null handle.
KV_API void *MemLock(MemHandle handle);
// The number of locks still held.
KV_API int MemUnlock(MemHandle handle);

// Lends the next scratch record: 32048 bytes, now the top of the stack.
KV_API void *MemAllocUnion();
// Returns the top scratch record; any other address is fatal.
KV_API int MemFreeUnion(void *record);
// The same as MemAllocUnion and MemFreeUnion; callers use them for
// connection records.
KV_API void *MemAllocConn();
KV_API int MemFreeConn(void *record);
}

namespace kv {

// The fatal error of a run whose memory ran out where no caller could go on
// without it (the allocator gave up): the code of a scratch record's memory
// that could not be had again, the last stop of memory exhaustion.
inline constexpr int32_t kOutOfMemory = 37391;
inline constexpr size_t kScratchRecordSize = 32048;
inline constexpr int kScratchRecordMax = 40;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
extern "C" {
// Fixed blocks: zero-filled; null when memory is exhausted.
void *MemAllocFixed(size_t bytes);
// Resizes a fixed block; the bytes beyond the old size are zero. Null when
// it cannot grow (the old block then stays valid).
void *MemReallocFixed(void *block, size_t bytes);
// Null on success.
void *MemFreeFixed(void *block);
}

namespace kv {
// Scratch records lent now.
int ScratchRecordsLent();
} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
