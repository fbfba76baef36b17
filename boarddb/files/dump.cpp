// The board-file dump.
#include "boarddb/files/dump.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/board_get.h"
#include "boarddb/files/board_order.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/piece_writer.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/pinmap.h"

namespace kv {
namespace {

// Each kind's tag, empty for a number that is no record kind.
constexpr std::string_view kTags[] = {{},     "header", "db",    "sf",   "ps",    "name",  "lev",
                                      "thru", "sym",    "pack",  "comp", "net",   "conn",  "obs",
                                      "text", "note",   "color", "attr", "rpt",   "error", "eof",
                                      {},     {},       {},      "app",  "pinmap"};

// Whether a kind's records are numbered (from BoardKindFirst).
bool numbered(int16_t kind) { return kind != KIND_HEADER && kind != KIND_EOF && kind != KIND_DB; }

// Makes a context of its own current for the time of a dump, and gives the
// one that was current back.
struct DumpContext {
  int16_t previous = 0;
  DumpContext() {
    if (CurrentDb()) previous = DbCurrent();
    CreateDatabase("vekdump");
    DbInit();
  }
  ~DumpContext() {
    DbClose();
    if (previous) DbSelect(previous);
  }
};

} // namespace

std::string KindTag(int16_t kind) {
  if (kind > 0 && kind < int16_t(std::size(kTags)) && !kTags[kind].empty())
    return std::string(kTags[kind]);
  return "kind" + std::to_string(kind);
}

namespace {

// The text of handle h in db's name table, as DumpNameOf gives it.
std::string_view nameIn(const Database *db, uint32_t h) {
  if (h >= NAME_STORED_FIRST && h < NAME_STORED_END) {
    if (!db || h - NAME_STORED_FIRST >= db->names.strings.size()) return {};
    // The table's texts hold no NUL and never move while it lives.
    return db->names.strings[h - NAME_STORED_FIRST];
  }
  // A text coded in its handle is made here, for the one use the dump
  // makes of it before it asks again; an empty one is a text all the same.
  thread_local char shown[16];
  const std::string_view text = db ? NameTextIn(*db, h, shown) : NameText(h, shown);
  return text.data() ? text : std::string_view(shown, 0);
}

// The board whose lines the thread makes: a formatter reads the name
// table of the board it was handed, never the library's current one.
thread_local const Database *t_board = nullptr;

std::string_view boardNameOf(uint32_t h) { return nameIn(t_board, h); }

} // namespace

std::string_view DumpNameOf(uint32_t h) { return nameIn(CurrentDb(), h); }

bool DumpRawFile(const char *path, std::string &out) {
  if (!DbOpenFile(path, "r")) {
    out += "error: cannot open file\n";
    return false;
  }
  RecordBuffer buf;
  bool clean = true;
  for (;;) {
    int16_t kind = 0;
    int32_t r = DbRead(&kind, buf.get());
    const RecordFrame &f = DbLastFrame();
    if (kind == 0) {
      // The end of the file, unless a read failed there.
      if (r == ERR_READ_NO_FRAME && f.frameBytes == 0 && !DbReadRefused()) break;
      out += "@" + std::to_string(f.offset) + " error " + std::to_string(r) + ": kind " +
             std::to_string(f.kind) + " length " + std::to_string(f.length) +
             (DbReadRefused() ? " (a read of the file failed)\n" : "\n");
      clean = false;
      break;
    }
    out += "@" + std::to_string(f.offset) + " " + KindTag(kind) + "(" + std::to_string(kind) +
           ") " + std::to_string(f.length) + ": " + RecordFieldsText(kind, buf.get(), nullptr) +
           "\n";
  }
  DbCloseFile("r");
  return clean;
}

bool DumpRecordFile(const char *path, std::string &out) {
  if (!DbOpenFile(path, "r")) {
    out += "error: cannot open file\n";
    return false;
  }
  DumpContext context;
  RecordBuffer buf;
  std::vector<std::string> pending;
  std::vector<uint32_t *> fields(NAME_FIELDS_MAX);
  int count[32] = {};
  bool ended = false;
  for (;;) {
    int16_t kind = 0;
    int32_t r = DbRead(&kind, buf.get());
    if (kind == 0) {
      out += "error " + std::to_string(r) + "\n";
      break;
    }
    if (kind == KIND_NAME) {
      pending.emplace_back(static_cast<const char *>(buf.get()));
      continue;
    }
    // The names fill the record's fields in order; a name too long for the
    // table stays a listed name.
    int slots = NameFields(kind, buf.get(), fields.data());
    size_t used = 0;
    for (; used < pending.size() && int(used) < slots && pending[used].size() < NAME_MAX_SIZE;
         ++used)
      *fields[used] = NameCreate(pending[used].c_str());
    std::string line = KindTag(kind);
    if (numbered(kind)) {
      int &n = count[kind & 31];
      line += " " + std::to_string(BoardKindFirst(kind) + n++);
    }
    line += ": " + RecordFieldsText(kind, buf.get(), &DumpNameOf);
    if (used < pending.size()) {
      line += " names=[";
      for (size_t i = used; i < pending.size(); ++i) {
        if (i > used) line += ',';
        AppendQuoted(line, pending[i]);
      }
      line += ']';
    }
    out += line + "\n";
    pending.clear();
    ended = kind == KIND_EOF;
    if (ended) break;
  }
  DbCloseFile("r");
  return ended;
}

namespace {

// The bytes of rec that its line is made from: the head and the counted
// items of a variable record (a closing corner may follow an obstacle's
// last one counted), the text of a note, the whole struct of the others.
size_t heldBytes(int16_t kind, const void *rec) {
  if (kind == KIND_NOTE)
    return std::min(RECORD_MAX_SIZE, strnlen(static_cast<const char *>(rec), RECORD_MAX_SIZE) + 1);
  const size_t n = RecordMemoryBytes(kind, rec, 1);
  return n != 0 ? n : RECORD_MAX_SIZE;
}

// One line of the dump, made at the end of text: the kind's tag, the
// record's number (none when negative) and its fields.
void putLine(RecordText &text, int16_t kind, int number, const void *rec) {
  const std::string_view tag = kTags[kind];
  char *p = text.Room(tag.size() + 20);
  std::memcpy(p, tag.data(), tag.size());
  p += tag.size();
  if (number >= 0) {
    *p++ = ' ';
    p = PutDecimal(p, number);
  }
  *p++ = ':';
  *p++ = ' ';
  text.used = size_t(p - text.data.get());
  AppendRecordFieldsText(text, kind, rec, &boardNameOf);
  *text.Room(1) = '\n';
  ++text.used;
}

// How many threads make a large board's lines; 0 makes them on the walk's.
int g_workers = 3;

// Records already read from their stores, in walk order, and the text of
// their lines once it is made. A batch is cut by the bytes of its records,
// so where batches end depends on the board alone, not on the threads.
constexpr size_t kBatchBytes = 1 << 17;

struct Batch {
  struct Line {
    int16_t kind;
    int32_t number;
    uint32_t at; // where the record starts in records
  };
  // Room for one record of any kind past kBatchBytes, made when the batch
  // is first filled: a small board fills one batch alone.
  std::unique_ptr<uint64_t[]> records;
  size_t used = 0; // bytes of records, each record's start 8-aligned
  std::vector<Line> lines;
  RecordText text;
  std::exception_ptr failed; // what ended the making of text
  bool made = false;         // text holds every line

