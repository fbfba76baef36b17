// The reader of a file's next block from a thread of its own.
#include "boarddb/files/block_reader.h"

#include "boarddb/core/live_list.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace kv {
namespace {

// The readers whose threads run: touched by the takers and by the exit
// handler.
constinit LiveList<BlockReader> g_live;
std::atomic<bool> g_inPlace{false};

void stopAtExit() {
  static const bool registered = (std::atexit(&StopBlockReaders), true);
  (void)registered;
}

} // namespace

BlockRead ReadBlock(FILE *stream, uint8_t *into, size_t n) {
  BlockRead r;
  r.got = std::fread(into, 1, n, stream);
  r.failed = std::ferror(stream) != 0;
  return r;
}

bool BlockReader::Ask(FILE *stream, uint8_t *into, size_t n, BlockWalk walk) {
  if (alone_) return false;
  if (!thread_.joinable()) {
    if (g_inPlace.load()) {
      alone_ = true;
      return false;
    }
    // Before the thread exists, so that an exit while it runs stops it.
    stopAtExit();
    quit_ = false;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
      alone_ = true;
      return false;
    }
    g_live.Add(this);
  }
  {
    std::lock_guard lock(mutex_);
    stream_ = stream, into_ = into, want_ = n, walk_ = walk;
    busy_ = true;
  }
  changed_.notify_all();
  asked_ = true;
  return true;
}

BlockRead BlockReader::Take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  asked_ = false;
  return result_;
}

void BlockReader::Stop() {
  if (thread_.joinable()) {
    {
      g_live.Remove(this);
    }
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  asked_ = busy_ = false;
  alone_ = false;
}

void BlockReader::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A block asked for is read before a stop is seen: its memory is the
    // taker's again only once the read is done.
    changed_.wait(lock, [&] { return busy_ || quit_; });
    if (!busy_) return;
    FILE *const stream = stream_;
    uint8_t *const into = into_;
    const size_t n = want_;
    const BlockWalk walk = walk_;
    lock.unlock();
    const BlockRead r = ReadBlock(stream, into, n);
    if (walk.walk) walk.walk(walk.context, into, r.got);
    lock.lock();
    result_ = r;
    busy_ = false;
    changed_.notify_all();
  }
}

void StopBlockReaders() {
  for (;;) {
    BlockReader *r = g_live.First();
    if (!r) return;
    r->Stop();
  }
}

void SetBlockReadersInPlace(bool inPlace) { g_inPlace.store(inPlace); }

} // namespace kv
