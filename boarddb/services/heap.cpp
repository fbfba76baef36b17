// Owner heaps over pages from the C++ allocator.
#include "boarddb/services/heap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"

namespace {

constexpr uint32_t kUsedTag = 0x12345678u;
constexpr uint32_t kFreeTag = 0x11223344u;

struct Block {
  uint32_t tag;
  uint32_t size; // data bytes after the header
  Block *prev;
  Block *next;
};
static_assert(sizeof(Block) == size_t(kv::kHeapBlockHeader));

// A circular doubly linked list of blocks.
struct BlockList {
  Block *first = nullptr;
  int count = 0;
  uint32_t size = 0; // active: the size inserted last; free: the largest
};

struct Heap {
  int32_t owner = 0;
  uint8_t *region = nullptr; // next free byte of the slice region
  int32_t left = 0;          // bytes left in it
  BlockList active, freed;
};

struct Page {
  std::unique_ptr<uint8_t[]> bytes;
  int owner; // 0 free, else the heap that uses it
};

bool g_ready = false;
constinit Heap g_heaps[kv::kHeapCount + 1];
std::vector<Page> g_pages;
std::vector<std::unique_ptr<uint8_t[]>> g_heapOneBlocks;
int g_pageLimit = 0;

void requireReady(int32_t code) {
  if (!g_ready) ComErrInt(code, 0);
}

void checkHeap(int heap, int32_t code) {
  if (heap < 1 || heap > kv::kHeapCount) ComErrInt(code, int16_t(heap));
}

void unlink(BlockList &list, Block *b) {
  requireReady(37417);
  if (b->next == b) {
    list.first = nullptr;
  } else {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    if (list.first == b) list.first = b->next;
  }
  b->prev = b->next = nullptr;
  --list.count;
}

void linkBefore(BlockList &list, Block *at, Block *b) {
  if (!at) {
    b->prev = b->next = b;
    list.first = b;
  } else {
    b->next = at;
    b->prev = at->prev;
    at->prev->next = b;
    at->prev = b;
  }
  ++list.count;
}

void insertActive(Heap &h, Block *b) {
  requireReady(37416);
  linkBefore(h.active, h.active.first, b);
  h.active.first = b;
  h.active.size = b->size;
}

// The free list stays in descending order of size; a new block goes in front
// of the first block that is not larger than it.
void insertFree(Heap &h, Block *b) {
  requireReady(37415);
  if (b->size == 0) ComErrInt(37462, 509);
  Block *at = h.freed.first;
  bool front = true;
  for (int i = 0; i < h.freed.count && at->size > b->size; ++i) {
    at = at->next;
    front = false;
  }
  // Before the first block of the circle is its end when every block was
  // larger.
  linkBefore(h.freed, at, b);
  if (front) h.freed.first = b;
  h.freed.size = h.freed.first->size;
}

uint8_t *allocOnePage(int heap) {
  requireReady(37414);
  for (auto &p : g_pages)
    if (p.owner == 0) {
      p.owner = heap;
      return p.bytes.get();
    }
  if (g_pageLimit > 0 && int(g_pages.size()) >= g_pageLimit) return nullptr;
  uint8_t *bytes = new (std::nothrow) uint8_t[kv::kHeapPageSize];
  if (!bytes) return nullptr;
  g_pages.push_back({std::unique_ptr<uint8_t[]>(bytes), heap});
  return bytes;
}

void *sliceHeapOne(int32_t size, int32_t err) {
  uint8_t *b = new (std::nothrow) uint8_t[size_t(size)]();
  if (!b) {
    if (err) ComErrRam(err);
    return nullptr;
  }
  g_heapOneBlocks.emplace_back(b);
  return b;
}

void addTotals(const BlockList &list, long &sum) {
  Block *b = list.first;
  for (int i = 0; i < list.count; ++i, b = b->next)
    sum += b->size;
}

Block *headerOf(void *data) {
  return reinterpret_cast<Block *>(static_cast<uint8_t *>(data) - kv::kHeapBlockHeader);
}

} // namespace