  char *bytes() const { return reinterpret_cast<char *>(records.get()); }
  // Where the next record goes.
  char *room() {
    if (!records) records.reset(new uint64_t[(kBatchBytes + RECORD_MAX_SIZE) / 8 + 1]);
    return bytes() + used;
  }
  void clear() {
    used = 0;
    lines.clear();
    text.used = 0;
    failed = nullptr;
    made = false;
  }
  // Makes the text of every line. Nothing here reads what the walk goes
  // on to change: the records are the batch's own and the name table
  // stays as it is while a board is dumped.
  void make(const Database &db) {
    t_board = &db;
    try {
      text.Room(used * 4);
      for (const Line &l : lines)
        putLine(text, l.kind, l.number, bytes() + l.at);
    } catch (...) {
      failed = std::current_exception();
    }
  }
};

// The threads that make the text of batches, each batch whole, in the
// order they were queued (a thread takes the oldest queued batch).
class LineMakers {
public:
  explicit LineMakers(const Database &db) : db_(db) {}
  LineMakers(const LineMakers &) = delete;
  LineMakers &operator=(const LineMakers &) = delete;
  ~LineMakers() { Stop(); }

  // Starts up to n threads; false when not one could be started.
  bool Start(int n) {
    for (int i = 0; i < n; ++i) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error &) {
        break;
      }
    }
    return !threads_.empty();
  }
  void Queue(Batch &b) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&b);
    }
    queued_.notify_one();
  }
  bool Made(const Batch &b) {
    std::lock_guard lock(mutex_);
    return b.made;
  }
  void WaitMade(const Batch &b) {
    std::unique_lock lock(mutex_);
    made_.wait(lock, [&] { return b.made; });
  }
  // Returns once every queued batch is made and the threads are gone.
  void Stop() {
    if (threads_.empty()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread &t : threads_)
      t.join();
    threads_.clear();
  }

