// Running jobs that share nothing side by side: see side_by_side.h.
#include "boarddb/services/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "boarddb/core/live_list.h"
#include "platform/processors.h"

namespace kv {

namespace {

// More threads than this gain little: the jobs are few, and each one
// more costs its start and a share of memory bandwidth the others want.
constexpr int kMostThreads = 4;

// The jobs still to take, heaviest first, and what the first of them to
// fail threw. Each thread takes the next job until none is left.
struct Queue {
  std::span<SideJob> jobs;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error; // written once, by the thread that set failed

  void drain() {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
      try {
        jobs[i].run(jobs[i].arg);
      } catch (...) {
        if (!failed.exchange(true)) error = std::current_exception();
      }
    }
  }
};

// The jobs of a batch, heaviest first, weight 0 left out.
std::vector<SideJob> weighed(std::span<const SideJob> jobs, size_t &weight) {
  std::vector<SideJob> work;
  work.reserve(jobs.size());
  weight = 0;
  for (const SideJob &j : jobs) {
    if (j.weight == 0) continue;
    work.push_back(j);
    weight += j.weight;
  }
  std::stable_sort(work.begin(), work.end(),
                   [](const SideJob &a, const SideJob &b) { return a.weight > b.weight; });
  return work;
}

// The batches whose threads run: touched by the callers and by the exit
// handler.
constinit LiveList<SideBatch> g_live;
std::atomic<bool> g_inPlace{false};

void waitAtExit() {
  static const bool registered = (std::atexit(&WaitSideBatches), true);
  (void)registered;
}

} // namespace

struct SideBatch::Work {
  std::vector<SideJob> jobs;
  Queue queue;
};

SideBatch::SideBatch() = default;
SideBatch::~SideBatch() { Wait(false); }

void SideBatch::Start(std::span<const SideJob> jobs) {
  Wait();
  size_t weight = 0;
  auto work = std::make_unique<Work>();
  work->jobs = weighed(jobs, weight);
  work->queue.jobs = work->jobs;
  const int spare =
      g_inPlace.load()
          ? 0
          : std::min({platform::UsableProcessors() - 1, kMostThreads, int(work->jobs.size())});
  if (spare >= 1) {
    waitAtExit();
    threads_.reserve(size_t(spare));
    Queue *q = &work->queue;
    for (int i = 0; i < spare; ++i) {
      try {
        threads_.emplace_back([q] { q->drain(); });
      } catch (const std::system_error &) {
        break;
      }
    }
  }
  if (threads_.empty()) {
    // No thread runs the jobs: the caller does, now.
    work->queue.drain();
    error_ = work->queue.error;
    return;
  }
  work_ = std::move(work);
  g_live.Add(this);
}

void SideBatch::Wait(bool rethrow) {
  if (!threads_.empty()) {
    {
      g_live.Remove(this);
    }
    for (std::thread &t : threads_)
      t.join();
    threads_.clear();
    error_ = work_->queue.error;
    work_.reset();
  }
  if (error_ && rethrow) std::rethrow_exception(std::exchange(error_, nullptr));
  if (!rethrow) error_ = nullptr;
}

void WaitSideBatches() {
  for (;;) {
    SideBatch *b = g_live.First();
    if (!b) return;
    b->Wait(false);
  }
}

void RunSideBySide(std::span<SideJob> jobs, size_t alone) {
  size_t weight = 0;
  std::vector<SideJob> work = weighed(jobs, weight);
  Queue q;
  q.jobs = work;
  const int threads =
      weight < alone ? 1 : std::min({platform::UsableProcessors(), kMostThreads, int(work.size())});
  std::vector<std::thread> helpers;
  if (threads > 1) helpers.reserve(size_t(threads - 1));
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([&q] { q.drain(); });
    } catch (const std::system_error &) {
      break; // the threads started, and the caller, do the rest
    }
  }
  q.drain();
  for (std::thread &t : helpers)
    t.join();
  if (q.error) std::rethrow_exception(q.error);
}

void SetSideBatchesInPlace(bool inPlace) { g_inPlace.store(inPlace); }

} // namespace kv
