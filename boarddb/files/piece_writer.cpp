// The writer of an output's pieces from a thread of its own.
#include "boarddb/files/piece_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace kv {
namespace {

// The writers whose threads run, linked through nextLive_: touched by the
// makers and by the exit handler.
std::mutex g_liveMutex;
PieceWriter *g_live = nullptr;
std::atomic<bool> g_inPlace{false};

} // namespace

PieceWriter::PieceWriter(FILE *stream, int depth)
    : stream_(stream), depth_(std::clamp(depth, 1, kDepthMax)) {}

void PieceWriter::Begin(FILE *stream) {
  Finish();
  stream_ = stream;
  failed_ = false;
  alone_ = false;
  head_ = queued_ = 0;
}

void PieceWriter::Start() {
  if (!thread_.joinable() && !alone_) startThread();
}

bool PieceWriter::Hand(const char *bytes, size_t n) {
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_ == 0; });
  }
  // The thread, if any, waits for a piece: the stream is the maker's.
  if (!write(bytes, n)) failed_ = true;
  return !failed_;
}

bool PieceWriter::Hand(RecordText &piece) {
  Start();
  if (alone_) {
    if (!write(piece.data.get(), piece.used)) failed_ = true;
    piece.used = 0;
    return !failed_;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queued_ < depth_; });
  // What the maker waited for is out: its refusal is known by now.
  const bool clean = !failed_;
  std::swap(ring_[(head_ + queued_) % depth_], piece);
  piece.used = 0;
  ++queued_;
  changed_.notify_all();
  return clean;
}

bool PieceWriter::Finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard live(g_liveMutex);
      for (PieceWriter **p = &g_live; *p; p = &(*p)->nextLive_)
        if (*p == this) {
          *p = nextLive_;
          break;
        }
    }
    joinThread();
  }
  return !failed_;
}

void PieceWriter::startThread() {
  if (g_inPlace.load()) {
    alone_ = true;
    return;
  }
  StopPieceWritersAtExit();
  done_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error &) {
    // A process that can have no more threads still gets its output.
    alone_ = true;
    return;
  }
  std::lock_guard live(g_liveMutex);
  nextLive_ = g_live;
  g_live = this;
}

void PieceWriter::joinThread() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PieceWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return queued_ > 0 || done_; });
    if (queued_ == 0) return;
    const RecordText &piece = ring_[head_];
    lock.unlock();
    const bool whole = write(piece.data.get(), piece.used);
    lock.lock();
    if (!whole) failed_ = true;
    head_ = (head_ + 1) % depth_;
    --queued_;
    changed_.notify_all();
  }
}

bool PieceWriter::write(const char *bytes, size_t n) {
  return n == 0 || std::fwrite(bytes, 1, n, stream_) == n;
}

void StopPieceWriters() {
  for (;;) {
    PieceWriter *w;
    {
      std::lock_guard live(g_liveMutex);
      w = g_live;
      if (!w) return;
      g_live = w->nextLive_;
    }
    w->joinThread();
  }
}

void StopPieceWritersAtExit() {
  static const bool registered = (std::atexit(&StopPieceWriters), true);
  (void)registered;
}

void SetPieceWritersInPlace(bool inPlace) { g_inPlace.store(inPlace); }

} // namespace kv
