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
#include <exception>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace kv {

template <class T> class LiveList;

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

// Jobs run side by side on threads of their own while the caller goes on
// with work of its own, which must touch nothing the jobs do until Wait.
// A batch whose threads run when the process exits is waited for by an
// exit handler registered at the first Start: exit handlers run last
// registered first, so it runs before whatever was made earlier is taken
// down.
class SideBatch {
public:
  SideBatch();
  SideBatch(const SideBatch &) = delete;
  SideBatch &operator=(const SideBatch &) = delete;
  ~SideBatch(); // waits, dropping any failure

  // Waits for the jobs started before, then starts these (the list is
  // copied), heaviest first, on up to one thread fewer than the
  // processors usable: the caller keeps one. Jobs of weight 0 are
  // skipped. With no thread to spare, or none that starts, the caller runs
  // every job itself before Start returns.
  void Start(std::span<const SideJob> jobs);
  // Returns once every job started has ended. What the first failing job
  // threw is thrown again here when rethrow (once), else dropped.
  void Wait(bool rethrow = true);

private:
  struct Work;
  std::unique_ptr<Work> work_;
  std::vector<std::thread> threads_;
  std::exception_ptr error_;
  SideBatch *nextLive_ = nullptr; // the batches whose threads run
  friend class LiveList<SideBatch>;
  friend void WaitSideBatches();
};

// Waits for every batch whose threads run, dropping their failures.
void WaitSideBatches();

// For tests: whether batches started from now on run their jobs in the
// caller at Start, as when no thread can be started.
void SetSideBatchesInPlace(bool inPlace);

} // namespace kv
