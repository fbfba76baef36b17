// The two counters of a ring that one thread fills and another empties,
// and the waits of each side on the other.
//
// The filler counts the entries it has handed over, the emptier those it is
// done with; the ring's size and its entries are the caller's. Each side
// publishes its counter now and then (every few entries, and always before
// it waits), so that a hand-off costs a store and not a wake-up: a side
// that has to wait spins a little, then sleeps on a condition variable, and
// the other side wakes it only when it is known to be asleep and there is
// enough for it to do: the emptier once the entries handed over and not
// emptied are wakeEmptierAt at least, the filler once they are
// wakeFillerAt at most. A side that waits itself, or the filler's Quit,
// wakes the other whatever there is. On a busy machine, where the spins
// run out, each side then sleeps once for many entries and not once for
// every few. An entry is
// the emptier's from its publication by the filler until the emptier
// publishes past it (acquire and release on the counters carry the entry's
// contents across).
//
// The filler ends the emptier's work through Quit: with Drain the emptier
// finishes what was handed over first, with Abandon it stops at its next
// look. Counters wrap: they are compared by their difference.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace netlist {

class Handoff {
public:
  enum Quitting : int { kRun = 0, kDrain = 1, kAbandon = 2 };

  // Starts over: both counters at start, nobody quitting, nobody asleep,
  // and when each side is worth waking. Only while no emptier runs.
  void Reset(uint32_t start, uint32_t wakeEmptierAt, uint32_t wakeFillerAt);

  // The filler: publishes that entries up to filled are handed over.
  void Fill(uint32_t filled);
  // The filler: the emptier's counter once it differs from seen, or as it
  // is once the emptier has ended (Ended).
  uint32_t WaitEmptied(uint32_t seen);
  // The filler: tells the emptier to stop, as quitting says.
  void Quit(Quitting quitting);

  // The emptier: publishes that entries up to emptied are done.
  void Empty(uint32_t emptied);
  // The emptier: the filler's counter once it differs from seen, or as it
  // is once Quit was called.
  uint32_t WaitFilled(uint32_t seen);
  // The emptier: whether it is to stop now.
  bool Abandoned() const { return quit_.load(std::memory_order_acquire) == kAbandon; }
  // The emptier: it has ended, whatever was handed over; the filler's
  // waits return from now on.
  void End();

  uint32_t Emptied() const { return emptied_.load(std::memory_order_acquire); }
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

private:
  void wakeEmptier();
  void wakeFiller();

  // The two counters on lines of their own: each is written by one side
  // and read by the other.
  alignas(64) std::atomic<uint32_t> filled_{0};
  alignas(64) std::atomic<uint32_t> emptied_{0};
  alignas(64) std::atomic<int> quit_{kRun};
  std::atomic<bool> ended_{false};
  // A side asleep says so here before its last look at the other's
  // counter; the other looks here after it published its own. Both in
  // sequentially consistent order, so that one of the two sees the other.
  std::atomic<bool> fillerAsleep_{false};
  std::atomic<bool> emptierAsleep_{false};
  uint32_t wakeEmptierAt_ = 1, wakeFillerAt_ = 0;
  std::mutex mutex_;
  std::condition_variable fillerWake_, emptierWake_;
};

} // namespace netlist