extern "C" {

int HeapInit() {
  // Heaps start once (a second start is refused), from the table as the
  // process began: every heap unowned and empty, no page made. The table is
  // not written over with the same, which would touch each of its pages.
  if (g_ready) ComErrInt(37401, 242);
  static const struct {
    int heap;
    int32_t owner;
  } reserved[] = {{.heap = 1, .owner = 37480},  {.heap = 2, .owner = 37481},
                  {.heap = 4, .owner = 37482},  {.heap = 6, .owner = 37484},
                  {.heap = 9, .owner = 37486},  {.heap = 10, .owner = 37487},
                  {.heap = 11, .owner = 37488}, {.heap = 13, .owner = 37490}};
  for (const auto &r : reserved)
    g_heaps[r.heap].owner = r.owner;
  g_ready = true;
  if (kv::DebugLines()) OutStr("HeapInit: completed");
  return 1;
}

int HeapAssign(int32_t owner) {
  if (!g_ready) HeapInit();
  for (int h = 1; h <= kv::kHeapCount; ++h)
    if (g_heaps[h].owner == owner) ComErrInt(owner, 1);
  return HeapAssignAny(owner);
}

int HeapAssignAny(int32_t owner) {
  if (!g_ready) HeapInit();
  for (int h = kv::kHeapCount; h >= 1; --h)
    if (g_heaps[h].owner == 0) {
      g_heaps[h].owner = owner;
      return h;
    }
  if (kv::DebugLines()) HeapReport();
  ComErrInt(owner, 2);
}

void HeapDeassign(int heap) {
  requireReady(37413);
  checkHeap(heap, 37463);
  Heap &h = g_heaps[heap];
  if (h.owner == 0) ComErrInt(37464, 458);
  for (auto &p : g_pages)
    if (p.owner == heap) p.owner = 0;
  h = Heap{};
}

void *HeapSlice(int32_t size, int heap, int32_t err) {
  if (size < 1 || size > kv::kHeapPageSize) ComErrInt(37430, int16_t(size));
  checkHeap(heap, 37426);
  if (heap == 1) return sliceHeapOne(size, err);
  size = (size + 7) & ~7;
  Heap &h = g_heaps[heap];
  if (h.left < size) {
    // What is left of the region becomes a free block when it is worth one.
    if (h.left > 36) {
      Block *rest = reinterpret_cast<Block *>(h.region);
      *rest = Block{kFreeTag + uint32_t(heap), uint32_t(h.left - kv::kHeapBlockHeader), nullptr,
                    nullptr};
      insertFree(h, rest);
    }
    h.region = nullptr;
    h.left = 0;
    if (h.freed.count > 0 && int32_t(h.freed.size) + kv::kHeapBlockHeader >= size) {
      Block *b = h.freed.first;
      int32_t extent = int32_t(b->size) + kv::kHeapBlockHeader;
      unlink(h.freed, b);
      h.freed.size = h.freed.first ? h.freed.first->size : 0;
      h.region = reinterpret_cast<uint8_t *>(b);
      h.left = extent;
    } else {
      uint8_t *page = allocOnePage(heap);
      if (!page) {
        if (err) ComErrRam(err);
        return nullptr;
      }
      h.region = page;
      h.left = kv::kHeapPageSize;
    }
  }
  uint8_t *p = h.region;
  h.region += size;
  h.left -= size;
  std::memset(p, 0, size_t(size));
  return p;
}

void *TolvinarHeapAlloc(int32_t len, int heap, int32_t err) {
  if (len < 1 || len > kv::kHeapTaggedMax) ComErrInt(37470, int16_t(len));
  void *raw = HeapSlice(len + kv::kHeapBlockHeader, heap, err);
  if (!raw) return nullptr;
  Block *b = static_cast<Block *>(raw);
  *b = Block{kUsedTag + uint32_t(heap), uint32_t(len), nullptr, nullptr};
  insertActive(g_heaps[heap], b);
  return static_cast<uint8_t *>(raw) + kv::kHeapBlockHeader;
}

void *HeapRealloc(void *block, int32_t len, int heap, int32_t err) {
  if (len < 1 || len > kv::kHeapTaggedMax) ComErrInt(37471, int16_t(len));
  // The tag decides first: a block that is not a tagged block in use of this
  // heap is refused, and so is a heap number past the last, whose tag no
  // block carries.
  if (!block || headerOf(block)->tag != kUsedTag + uint32_t(heap)) ComErrInt(37451, 1171);
  Block *old = headerOf(block);
  checkHeap(heap, 37426);
  requireReady(37418);
  // The new block first: when it cannot be had, the old one stays in use.
  void *raw = HeapSlice(len + kv::kHeapBlockHeader, heap, err);
  if (!raw) return nullptr;
  Heap &h = g_heaps[heap];
  unlink(h.active, old);
  Block *b = static_cast<Block *>(raw);
  uint32_t keep = old->size < uint32_t(len) ? old->size : uint32_t(len);
  std::memcpy(b + 1, old + 1, keep);
  b->tag = kUsedTag + uint32_t(heap);
  b->size = uint32_t(len);
  insertActive(h, b);
  old->tag = kFreeTag + uint32_t(heap);
  insertFree(h, old);
  return b + 1;
}

long HeapTotal() {
  if (!g_ready) return 0;
  long used = 0;
  for (const auto &p : g_pages)
    if (p.owner != 0) ++used;
  return used * kv::kHeapPageSize;
}

void HeapReport() {
  char line[256];
  LogStr("Heap Report");
  if (!g_ready) {
    LogStr("Heap not in use");
    return;
  }
  std::snprintf(line, sizeof line, "Total of %ld bytes used", HeapTotal());
  LogStr(line);
  int counted = 0, freePages = 0;
  for (const auto &p : g_pages)
    if (p.owner == 0) ++freePages;
  for (int n = 1; n <= kv::kHeapCount; ++n) {
    int pages = 0;
    for (const auto &p : g_pages)
      if (p.owner == n) ++pages;
    if (pages == 0) continue;
    counted += pages;
    const Heap &h = g_heaps[n];
    std::snprintf(line, sizeof line, "Heap %2d: pages=%d, owner=%07ld", n, pages, long(h.owner));
    LogStr(line);
    long active = 0, freed = 0;
    addTotals(h.active, active);
    addTotals(h.freed, freed);
    if (active > 0) {
      std::snprintf(line, sizeof line, "\t%ldK active (in %d chunks)", active / 1024,
                    h.active.count);
      LogStr(line);
    }
    if (freed > 0) {
      std::snprintf(line, sizeof line, "\t%ldK free (%dK in largest of %d chunks)", freed / 1024,
                    int(h.freed.size / 1024), h.freed.count);
      LogStr(line);
    }
    std::snprintf(line, sizeof line, "\t%ldK sliced",
                  (long(pages) * kv::kHeapPageSize - freed - active) / 1024);
    LogStr(line);
  }
  if (freePages > 0) {
    std::snprintf(line, sizeof line, "Free pages %d (%ldK)", freePages,
                  long(freePages) * kv::kHeapPageSize / 1024);
    LogStr(line);
  }
  std::snprintf(line, sizeof line, "Total of %d pages allocated (%ldK)", int(g_pages.size()),
                long(g_pages.size()) * kv::kHeapPageSize / 1024);
  LogStr(line);
  if (counted + freePages != int(g_pages.size())) ComErrInt(37483, 741);
  LogStr("End of Heap Report");
}

} // extern "C"

namespace kv {

bool HeapsReady() { return g_ready; }
int HeapPageCount() { return int(g_pages.size()); }
int HeapActiveCount(int heap) { return g_heaps[heap].active.count; }
int HeapFreeCount(int heap) { return g_heaps[heap].freed.count; }
void HeapSetPageLimit(int limit) { g_pageLimit = limit; }

} // namespace kv
