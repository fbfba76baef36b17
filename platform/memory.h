// The process's heap, readied in one step by a program that is about to
// fill it with one large piece of work and then end.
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

} // namespace platform
