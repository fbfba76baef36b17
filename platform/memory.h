// How the process's allocator treats the memory a board frees.
#pragma once

namespace platform {

// Memory freed by the process stays with it for the allocations that come
// next, up to some tens of megabytes, instead of going back to the system at
// once: a board loaded after another is closed finds its tables' pages
// already mapped, where each page fetched anew from the system costs more
// than the bytes the load reads into it. Large blocks come from the heap
// too, which keeps them, rather than from mappings of their own, which are
// returned whole when freed. Idempotent; harmless where the allocator has no
// such settings.
void KeepFreedMemory();

} // namespace platform