private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      Batch *b = queue_.front();
      queue_.pop_front();
      lock.unlock();
      b->make(db_);
      lock.lock();
      b->made = true;
      made_.notify_all();
    }
  }

  const Database &db_;
  std::mutex mutex_;
  std::condition_variable queued_, made_;
  std::deque<Batch *> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class BoardWalk;
BoardWalk *g_walk = nullptr;     // the walk under way, on the library's thread
FatalSink g_outerSink = nullptr; // the sink in place before it
[[noreturn]] void endWalkThenRaise(int32_t code, const char *detail);

// The dump's walk over a board: the caller's thread reads each record
// through its store's Get, where every check and fatal error of the Get
// stays, and puts it into the batch being filled (Room, then Add). A full
// batch is queued to the line makers; their texts go to the stream, or
// onto out, strictly in batch order. A small board fills no batch, and
// its lines are made where it is walked, without a thread.
//
// A fatal error during the walk stops the line makers first: the batches
// filled before the failing record are made and written whole, the one
// being filled is dropped, and only then does the fatal path go on. This
// is the same whatever the number of threads.
class BoardWalk {
public:
  BoardWalk(const Database &db, std::string &out, FILE *stream)
      : db_(db), out_(out), stream_(stream), writer_(stream, PieceWriter::kDepthMax), makers_(db) {
    g_walk = this;
    g_outerSink = SetFatalSink(&endWalkThenRaise);
  }
  BoardWalk(const BoardWalk &) = delete;
  BoardWalk &operator=(const BoardWalk &) = delete;
  ~BoardWalk() {
    if (g_walk == this) {
      g_walk = nullptr;
      SetFatalSink(g_outerSink);
    }
  }

  // Where the next record goes: room for a record of any kind.
  void *Room() { return filling().room(); }
  // Takes the record at Room, of which its line reads bytes.
  void Add(int16_t kind, int number, size_t bytes) {
    Batch &b = filling();
    b.lines.push_back({kind, int32_t(number), uint32_t(b.used)});
    b.used += (bytes + 7) & ~size_t(7);
    if (b.used >= kBatchBytes) handOn();
  }
  // Writes out every batch; the last one's text is left on out.
  void Finish() {
    Batch &last = filling();
    last.make(db_);
    while (inFlight_ > 0)
      emitOldest(true);
    makers_.Stop();
    writer_.Finish();
    if (last.failed) std::rethrow_exception(last.failed);
    out_.append(last.text.data.get(), last.text.used);
  }
  // On a fatal error of the walk's thread: writes the batches filled
  // before it, and stops.
  void EndAtFatal() {
    while (inFlight_ > 0 && emitOldest(false)) {
    }
    makers_.Stop();
    writer_.Finish();
  }

private:
  static constexpr int kSlots = 8; // batches filled, queued or made, not written

  Batch &filling() { return ring_[(oldest_ + inFlight_) % kSlots]; }

