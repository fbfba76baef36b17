// A netlist extractor's record thread: its start, its end and the exit
// handler that stops it.
#include "translators/netlist/record_thread.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/processors.h"

namespace netlist {
namespace {

// The threads that the exit handler stops: a program has one or two.
constexpr int kThreadsMax = 4;
RecordThread *g_threads[kThreadsMax] = {};

bool remember(RecordThread *t) {
  for (RecordThread *&slot : g_threads) {
    if (slot == t) return true;
    if (!slot) {
      slot = t;
      return true;
    }
  }
  return false;
}

} // namespace

bool TwoProcessors() { return platform::UsableProcessors() >= 2; }

// Its feeder first: a thread that feeds another may be waiting for it.
void RecordThread::abandon(RecordThread *t) {
  if (t->feeder) abandon(t->feeder);
  if (!t->running_) return;
  if (t->thread_.get_id() == std::this_thread::get_id()) {
    t->thread_.detach(); // the thread itself is ending the process
    t->running_ = false;
    return;
  }
  t->Abandon();
}

void RecordThread::abandonAtExit() {
  for (RecordThread *t : g_threads)
    if (t) abandon(t);
}

void RecordThread::run(RecordThread *self) {
  try {
    self->body_();
  } catch (...) {
    self->failure_ = std::current_exception();
  }
  self->finish_();
  self->hand.End();
}

bool RecordThread::Start(void (*body)(), void (*finish)()) {
  if (!allowed) return false;
  static const bool parallel = TwoProcessors();
  static const bool stopsAtExit = std::atexit(&abandonAtExit) == 0;
  if (!parallel || !stopsAtExit || !remember(this)) return false;
  body_ = body;
  finish_ = finish;
  failure_ = nullptr;
  try {
    thread_ = std::thread(&RecordThread::run, this);
  } catch (const std::system_error &) {
    return false;
  }
  running_ = ran = true;
  return true;
}

void RecordThread::Join() {
  thread_.join();
  running_ = false;
  if (std::exception_ptr failure = std::exchange(failure_, nullptr))
    std::rethrow_exception(failure);
}

void RecordThread::Stop(uint32_t filled) {
  hand.Fill(filled);
  hand.Quit(Handoff::kDrain);
  Join();
}

uint32_t RecordThread::WaitUntilLeft(uint32_t filled, uint32_t most) {
  hand.Fill(filled);
  uint32_t emptied = hand.Emptied();
  while (filled - emptied > most && !hand.Ended())
    emptied = hand.WaitEmptied(emptied);
  if (hand.Ended()) Join();
  return emptied;
}

void RecordThread::Drain(uint32_t filled) { WaitUntilLeft(filled, 0); }

void RecordThread::Abandon() {
  if (!running_) return;
  hand.Quit(Handoff::kAbandon);
  thread_.join();
  running_ = false;
  failure_ = nullptr;
}

} // namespace netlist
