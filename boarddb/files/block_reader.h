// The reader of a file's next block from a thread of its own, for the read
// channel of record files: the kernel's copy of a block out of the file
// costs about a tenth of what decoding it does, and the two run side by
// side.
//
// The taker asks for one block at a time, into memory it will not touch
// until it takes the block, and takes it before it asks for the next. The
// block is read with one fread of the stream, as the taker would have read
// it itself, and comes with what that fread gave: its byte count and the
// stream's error flag after it. The taker may give a walk of the block
// that the thread runs once the block is read, so that work on the block
// that needs nothing but its bytes is done side by side too.
//
// The thread starts at the first block asked for: a file that fits one
// block never has one. Where no thread can be started, Ask says so and the
// taker reads the block itself. Stop, the destructor and an exit handler
// (registered at the first start; it runs before the exit handlers of
// everything made earlier, the channels among them) end the thread once
// the read in flight is done.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace kv {

template <class T> class LiveList;

// What one fread of a block gave.
struct BlockRead {
  size_t got = 0;      // bytes read
  bool failed = false; // the stream's error flag was set after the read
};

// What the thread does with a block once it is read, before the taker
// takes it: walk(context, block, bytes read), with the block's memory the
// thread's alone yet. None where walk is null.
struct BlockWalk {
  void (*walk)(void *context, uint8_t *block, size_t got) = nullptr;
  void *context = nullptr;
};

// One fread of n bytes of stream into into: what the thread does, and what
// a taker without one does in its place.
BlockRead ReadBlock(FILE *stream, uint8_t *into, size_t n);

class BlockReader {
public:
  BlockReader() = default;
  BlockReader(const BlockReader &) = delete;
  BlockReader &operator=(const BlockReader &) = delete;
  ~BlockReader() { Stop(); }

  // Starts the read of the next n bytes of stream into into, which the
  // caller leaves alone until Take, then the walk of what was read: false
  // when no thread can read it (the caller reads and walks it itself, and
  // nothing is asked).
  bool Ask(FILE *stream, uint8_t *into, size_t n, BlockWalk walk = {});
  // Whether a block was asked for and not yet taken.
  bool Asked() const { return asked_; }
  // Waits for the block asked for: what its read gave.
  BlockRead Take();
  // Ends the thread, once its read in flight is done; a block not taken
  // is dropped. Nothing when no thread runs.
  void Stop();

private:
  friend void StopBlockReaders();
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  // The block asked for, the thread's alone while busy_ is set.
  FILE *stream_ = nullptr;
  uint8_t *into_ = nullptr;
  size_t want_ = 0;
  BlockWalk walk_;
  BlockRead result_;
  bool busy_ = false; // asked, and not yet read
  bool quit_ = false;
  bool asked_ = false; // the taker's: asked, and not yet taken
  bool alone_ = false; // no thread could be started
  std::thread thread_;
  BlockReader *nextLive_ = nullptr; // the readers whose threads run
  friend class LiveList<BlockReader>;
};

// Stops every reader whose thread runs.
void StopBlockReaders();

// For tests: whether readers from now on read every block where it is
// taken, as when no thread can be started.
void SetBlockReadersInPlace(bool inPlace);

} // namespace kv
