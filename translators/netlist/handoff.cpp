// The hand-off counters of a ring between two threads.
#include "translators/netlist/handoff.h"

namespace netlist {
namespace {

// Looks at the other side's counter this often (some microseconds) before
// sleeping: a wait that the other side ends soon costs no wake-up, and a
// side whose other side is not running (both on one busy core) gives way
// soon.
constexpr int kSpins = 200;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

} // namespace

void Handoff::Reset(uint32_t start, uint32_t wakeEmptierAt, uint32_t wakeFillerAt) {
  wakeEmptierAt_ = wakeEmptierAt;
  wakeFillerAt_ = wakeFillerAt;
  filled_.store(start, std::memory_order_relaxed);
  emptied_.store(start, std::memory_order_relaxed);
  quit_.store(kRun, std::memory_order_relaxed);
  ended_.store(false, std::memory_order_relaxed);
  fillerAsleep_.store(false, std::memory_order_relaxed);
  emptierAsleep_.store(false, std::memory_order_relaxed);
}

void Handoff::wakeEmptier() {
  std::lock_guard<std::mutex> lock(mutex_);
  emptierWake_.notify_one();
}

void Handoff::wakeFiller() {
  std::lock_guard<std::mutex> lock(mutex_);
  fillerWake_.notify_one();
}

// An emptier asleep has published all it emptied: the difference is what
// waits for it.
void Handoff::Fill(uint32_t filled) {
  filled_.store(filled, std::memory_order_seq_cst);
  if (emptierAsleep_.load(std::memory_order_seq_cst) &&
      filled - emptied_.load(std::memory_order_acquire) >= wakeEmptierAt_)
    wakeEmptier();
}

void Handoff::Empty(uint32_t emptied) {
  emptied_.store(emptied, std::memory_order_seq_cst);
  if (fillerAsleep_.load(std::memory_order_seq_cst) &&
      filled_.load(std::memory_order_acquire) - emptied <= wakeFillerAt_)
    wakeFiller();
}

void Handoff::Quit(Quitting quitting) {
  quit_.store(quitting, std::memory_order_seq_cst);
  std::lock_guard<std::mutex> lock(mutex_);
  emptierWake_.notify_one();
}

void Handoff::End() {
  ended_.store(true, std::memory_order_seq_cst);
  std::lock_guard<std::mutex> lock(mutex_);
  fillerWake_.notify_one();
}

// The emptier's wait. Quit is looked at before the counter: the last Fill
// before a Quit is then seen.
uint32_t Handoff::WaitFilled(uint32_t seen) {
  if (fillerAsleep_.load(std::memory_order_seq_cst)) wakeFiller();
  for (int i = 0; i < kSpins; ++i) {
    if (quit_.load(std::memory_order_acquire) != kRun ||
        filled_.load(std::memory_order_acquire) != seen)
      return filled_.load(std::memory_order_acquire);
    relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  emptierAsleep_.store(true, std::memory_order_seq_cst);

  while (quit_.load(std::memory_order_seq_cst) == kRun &&
         filled_.load(std::memory_order_seq_cst) == seen)
    emptierWake_.wait(lock);
  emptierAsleep_.store(false, std::memory_order_relaxed);
  return filled_.load(std::memory_order_acquire);
}

uint32_t Handoff::WaitEmptied(uint32_t seen) {
  if (emptierAsleep_.load(std::memory_order_seq_cst)) wakeEmptier();
  for (int i = 0; i < kSpins; ++i) {
    if (ended_.load(std::memory_order_acquire) || emptied_.load(std::memory_order_acquire) != seen)
      return emptied_.load(std::memory_order_acquire);
    relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  fillerAsleep_.store(true, std::memory_order_seq_cst);

  while (!ended_.load(std::memory_order_seq_cst) &&
         emptied_.load(std::memory_order_seq_cst) == seen)
    fillerWake_.wait(lock);
  fillerAsleep_.store(false, std::memory_order_relaxed);
  return emptied_.load(std::memory_order_acquire);
}

} // namespace netlist
