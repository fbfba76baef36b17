// Jobs that share nothing run side by side on a few threads started for
// them, the caller's among them, and are all done when RunSideBySide
// returns.
//
// A job must write nothing that another job reads or writes, and must not
// reach the fatal path: a fatal error on a worker would end the process
// from under the caller. What a job throws (allocation failure) is caught
// where it runs and thrown again on the caller's thread once every job has
// ended, so the caller sees it as if it had run the jobs one by one.
// With one processor to run on, or when no thread can be started, the
// caller runs every job itself, in their order.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstddef>
#include <span>

namespace kv {

struct SideJob {
  void (*run)(void *arg) = nullptr;
  void *arg = nullptr;
  size_t weight = 0; // what the job costs, relative to the others
};

// Runs every job once; the heaviest are started first so that the threads
// end near together. Jobs of weight 0 are skipped. Jobs that weigh less
// than alone all together are run by the caller: a thread's start would
// cost more than it saves.
void RunSideBySide(std::span<SideJob> jobs, size_t alone);

} // namespace kv