  void handOn() {
    Batch &b = filling();
    if (!threaded_ && !alone_) {
      threaded_ = g_workers > 0 && makers_.Start(g_workers);
      alone_ = !threaded_;
    }
    if (alone_) {
      b.make(db_);
      if (b.failed) std::rethrow_exception(b.failed);
      emit(b);
      b.clear();
      return;
    }
    makers_.Queue(b);
    ++inFlight_;
    // The stream gets what is made as soon as it is made; the walk waits
    // only when every batch is taken.
    while (inFlight_ > 0 && makers_.Made(ring_[oldest_]))
      emitOldest(true);
    if (inFlight_ == kSlots) emitOldest(true);
  }
  // Writes the oldest batch out once it is made. A batch whose text could
  // not be made is not written: with raise, what ended it ends the walk;
  // without, the result is false.
  bool emitOldest(bool raise) {
    Batch &b = ring_[oldest_];
    makers_.WaitMade(b);
    if (b.failed) {
      if (raise) std::rethrow_exception(b.failed);
      return false;
    }
    emit(b);
    b.clear();
    oldest_ = (oldest_ + 1) % kSlots;
    --inFlight_;
    return true;
  }
  void emit(Batch &b) {
    if (stream_) {
      if (!out_.empty()) writer_.Hand(out_.data(), out_.size());
      out_.clear();
      writer_.Hand(b.text);
    } else {
      out_.append(b.text.data.get(), b.text.used);
    }
  }

  const Database &db_;
  std::string &out_;
  FILE *stream_;
  Batch ring_[kSlots];
  int oldest_ = 0, inFlight_ = 0; // ring_[oldest_] is the oldest queued batch
  bool threaded_ = false, alone_ = false;
  // Declared last, so gone first: its threads use the batches and the writer's stream.
  PieceWriter writer_;
  LineMakers makers_;
};

void endWalkThenRaise(int32_t code, const char *detail) {
  SetFatalSink(g_outerSink);
  if (BoardWalk *walk = std::exchange(g_walk, nullptr)) walk->EndAtFatal();
  g_outerSink(code, detail);
  std::exit(6);
}

} // namespace

void DumpBoard(std::string &out, FILE *stream) {
  Database &db = RequireDb(21901);
  BoardWalk walk(db, out, stream);
  // The board header as it is now: a routing strategy's Get makes its
  // number current in the header for the time of the call.
  std::memcpy(walk.Room(), &db.hdr, sizeof(Db));
  walk.Add(KIND_DB, -1, sizeof(Db));
  for (const BoardKind &k : kBoardKinds) {
    int n = 0;
    switch (k.walk) {
    case KindWalk::Single:
      BoardRecordGet(k.kind, 0, walk.Room());
      walk.Add(k.kind, -1, heldBytes(k.kind, walk.Room()));
      break;
    case KindWalk::Indexed:
      // Every slot, also one never stored: the dump shows the board as it
      // is in memory.
      for (int i = BoardKindFirst(k.kind);
           i < BoardKindFirst(k.kind) + BoardKindCount(db.hdr, k.kind); ++i) {
        BoardRecordGet(k.kind, i, walk.Room());
        walk.Add(k.kind, i, heldBytes(k.kind, walk.Room()));
      }
      break;
    case KindWalk::SetAttributes:
      for (const Attr &a : db.attrs.list)
        if (a.string != 0 || a.value != 0) {
          std::memcpy(walk.Room(), &a, sizeof a);
          walk.Add(KIND_ATTR, ++n, sizeof a);
        }
      break;
    case KindWalk::PinMaps:
      PinMapEach([&](const PinMap &m) {
        std::memcpy(walk.Room(), &m, sizeof m);
        walk.Add(KIND_PINMAP, ++n, sizeof m);
      });
      break;
    }
  }
  walk.Finish();
}

int SetDumpWorkers(int n) { return std::exchange(g_workers, std::max(n, 0)); }

namespace {

// A netlist file's board header is written from zeros: it has no layers.
bool isNetlistFile(const char *path) {
  if (!DbOpenFile(path, "r")) return false;
  RecordBuffer buf;
  bool netlist = false;
  for (int i = 0; i < 2; ++i) {
    int16_t kind = 0;
    DbRead(&kind, buf.get());
    if (kind == KIND_DB) netlist = static_cast<const Db *>(buf.get())->layerCount == 0;
    if (kind != KIND_HEADER) break;
  }
  DbCloseFile("r");
  return netlist;
}

} // namespace

bool DumpFile(const char *path, std::string &out, FILE *stream) {
  if (isNetlistFile(path)) return DumpRecordFile(path, out);
  const int16_t previous = CurrentDb() ? DbCurrent() : 0;
  bool ok = DbLoad(path, 1) != 0;
  if (ok)
    DumpBoard(out, stream);
  else
    out += "error " + std::to_string(DbLoadError()) + "\n";
  if (CurrentDb() && (!previous || CurrentDb()->id != previous)) DbClose();
  if (previous) DbSelect(previous);
  return ok;
}

} // namespace kv
