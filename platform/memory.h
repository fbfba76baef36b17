// The process's heap: readied in one step by a program that is about to
// fill it with one large piece of work and then end, and kept by one that
// frees a board to load the next.
#pragma once

#include <cstddef>

namespace platform {

// Readies the heap of a process that will soon hold about bytes and gives
// little of it back before it ends. The first bytes are faulted in with one
// call, in large pages where the system has them, instead of a page at a
// time as each is first touched: for a board of some megabytes those
// faults cost more than reading the file. Every thread allocates from that
// one heap, blocks up to bytes are carved from it rather than mapped on
// their own, and what is freed stays for reuse. Only the cost of memory
// changes, never what the program computes. Nothing below a few megabytes,
// nor where the system offers none of it. Call once, before other threads
// start.
void PrepareHeap(size_t bytes);

// Memory freed by the process stays with it for the allocations that come
// next, up to some tens of megabytes, instead of going back to the system at
// once: a board loaded after another is closed finds its tables' pages
// already mapped, where each page fetched anew from the system costs more
// than the bytes the load reads into it. Large blocks come from the heap
// too, which keeps them, rather than from mappings of their own, which are
// returned whole when freed. Never lowers what PrepareHeap set; harmless
// where the allocator has no such settings.
void KeepFreedMemory();

} // namespace platform
