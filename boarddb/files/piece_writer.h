// The writer of an output's pieces from a thread of its own, for the dump's
// text and the record files' blocks: the kernel's copy of a piece into a
// file costs about as much as making it, and the two run side by side.
//
// A maker hands its pieces in turn. Up to `depth` of them wait or are being
// written at once while the maker lays the next; it waits only when it has
// one more ready. Pieces reach the stream in the order they were handed,
// and bytes written at once go after every piece handed before them. Each
// piece handed is swapped for a buffer written earlier, so the buffers take
// turns and none is made per piece. The pieces waiting when the thread
// comes to write go to the stream's file together, in one call.
//
// The thread starts at Start or at the first piece handed: an output that
// never hands one never has a thread. Where no thread can be started, each
// piece is written where it is handed, with the same bytes and results.
//
// A write the stream does not take whole is remembered until the next
// Begin: the hand-off that learns of it gives false, as does every later
// one and Finish. A piece's own refusal is learnt by the hand-off `depth`
// pieces after it at the latest (the maker waits there for the piece to be
// out), and always by Finish.
//
// A writer whose thread runs when the process exits is finished (its pieces
// written, its thread joined) by a handler registered once, at the first
// start or at an earlier StopPieceWritersAtExit. Exit handlers run last
// registered first: the removal of the temporary files that the opening of
// an output registered before it runs later, when no thread writes any
// more, and a handler that stops a maker of pieces, registered after it,
// runs before it.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

#include "boarddb/core/record_codec.h"

struct iovec;

namespace kv {

template <class T> class LiveList;

class PieceWriter {
public:
  static constexpr int kDepthMax = 4;

  // A writer to stream of depth pieces (1 to kDepthMax) at once.
  explicit PieceWriter(FILE *stream = nullptr, int depth = 1);
  PieceWriter(const PieceWriter &) = delete;
  PieceWriter &operator=(const PieceWriter &) = delete;
  // Also on the way out of a fatal error: no piece is left half written,
  // no thread is left running.
  ~PieceWriter() { Finish(); }

  // Writes to stream from now on, with no refusal remembered. The writer
  // must not be writing (Finish first).
  void Begin(FILE *stream);
  // Starts the thread before the first piece, so that its start overlaps
  // what the maker does meanwhile. Nothing when it runs already.
  void Start();
  // Writes the n bytes at once, after every piece handed before: false
  // when they or an earlier write were refused.
  bool Hand(const char *bytes, size_t n);
  // Takes piece's bytes [0, used) to be written and gives piece an empty
  // buffer back (one of no room at first): false when an earlier write was
  // refused. The piece is written either way.
  bool Hand(RecordText &piece);
  // Returns once every piece handed is written, the thread ended: false
  // when any write since Begin was refused.
  bool Finish();

private:
  friend void StopPieceWriters();
  void startThread();
  void joinThread();
  void run();
  bool write(const char *bytes, size_t n);
  bool write(iovec *parts, int count);

  FILE *stream_ = nullptr;
  const int depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // The pieces handed and not yet written are ring_[head_ + i] (modulo
  // depth_) for i below queued_: the writer's alone until it counts them
  // out. The other slots hold buffers written before.
  RecordText ring_[kDepthMax];
  int head_ = 0, queued_ = 0;
  bool done_ = false;   // no piece comes after the queued ones
  bool failed_ = false; // a write since Begin was refused
  bool alone_ = false;  // no thread could be started: pieces are written in place
  std::thread thread_;
  PieceWriter *nextLive_ = nullptr; // the writers whose threads run
  friend class LiveList<PieceWriter>;
};

// Finishes every writer whose thread runs.
void StopPieceWriters();
// Registers StopPieceWriters to run at exit, once in the process's life:
// for a writer of outputs, as soon as its first output is open.
void StopPieceWritersAtExit();

// For tests: whether writers started from now on write each piece where it
// is handed, as when no thread can be started.
void SetPieceWritersInPlace(bool inPlace);

} // namespace kv
