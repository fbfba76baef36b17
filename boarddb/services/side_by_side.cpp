// Running jobs that share nothing side by side: see side_by_side.h.
#include "boarddb/services/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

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

} // namespace

void RunSideBySide(std::span<SideJob> jobs, size_t alone) {
  std::vector<SideJob> work;
  work.reserve(jobs.size());
  size_t weight = 0;
  for (const SideJob &j : jobs) {
    if (j.weight == 0) continue;
    work.push_back(j);
    weight += j.weight;
  }
  std::stable_sort(work.begin(), work.end(),
                   [](const SideJob &a, const SideJob &b) { return a.weight > b.weight; });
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

} // namespace kv
