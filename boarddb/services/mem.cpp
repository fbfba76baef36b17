// Memory blocks over the C++ allocator and the scratch-record stack.
#include "boarddb/services/mem.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "boarddb/services/error.h"

// Hands out memory in three forms: fixed blocks used by address, blocks behind a handle that is
// locked to get the address, and equal-sized scratch records lent in stack order. The scratch
// stack is built on the handle blocks, and a lent record holds one lock on its block until it is
// given back. An address from the fixed functions must go back through them, because it lies past
// a hidden size header.
struct KvMemBlock {
  void *data;
  size_t size;
  int locks;
};

namespace {

// A fixed block carries its size in front of the address handed out, so that
// a resize knows which bytes are new; 16 bytes keep the address aligned.
constexpr size_t kFixedHeader = 16;

struct ScratchEntry {
  MemHandle handle;
  void *address;
};
ScratchEntry g_scratch[kv::kScratchRecordMax];
// Entries below g_scratchTop are lent, those from there up to g_scratchMade are idle but keep
// their blocks for the next loan.
int g_scratchMade = 0;
int g_scratchTop = 0;

} // namespace

extern "C" {

void *MemAllocFixed(size_t bytes) {
  auto *p = static_cast<unsigned char *>(std::calloc(1, kFixedHeader + bytes));
  if (!p) return nullptr;
  std::memcpy(p, &bytes, sizeof bytes);
  return p + kFixedHeader;
}

void *MemReallocFixed(void *block, size_t bytes) {
  if (!block) return MemAllocFixed(bytes);
  auto *base = static_cast<unsigned char *>(block) - kFixedHeader;
  size_t old;
  std::memcpy(&old, base, sizeof old);
  auto *p = static_cast<unsigned char *>(std::realloc(base, kFixedHeader + bytes));
  // The old block and its recorded size are untouched here, so the caller still owns it.
  if (!p) return nullptr;
  // Growing from 8 to 24 bytes clears bytes 8 to 23; realloc leaves them undefined.
  if (bytes > old) std::memset(p + kFixedHeader + old, 0, bytes - old);
  std::memcpy(p, &bytes, sizeof bytes);
  return p + kFixedHeader;
}

void *MemFreeFixed(void *block) {
  if (block) std::free(static_cast<unsigned char *>(block) - kFixedHeader);
  return nullptr;
}

MemHandle MemAlloc(size_t bytes) {
  auto *h = new (std::nothrow) KvMemBlock{nullptr, bytes, 0};
  if (!h) return nullptr;
  // A request for 0 bytes takes one, since calloc(1, 0) may return null and would look like a
  // failure.
  h->data = std::calloc(1, bytes ? bytes : 1);
  if (!h->data) {
    delete h;
    return nullptr;
  }
  return h;
}

MemHandle MemFree(MemHandle handle) {
  if (!handle) return nullptr;
  // A non-null result tells the caller that the block is still locked and was not freed.
  if (handle->locks > 0) return handle;
  std::free(handle->data);
  delete handle;
  return nullptr;
}

void *MemLock(MemHandle handle) {
  if (!handle) return nullptr;
  ++handle->locks;
  return handle->data;
}

int MemUnlock(MemHandle handle) {
  if (!handle) return 0;
  if (handle->locks > 0) --handle->locks;
  return handle->locks;
}

void *MemAllocUnion() {
  if (g_scratchTop < 0 || g_scratchTop > g_scratchMade) ComErrInt(37380, int16_t(g_scratchTop));
  if (g_scratchTop == g_scratchMade) {
    if (g_scratchMade == kv::kScratchRecordMax) ComErrInt(37381, 760);
    MemHandle h = MemAlloc(kv::kScratchRecordSize);
    if (!h) {
      ComErrRam(37383);
      ComErrInt(37382, 782);
    }
    g_scratch[g_scratchMade++] = {h, nullptr};
  }
  // A record lent again still holds what its last user wrote; only a newly made one is zeroed.
  ScratchEntry &e = g_scratch[g_scratchTop++];
  e.address = MemLock(e.handle);
  if (!e.address) ComErrInt(37382, 782);
  return e.address;
}

int MemFreeUnion(void *record) {
  // Only the record lent last can be given back, so nested users must release in reverse order.
  if (g_scratchTop <= 0 || g_scratch[g_scratchTop - 1].address != record) ComErrInt(37386, 827);
  ScratchEntry &e = g_scratch[--g_scratchTop];
  e.address = nullptr;
  return MemUnlock(e.handle);
}

void *MemAllocConn() { return MemAllocUnion(); }
int MemFreeConn(void *record) { return MemFreeUnion(record); }

} // extern "C"

namespace kv {
int ScratchRecordsLent() { return g_scratchTop; }
} // namespace kv
