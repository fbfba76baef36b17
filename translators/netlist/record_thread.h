// The life of a netlist extractor's record thread, seen from the reader:
// the thread that writes what the reader hands over through a ring while
// the reader reads on (the ring and what its entries hold are each
// program's own; their counters are the Handoff's).
//
// The thread's body runs until the reader quits it or the hand-over ends;
// an exception that ends it early is kept and raised again on the reader
// once the thread is joined. A fatal error ends the process through exit:
// the thread is stopped by an exit handler before the handlers registered
// earlier (those that remove the netlist's temporary file) run.
#pragma once

#include <cstdint>
#include <exception>
#include <thread>

#include "translators/netlist/handoff.h"

namespace netlist {

// Whether the process may run on two processors at least: on one, the two
// threads would take turns, each hand-off a switch between them.
bool TwoProcessors();

// Starts moving the cache line at p into this core's cache to be written.
inline void PrefetchForWrite(const void *p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char *>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

class RecordThread {
public:
  Handoff hand;
  bool allowed = true; // tests run without it
  bool ran = false;    // the last run started it
  // The thread that hands this one its work, where one does: stopped at
  // exit before this one, so that it never waits on a thread gone.
  RecordThread *feeder = nullptr;

  // Starts body on a thread of its own; finish runs on it after body,
  // however body ended, before the reader's waits return. False when no
  // thread may or can be started: on one processor, or when the exit
  // handler cannot be registered or the system refuses a thread. The
  // caller has set up hand before.
  bool Start(void (*body)(), void (*finish)());
  bool Running() const { return running_; }
  // Joins the thread, which has ended or was told to: what ended it early
  // is raised here.
  void Join();
  // Hands over every entry up to filled and waits until the thread has
  // emptied them and ended.
  void Stop(uint32_t filled);
  // Hands over every entry up to filled and waits until the thread has
  // emptied them, leaving it running for more (raises what ended it early).
  void Drain(uint32_t filled);
  // Stops the thread at its next look, whatever is left: the run ends in
  // an error and leaves no netlist.
  void Abandon();

  // Makes room for the n entries from kept on of the reader's ring of
  // ringMax entries, seen those the thread had emptied when last looked at:
  // waits while more than ringMax - n are left to it (a thread that ended
  // early is joined, which raises why). What it had emptied then.
  uint32_t RoomFor(uint32_t kept, uint32_t n, uint32_t ringMax, uint32_t seen) {
    const uint32_t most = ringMax - n;
    if (kept - seen > most) seen = hand.Emptied();
    if (kept - seen > most) seen = WaitUntilLeft(kept, most);
    return seen;
  }
  // Makes room for entry kept of the reader's ring of ringMax entries, seen
  // the entries the thread had emptied when last looked at: waits while
  // the ring is full (a thread that ended early is joined, which raises
  // why), and starts fetching the place ahead entries later to be written,
  // which the thread's cache holds since it read the entry before there.
  template <class Entry>
  void MakeRoom(Entry *ring, uint32_t ringMax, uint32_t kept, uint32_t ahead, uint32_t &seen) {
    if (kept - seen == ringMax) seen = WaitUntilLeft(kept, ringMax - 1);
    if (kept + ahead - seen >= ringMax) seen = hand.Emptied();
    if (kept + ahead - seen < ringMax) PrefetchForWrite(&ring[(kept + ahead) % ringMax]);
  }

  // Hands over every entry up to filled and waits until at most most of
  // them are left to the thread, or it has ended (joined then, which raises
  // what ended it early): what it had emptied when last looked at.
  uint32_t WaitUntilLeft(uint32_t filled, uint32_t most);

private:
  static void abandon(RecordThread *t);
  static void run(RecordThread *self);
  static void abandonAtExit();

  std::thread thread_;
  bool running_ = false; // joinable: started and not yet joined
  void (*body_)() = nullptr;
  void (*finish_)() = nullptr;
  std::exception_ptr failure_; // what ended the thread early; read after the join
};

} // namespace netlist
