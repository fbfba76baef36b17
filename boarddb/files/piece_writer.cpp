// The writer of an output's pieces from a thread of its own.
#include "boarddb/files/piece_writer.h"

#include "boarddb/core/live_list.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace kv {
namespace {

// The writers whose threads run: touched by the makers and by the exit
// handler.
constinit LiveList<PieceWriter> g_live;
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
      g_live.Remove(this);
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
  g_live.Add(this);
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
    // Every piece waiting goes in one call: the system takes one large
    // write for much less than the same bytes in several.
    const int count = queued_;
    lock.unlock();
    iovec parts[kDepthMax];
    for (int i = 0; i < count; ++i) {
      const RecordText &piece = ring_[(head_ + i) % depth_];
      parts[i] = {piece.data.get(), piece.used};
    }
    const bool whole = write(parts, count);
    lock.lock();
    if (!whole) failed_ = true;
    head_ = (head_ + count) % depth_;
    queued_ -= count;
    changed_.notify_all();
  }
}

bool PieceWriter::write(const char *bytes, size_t n) {
  iovec part{const_cast<char *>(bytes), n};
  return write(&part, 1);
}

// Straight to the stream's file, past its buffer (emptied first, so that
// what was put on the stream before goes first), where it has a file. What
// the file refuses is handed to the stream after all: it tries again and,
// failing, keeps the stream's error indicator as its callers expect.
bool PieceWriter::write(iovec *parts, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i)
    total += parts[i].iov_len;
  if (total == 0) return true;
  const int fd = std::fflush(stream_) == 0 ? fileno(stream_) : -1;
  while (fd >= 0 && count > 0) {
    const ssize_t n = ::writev(fd, parts, std::min(count, IOV_MAX));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the pieces written whole; one written in part keeps its rest.
    size_t left = size_t(n);
    for (; count > 0 && left >= parts->iov_len; ++parts, --count)
      left -= parts->iov_len;
    if (count > 0) {
      parts->iov_base = static_cast<char *>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  bool whole = true;
  for (; count > 0; ++parts, --count)
    if (parts->iov_len != 0 &&
        std::fwrite(parts->iov_base, 1, parts->iov_len, stream_) != parts->iov_len)
      whole = false;
  return whole;
}

void StopPieceWriters() {
  for (;;) {
    PieceWriter *w = g_live.TakeFirst();
    if (!w) return;
    w->joinThread();
  }
}

void StopPieceWritersAtExit() {
  static const bool registered = (std::atexit(&StopPieceWriters), true);
  (void)registered;
}

void SetPieceWritersInPlace(bool inPlace) { g_inPlace.store(inPlace); }

} // namespace kv
