// The read and write channels of record files.
#include "boarddb/files/recfile.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "boarddb/core/codec.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/name_state.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/block_reader.h"
#include "boarddb/files/piece_writer.h"
#include "boarddb/services/error.h"
#include "platform/files.h"

namespace kv {
namespace {

// Each channel moves the file's bytes in blocks, so a frame costs no call
// into the stream of its own. A written block has room behind its bytes for
// the longest frame and is handed on once it holds kFirstBlock bytes (the
// file's first block) or kWriteBlock (each later one). The first is written
// where it is laid while the writer's thread starts, so a file that cannot
// be written at all fails at once; the thread writes each later one while
// the next is laid, up to kWriteDepth of them waiting or being written. A
// write the file refuses therefore fails within some records, not only at
// the close: a refused first block at its own hand-off, a later one at the
// hand-off kWriteDepth blocks after it at the latest (up to 512 KB of
// frames later). Blocks of 256 KB cost a 15 MB file some 60 hand-offs:
// measured faster than 64 KB ones and no slower than 1 MB ones.
constexpr size_t kBlock = 1 << 18, kFirstBlock = 1 << 16, kWriteBlock = 1 << 18;
constexpr int kWriteDepth = 2;
constexpr size_t kWriteRoom = kWriteBlock + 4 + RECORD_MAX_SIZE;
static_assert(kBlock >= 4 + RECORD_MAX_SIZE);
// Bytes behind the read block that a look at a short text as one word may
// read: they are never the file's.
constexpr size_t kReadSlack = 8;
// The read channel takes turns with two blocks: the thread of its
// BlockReader reads the file's next kBlock bytes into one while the frames
// of the other are read. A block's bytes lie behind room for the frame
// that the block before it ended in the middle of, which is moved there.
constexpr size_t kCarry = 1 << 15;
static_assert(kCarry >= 4 + RECORD_MAX_SIZE);
constexpr size_t kReadRoom = kCarry + kBlock + kReadSlack;

// The hash of a name frame's text, laid by the walk of its block as the
// block was read: the frame's place in its block's buffer.
struct FrameHash {
  uint32_t at = 0;
  uint32_t hash = 0;
};
// Room for the hashes of a block's name frames: each frame of a hashed
// text has ten bytes or more.
constexpr size_t kBlockHashes = kBlock / 10 + 1;

// Where the walk of the blocks' frames stands: the file offset of the next
// frame, that of the next block, and the last bytes of the block before,
// where the head of a frame the block ended in may have begun. The walker
// of a block (the taker or the thread, in turns) alone touches it.
struct FrameWalk {
  uint64_t next = 0;
  uint64_t blockAt = 0;
  uint8_t tail[3] = {};
};

// The bytes read from the file and not yet taken lie at buffer[at, end).
struct ReadChannel {
  FILE *file = nullptr;
  uint64_t offset = 0; // of the next frame
  int errors = 0;
  RecordFrame last;
  std::unique_ptr<uint8_t[]> blocks[2]; // each of kReadRoom bytes
  uint8_t *buffer = nullptr;            // the block whose frames are read: one of them
  size_t at = 0, end = 0;
  size_t scan = 0;      // the place the look ahead has looked up to
  bool drained = false; // the file gave no more bytes: it is not asked again
  bool refused = false; // ... because a read failed, not because the file ended
  // The hashes of the name frames of each block (tables[i] of blocks[i]),
  // laid where the block was read, their places ascending. Of the block
  // whose frames are read: the name runs take them from hashes[hashFirst]
  // on, and the look ahead fetches their slots from hashes[prefetched] on,
  // up to hashEnd.
  std::unique_ptr<FrameHash[]> tables[2];
  size_t counts[2] = {};
  const FrameHash *hashes = nullptr;
  size_t hashFirst = 0, prefetched = 0, hashEnd = 0;
  FrameWalk walk;
  // Reads the other block while the frames of this one are read. Declared
  // last, so that its thread ends before the blocks are freed.
  BlockReader ahead;
  uint8_t *other() { return buffer == blocks[0].get() ? blocks[1].get() : blocks[0].get(); }
};

// Frames written and not yet handed to the file lie at block[0, used).
struct WriteChannel {
  bool open = false;
  platform::OutputFile out;
  int errors = 0;
  RecordText block;
  size_t blocks = 0;           // handed on since the file was opened
  size_t handAt = kFirstBlock; // the block is handed on once it holds this many bytes
  // Destroyed before out: its thread is done before the stream is closed.
  PieceWriter writer{nullptr, kWriteDepth};
  uint8_t *bytes() { return reinterpret_cast<uint8_t *>(block.data.get()); }
};

ReadChannel g_read;
WriteChannel g_write;
uint16_t g_subVersion = 0;

// A short fixed-size record's data laid over its kind's default record.
uint8_t g_data[RECORD_MAX_SIZE];
// A default record, laid under a short fixed-size record.
alignas(8) uint8_t g_defaultRec[RECORD_MAX_SIZE];

bool isMode(const char *mode, char c) { return mode && mode[0] == c && mode[1] == 0; }

int32_t readFailed(int16_t *kind, int32_t code) {
  ++g_read.errors;
  *kind = 0;
  return code;
}

// The code that refuses a variable record read whose length or count does
// not fit.
int32_t readCountCode(int16_t kind) {
  switch (kind) {
  case KIND_SYM:
    return ERR_READ_SYM;
  case KIND_PACK:
    return ERR_READ_PACK;
  case KIND_CONN:
    return ERR_READ_CONN;
  default:
    return ERR_READ_OBS;
  }
}

// What DbRead needs of a kind's layout: the stored size of its fixed part
// (0 for a kind without a record), and for a kind with counted items,
// their layout and the code that refuses a count that does not fit.
struct ReadLayout {
  size_t fixed = 0;
  bool counted = false;
  RecordItems items{};
  int32_t countCode = 0;
};

ReadLayout layoutOf(int16_t kind) {
  ReadLayout l;
  l.fixed = RecordFixedSize(kind);
  l.counted = RecordItemsOf(kind, l.items);
  l.countCode = readCountCode(kind);
  return l;
}

// The layout of a kind beyond the table's, where no kind that has a
// record lies, in a place of its own: DbRead is done with it before it is
// asked for another.
[[gnu::noinline]] const ReadLayout &otherLayout(int16_t kind) {
  static ReadLayout other;
  other = layoutOf(kind);
  return other;
}

// The layouts of the kinds that have records, made once, so that a record
// read looks its kind up in one step.
constexpr int16_t kLaidKinds = 32;
static_assert(KIND_PINMAP < kLaidKinds);
struct ReadLayouts {
  ReadLayout of[kLaidKinds];
  ReadLayouts() {
    for (int16_t k = 0; k < kLaidKinds; ++k)
      of[k] = layoutOf(k);
  }
};
const ReadLayouts g_layouts;

// Decodes the fixed-size record of kind, of size bytes stored, from len
// bytes: a shorter record lies over the kind's default record, a longer one
// is cut.
void decodeFixed(int16_t kind, const uint8_t *data, size_t len, size_t size, void *buf) {
  if (len >= size) {
    DecodeFields(kind, data, 0, buf);
    return;
  }
  DbDefault(kind, g_defaultRec, 1);
  EncodeRecord(kind, g_defaultRec, g_data);
  std::memcpy(g_data, data, len);
  DecodeRecord(kind, g_data, size, buf);
}

// Walks the frames of a block just read, got bytes at block (the bytes
// behind room for a carried frame), as DbRead would step through them, and
// lays the hash of each name frame's text of more than four characters
// that lies wholly within it in the block's table: the name runs take it
// instead of hashing the text. A frame that crosses the block's end, or
// that the walk is out of step with after a bad frame, is hashed where it
// is read. The hashes are known by their frames' places, so a walk out of
// step with the reader lays none that a reader could take for another
// frame's.
void walkBlock(void *channel, uint8_t *block, size_t got) {
  ReadChannel &c = *static_cast<ReadChannel *>(channel);
  const int which = block == c.blocks[0].get() + kCarry ? 0 : 1;
  FrameHash *const out = c.tables[which].get();
  FrameWalk &w = c.walk;
  const uint64_t base = w.blockAt, end = base + got;
  uint64_t next = w.next;
  size_t n = 0;
  // The kind and length of the frame at next, whose head may have begun
  // in the block before.
  auto byteAt = [&](uint64_t off) {
    return off < base ? w.tail[off + 3 - base] : block[off - base];
  };
  auto step = [&](uint16_t kind, uint16_t len) {
    const bool bad = len < 1 || len > FRAME_MAX_LENGTH || kind == 0 || kind > 32767;
    return bad ? 4 : 4 + size_t(len);
  };
  if (next < base && next + 4 <= end) {
    const uint16_t kind = uint16_t(byteAt(next) | byteAt(next + 1) << 8);
    const uint16_t len = uint16_t(byteAt(next + 2) | byteAt(next + 3) << 8);
    next += step(kind, len);
  }
  while (next + 4 <= end) {
    const size_t at = size_t(next - base);
    const uint16_t kind = codec::GetU16(block + at), len = codec::GetU16(block + at + 2);
    const size_t size = step(kind, len);
    // The read buffer's slack lets the hash read past the text's end.
    if (kind == uint16_t(KIND_NAME) && len > 5 && size > 4 && at + size <= got)
      out[n++] = {uint32_t(kCarry + at),
                  uint32_t(HashTextOverRead(
                      std::string_view(reinterpret_cast<const char *>(block + at + 4), len - 1)))};
    next += size;
  }
  for (size_t i = 0; i < 3; ++i)
    w.tail[i] = got + i >= 3 ? block[got + i - 3] : 0;
  w.next = next;
  w.blockAt = end;
  c.counts[which] = n;
}

// Turns to the other block, the file's next kBlock bytes (or as many as
// it had), with the bytes of this one not yet taken moved in front of
// them; then asks for the bytes after them to be read into this one. A
// block that came short was the file's last.
void nextBlock(ReadChannel &c) {
  uint8_t *const next = c.other();
  BlockRead r;
  if (c.ahead.Asked()) {
    r = c.ahead.Take();
  } else {
    r = ReadBlock(c.file, next + kCarry, kBlock);
    walkBlock(&c, next + kCarry, r.got);
  }
  const size_t left = c.end - c.at;
  assert(left <= kCarry);
  std::memcpy(next + kCarry - left, c.buffer + c.at, left);
  c.at = kCarry - left;
  c.end = kCarry + r.got;
  c.buffer = next;
  const int which = next == c.blocks[0].get() ? 0 : 1;
  c.hashes = c.tables[which].get();
  c.hashFirst = c.prefetched = 0;
  c.hashEnd = c.counts[which];
  c.scan = c.at;
  if (r.got < kBlock) {
    c.drained = true;
    c.refused = r.failed;
    return;
  }
  c.ahead.Ask(c.file, c.other() + kCarry, kBlock, BlockWalk{&walkBlock, &c});
}

// Reads blocks until n bytes lie at buffer + at or the file has no more:
// how many of n are. n is at most a frame's length, less than a block.
size_t refill(ReadChannel &c, size_t n) {
  // Once the file has no more, the frames left are taken where they lie.
  while (c.end - c.at < n && !c.drained)
    nextBlock(c);
  return std::min(n, c.end - c.at);
}

// Makes up to n bytes of the file available at buffer + at: how many are.
[[gnu::always_inline]] inline size_t readAhead(ReadChannel &c, size_t n) {
  if (c.end - c.at >= n) return n;
  return refill(c, n);
}

// The names of the frames just ahead are looked for in the name table by
// their reader soon: their slots are fetched into the cache while the
// frames before them are decoded, instead of each lookup waiting on its
// own. The hashes are the block's, laid as it was read.
constexpr size_t kAhead = 2048; // bytes of frames ahead of the reader
[[gnu::noinline]] void lookAhead(ReadChannel &c) {
  const size_t reach = c.at + kAhead;
  c.scan = reach;
  // The name table the names ahead go to, where it has slots yet.
  const Database *db = CurrentDb();
  if (!db || db->names.slots.empty()) return;
  const NameStore::Slot *const slots = db->names.slots.data();
  const size_t mask = db->names.slots.size() - 1;
  const FrameHash *const hashes = c.hashes;
  size_t i = std::max(c.prefetched, c.hashFirst);
  for (; i < c.hashEnd && hashes[i].at < reach; ++i)
    __builtin_prefetch(&slots[hashes[i].hash & mask]);
  c.prefetched = i;
}

// The look ahead looks on once what it has looked at lies less than half
// its way ahead of the reader: a look then covers many frames, and a frame
// read costs no call of it.
[[gnu::always_inline]] inline void keepAhead(ReadChannel &c) {
  if (c.scan < c.at + kAhead / 2) lookAhead(c);
}

// The hashes of the block's name frames, as a name run takes them: the hash
// of each name frame's text in the order of their places, the block's walk's
// where it laid one.
struct BlockHashes {
  const FrameHash *table;
  size_t first, end;
  // The hash of the text of the name frame at place at. Hashes of frames
  // before it were for names read otherwise, and are passed over.
  [[gnu::always_inline]] uint32_t of(size_t at, std::string_view text) {
    while (first != end && table[first].at < at)
      ++first;
    if (first != end && table[first].at == at) return table[first++].hash;
    return uint32_t(HashTextOverRead(text)); // a text in the read buffer
  }
};

// Whether the len bytes at data hold one NUL, their last: a name's text.
// Most names are short: their text is looked at as one word, the bytes
// behind it set, which the read buffer's slack lets it read.
[[gnu::always_inline]] inline bool endsAtItsOnlyNul(const uint8_t *data, size_t len) {
  if (data[len - 1] != 0) return false;
  const size_t text = len - 1;
  if (text >= 8) return std::memchr(data, 0, text) == nullptr;
  return codec::ZeroBytes(codec::GetU64(data) | (~uint64_t(0) << (8 * text))) == 0;
}

// Gives an empty block its room, once: the blocks taking turns keep theirs.
void giveRoom(RecordText &block) {
  if (block.cap >= kWriteRoom) return;
  block.data.reset(new char[kWriteRoom]);
  block.cap = kWriteRoom;
}

// Hands the full block of frames written so far on to the file, and gives
// the channel an empty block with room for the next.
[[gnu::noinline]] bool flush(WriteChannel &c) {
  if (c.blocks++ == 0) {
    c.writer.Start();
    const bool whole = c.writer.Hand(c.block.data.get(), c.block.used);
    c.block.used = 0;
    c.handAt = kWriteBlock;
    return whole;
  }
  const bool clean = c.writer.Hand(c.block);
  giveRoom(c.block);
  return clean;
}

// Room for the longest frame behind the frames written, handing the block
// to the file first when it is full: null when the file refused it (and
// the channel's error count grows). Every frame written asks for it once.
[[gnu::always_inline]] inline uint8_t *frameRoom(WriteChannel &c) {
  if (c.block.used >= c.handAt && !flush(c)) {
    ++c.errors;
    return nullptr;
  }
  return c.bytes() + c.block.used;
}

// The count of a variable record DbWrite is given, refused (fatal code)
// when the record cannot hold it.
[[gnu::always_inline]] inline int checkedCount(int n, int max, int32_t code) {
  if (n < 0 || n > max) ComErrInt(code, int16_t(n));
  return n;
}

// Lays the frame of a name or note record of the n bytes at text, its NUL
// after them: the frame's size.
[[gnu::always_inline]] inline size_t layText(uint8_t *frame, int16_t kind, const char *text,
                                             size_t n) {
  codec::PutU16(frame, uint16_t(kind));
  codec::PutU16(frame + 2, uint16_t(n + 1));
  codec::CopyShort(frame + 4, text, n);
  frame[4 + n] = 0;
  return 5 + n;
}

// Whether the n bytes at p hold a NUL. Names are short: up to 16 bytes are
// looked at in two fixed loads that may overlap, each within the n bytes,
// as CopyShort moves them, without a call.
[[gnu::always_inline]] inline bool holdsNul(const char *p, size_t n) {
  auto zeroIn = [](uint64_t v) { return codec::ZeroBytes(v) != 0; };
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    return zeroIn(a) || zeroIn(b);
  }
  if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return zeroIn(uint64_t(a) | uint64_t(b) << 32);
  }
  if (n > 0 && n < 4) return p[0] == 0 || p[n / 2] == 0 || p[n - 1] == 0;
  return n > 16 && std::memchr(p, 0, n) != nullptr;
}

// A name or note record of the NUL-terminated text: refused (fatal code)
// when it has max characters or more.
[[gnu::noinline]] int16_t writeText(int16_t kind, const char *text, size_t max, int32_t code) {
  const size_t n = strnlen(text, max);
  if (n >= max) ComErrInt(code, int16_t(strnlen(text, 32000)));
  uint8_t *frame = frameRoom(g_write);
  if (!frame) return 0;
  g_write.block.used += layText(frame, kind, text, n);
  return 1;
}

// LstrToUpper's mapping of eight bytes at once: a byte of 'a' to 'z' loses
// its 0x20 bit, every other byte (those of 128 and above among them) is
// left as it is. With its top bit set a byte's low seven bits are compared
// by subtraction without a borrow from the next byte.
constexpr uint64_t upperWord(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ULL, high = 0x80 * ones;
  const uint64_t t = w | high;
  const uint64_t fromA = t - 'a' * ones;       // top bit: at least 'a'
  const uint64_t pastZ = t - ('z' + 1) * ones; // top bit: beyond 'z'
  return w ^ ((fromA & ~pastZ & ~w & high) >> 2);
}
static_assert(upperWord(0x607a61417b5a40ffULL) == 0x605a41417b5a40ffULL);

// DbWriteText, and DbWriteTextUpper when upper. The text is mapped where
// it is laid, eight bytes at a time: the block has room behind every frame
// for the longest, so the words that reach past the text (and its NUL,
// laid again after them) stay within it, over bytes that are not yet the
// file's.
template <bool upper>
[[gnu::always_inline]] inline int16_t writeTextOf(int16_t kind, const char *text, size_t n) {
  if (!g_write.open) ComErrVoid(21182);
  if (kind != KIND_NAME && kind != KIND_NOTE) ComErrInt(21197, kind);
  if (holdsNul(text, n)) n = strnlen(text, n);
  const bool name = kind == KIND_NAME;
  // The length said is DbWrite's: as much of it as it counts.
  if (n >= (name ? NAME_MAX_SIZE : NOTE_MAX_SIZE))
    ComErrInt(name ? 21195 : 21196, int16_t(std::min<size_t>(n, 32000)));
  uint8_t *frame = frameRoom(g_write);
  if (!frame) return 0;
  const size_t size = layText(frame, kind, text, n);
  if constexpr (upper) {
    static_assert(4 + NOTE_MAX_SIZE + 8 <= 4 + RECORD_MAX_SIZE);
    uint8_t *const data = frame + 4;
    for (size_t i = 0; i < n; i += 8) {
      uint64_t w;
      std::memcpy(&w, data + i, 8);
      w = upperWord(w);
      std::memcpy(data + i, &w, 8);
    }
    data[n] = 0;
  }
  g_write.block.used += size;
  return 1;
}

// The k bytes at p (k of 1..8) as the low bytes of a word, the others zero:
// read with loads that overlap rather than past the text, which may end
// where the caller's memory does.
[[gnu::always_inline]] inline uint64_t shortWord(const char *p, size_t k) {
  if (k >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + k - 4, 4);
    return uint64_t(head) | uint64_t(tail) << (8 * (k - 4));
  }
  const auto byte = [&](size_t i) { return uint64_t(uint8_t(p[i])) << (8 * i); };
  return byte(0) | byte(k / 2) | byte(k - 1);
}

// DbWriteTextUpper of a text that may hold a NUL or be refused: its bytes
// looked at one by one, as DbWriteText looks at them.
[[gnu::noinline]] int16_t writeUpperText(int16_t kind, const char *text, size_t n) {
  return writeTextOf<true>(kind, text, n);
}

void fillFileHeader(Header &h) {
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.signature, FILE_SIGNATURE, sizeof FILE_SIGNATURE);
  h.version = FILE_VERSION;
  h.subVersion = FILE_SUBVERSION;
}

// Lays a frame of kind whose record encode(data) encodes at data, straight
// behind the frame's kind and length, and gives the size of.
template <class Encode>
[[gnu::always_inline]] inline int16_t layFrame(int16_t kind, const Encode &encode) {
  uint8_t *frame = frameRoom(g_write);
  if (!frame) return 0;
  const size_t size = encode(frame + 4);
  codec::PutU16(frame, uint16_t(kind));
  codec::PutU16(frame + 2, uint16_t(size));
  g_write.block.used += 4 + size;
  return 1;
}

// The frame of a connection.
[[gnu::always_inline]] inline int16_t writeConn(const Conn &c) {
  const int n = checkedCount(c.corners, CONN_MAX_CORNERS, 21192);
  return layFrame(KIND_CONN, [&](uint8_t *data) { return EncodeConn(c, n, data); });
}

// DbWrite on the open write channel.
// The kind is looked at once: its count is taken and bounded here, and
// the encoder walks its field list with it, straight into the channel. The
// kinds a netlist holds by the hundred thousand go to their own field
// lists from here, without the encoder's look at the kind.
int16_t writeRecord(int16_t kind, void *rec) {
  int n = 0;
  switch (kind) {
  case KIND_CONN:
    return writeConn(*static_cast<const Conn *>(rec));
  case KIND_COMP:
    return layFrame(
        kind, [&](uint8_t *data) { return EncodeComp(*static_cast<const Comp *>(rec), data); });
  case KIND_NET:
    return layFrame(kind,
                    [&](uint8_t *data) { return EncodeNet(*static_cast<const Net *>(rec), data); });
  case KIND_NAME:
    return writeText(kind, static_cast<const char *>(rec), NAME_MAX_SIZE, 21195);
  case KIND_NOTE:
    return writeText(kind, static_cast<const char *>(rec), NOTE_MAX_SIZE, 21196);
  case KIND_SYM:
    n = checkedCount(static_cast<const Sym *>(rec)->hdr.pads, SYM_MAX_PADS, 21190);
    break;
  case KIND_PACK:
    n = checkedCount(static_cast<const Pack *>(rec)->hdr.pins, PACK_MAX_PINS, 21191);
    break;
  case KIND_OBS:
    // A closing corner may follow the last.
    n = checkedCount(static_cast<const Obs *>(rec)->corners, OBS_MAX_CORNERS + 1, 21193);
    break;
  case KIND_HEADER:
  case KIND_EOF:
    fillFileHeader(*static_cast<Header *>(rec));
    break;
  case KIND_TEXT:
  case KIND_ATTR:
    // Kinds of a board's many records, each with a record of its own size.
    break;
  default:
    if (RecordFixedSize(kind) == 0) ComErrInt(21197, kind);
  }
  return layFrame(kind, [&](uint8_t *data) { return EncodeFields(kind, rec, n, data); });
}

} // namespace

int32_t DbRead(int16_t *kind, void *buf) {
  if (!g_read.file) ComErrVoid(21181);
  ReadChannel &c = g_read;
  c.last = RecordFrame{.offset = c.offset};
  // The frame is made available, then its data: the bytes left before
  // the buffer's end are moved to its start only when a frame lies across
  // it, which is seldom, and then they are few.
  size_t have = readAhead(c, 4);
  if (have < 4) {
    c.last.frameBytes = int(have);
    c.at += have;
    return readFailed(kind, ERR_READ_NO_FRAME);
  }
  c.last.frameBytes = 4;
  const uint8_t *head = c.buffer + c.at;
  const uint16_t k = codec::GetU16(head), len = codec::GetU16(head + 2);
  c.last.kind = k;
  c.last.length = len;
  if (len < 1 || len > FRAME_MAX_LENGTH || k == 0 || k > 32767) {
    c.at += 4;
    c.offset += 4;
    return readFailed(kind, ERR_READ_BAD_FRAME);
  }
  have = readAhead(c, 4 + size_t(len));
  const uint8_t *frame = c.buffer + c.at;
  c.at += 4;
  c.offset += 4;
  if (have - 4 < len) {
    c.at += have - 4;
    return readFailed(kind, ERR_READ_NO_DATA);
  }
  const uint8_t *data = frame + 4;
  c.at += len;
  c.offset += len;
  keepAhead(c);

  const int16_t rk = int16_t(k);
  if (rk == KIND_HEADER || rk == KIND_EOF) {
    if (len >= HEADER_SIZE) g_subVersion = codec::GetU16(data + 42);
    if (len != HEADER_SIZE) return readFailed(kind, ERR_READ_HEADER_LEN);
    if (codec::GetU16(data + 40) != FILE_VERSION) return readFailed(kind, ERR_READ_VERSION);
    DecodeRecord(rk, data, len, buf);
    *kind = rk;
    return int32_t(len);
  }
  if (rk == KIND_NAME || rk == KIND_NOTE) {
    if (std::memchr(data, 0, len) != data + len - 1) return readFailed(kind, ERR_READ_TEXT);
    std::memcpy(buf, data, len);
    *kind = rk;
    return int32_t(len);
  }
  // The kind's layout is looked up once: the bounds checked here are all
  // the decoder needs.
  const ReadLayout &layout = rk < kLaidKinds ? g_layouts.of[rk] : otherLayout(rk);
  const size_t fixed = layout.fixed;
  if (layout.counted) {
    const RecordItems &items = layout.items;
    const int32_t err = layout.countCode;
    if (len < items.countAt + 2) return readFailed(kind, err); // too short to hold its count
    const int n = codec::GetI16(data + items.countAt);
    if (n < 0 || n > items.max || len != fixed + items.itemSize * size_t(n))
      return readFailed(kind, err);
    DecodeFields(rk, data, n, buf);
    *kind = rk;
    return int32_t(len);
  }
  if (fixed == 0) return readFailed(kind, ERR_READ_KIND);
  decodeFixed(rk, data, len, fixed, buf);
  *kind = rk;
  return int32_t(fixed);
}

size_t DbReadNameRun(NameRecord *out, size_t room) {
  if (!g_read.file) ComErrVoid(21181);
  ReadChannel &c = g_read;
  const uint8_t *const buffer = c.buffer;
  size_t at = c.at, n = 0;
  uint16_t len = 0;
  BlockHashes hashes{c.hashes, c.hashFirst, c.hashEnd};
  // The end is kept here: the names' stores could be the channel's own as
  // far as the compiler knows.
  const size_t end = c.end;
  for (; n < room && end - at >= 4; ++n) {
    const uint8_t *frame = buffer + at;
    len = codec::GetU16(frame + 2);
    if (codec::GetU16(frame) != uint16_t(KIND_NAME) || len < 1 || len > FRAME_MAX_LENGTH ||
        len > end - at - 4)
      break;
    const uint8_t *data = frame + 4;
    if (!endsAtItsOnlyNul(data, len)) break;
    const std::string_view text(reinterpret_cast<const char *>(data), len - 1u);
    out[n] = {text, len, text.size() > 4 ? hashes.of(at, text) : 0};
    at += 4 + size_t(len);
  }
  if (n == 0) return 0;
  c.hashFirst = hashes.first;
  const size_t taken = at - c.at;
  c.last = RecordFrame{.offset = c.offset + taken - 4 - out[n - 1].length,
                       .frameBytes = 4,
                       .kind = uint16_t(KIND_NAME),
                       .length = out[n - 1].length};
  c.offset += taken;
  c.at = at;
  keepAhead(c);
  return n;
}

int16_t DbWriteName(std::string_view text) {
  if (!g_write.open) ComErrVoid(21182);
  if (text.size() >= NAME_MAX_SIZE) ComErrInt(21195, int16_t(std::min<size_t>(text.size(), 32000)));
  uint8_t *frame = frameRoom(g_write);
  if (!frame) return 0;
  g_write.block.used += layText(frame, KIND_NAME, text.data(), text.size());
  return 1;
}

int16_t DbWriteNamed(const Database &db, int16_t kind, void *rec, uint32_t *const *fields, int n) {
  if (!g_write.open) ComErrVoid(21182);
  WriteChannel &c = g_write;
  // The place of the next frame is kept here while the names are laid:
  // the bytes stored through it could be the channel's own as far as the
  // compiler knows.
  size_t used = c.block.used;
  for (int i = 0; i < n; ++i) {
    if (used >= c.handAt) {
      c.block.used = used;
      if (!flush(c)) {
        ++c.errors;
        return 0;
      }
      used = 0;
    }
    char coded[16];
    const std::string_view text = NameTextIn(db, *fields[i], coded);
    // The table holds no longer text.
    if (text.size() > NAME_MAX_SIZE - 1) ComErrLong(5221054, int32_t(text.size()));
    used += layText(c.bytes() + used, KIND_NAME, text.data(), text.size());
    *fields[i] = 0;
  }
  c.block.used = used;
  return writeRecord(kind, rec);
}

uint16_t DbFileVersion() { return g_subVersion; }

int NameFields(int16_t kind, void *rec, uint32_t **out) {
  int n = 0;
  ForEachNameField(kind, rec, [&](uint32_t &field) { out[n++] = &field; });
  return n;
}

const RecordFrame &DbLastFrame() { return g_read.last; }

bool DbReadRefused() { return g_read.refused; }

void DbAbandonWrite() {
  // The thread is done with the stream before it is closed and removed.
  g_write.writer.Finish();
  g_write.block.used = 0;
  g_write.out.Discard();
  g_write.open = false;
}

bool DbFileIsOpen(char mode) { return mode == 'r' ? g_read.file != nullptr : g_write.open; }

} // namespace kv

using namespace kv;

extern "C" {

int16_t DbOpenFile(const char *name, const char *mode) {
  if (isMode(mode, 'r')) {
    if (g_read.file) ComErrVoid(21110);
    g_read.errors = 0;
    g_read.offset = 0;
    g_read.last = RecordFrame{};
    FILE *f = name ? platform::OpenExisting(name, "rb") : nullptr;
    if (!f) {
      g_read.errors = 1;
      return 0;
    }
    for (auto &block : g_read.blocks)
      if (!block) block.reset(new uint8_t[kReadRoom]());
    g_read.buffer = g_read.blocks[0].get();
    for (auto &table : g_read.tables)
      if (!table) table.reset(new FrameHash[kBlockHashes]);
    g_read.hashes = g_read.tables[0].get();
    g_read.hashFirst = g_read.prefetched = g_read.hashEnd = 0;
    g_read.walk = FrameWalk{};
    g_read.at = g_read.end = g_read.scan = 0;
    g_read.drained = g_read.refused = false;
    g_read.file = f;
    return 1;
  }
  if (isMode(mode, 'w')) {
    if (g_write.open) ComErrVoid(21111);
    g_write.errors = 0;
    if (!name || !g_write.out.Open(platform::HostName(name))) {
      g_write.errors = 1;
      return 0;
    }
    // The channel's block is the stream's buffer: each block goes to the
    // file in one write, without a copy into the stream's own buffer and a
    // second write of the part that did not fill it.
    std::setvbuf(g_write.out.Stream(), nullptr, _IONBF, 0);
    // The writer's thread is joined at exit before the temporary is
    // removed (its removal was registered by the first Open) and after a
    // caller's own thread that writes records is stopped (registered once
    // the output is open).
    StopPieceWritersAtExit();
    g_write.writer.Begin(g_write.out.Stream());
    g_write.block.used = 0;
    giveRoom(g_write.block);
    g_write.blocks = 0;
    g_write.handAt = kFirstBlock;
    g_write.open = true;
    return 1;
  }
  ComErrInt(21105, int16_t(mode ? mode[0] : 0));
}

int16_t DbWrite(int16_t kind, void *rec) {
  if (!g_write.open) ComErrVoid(21182);
  // A netlist's pin references, most of its records, cost no more than
  // their own frame while the block has room: its size is known before it
  // is encoded, and nothing is left to do once it is.
  WriteChannel &c = g_write;
  if (kind == KIND_CONN && c.block.used < c.handAt) {
    const Conn &conn = *static_cast<const Conn *>(rec);
    const int n = checkedCount(conn.corners, CONN_MAX_CORNERS, 21192);
    const size_t size = CONN_HEAD_SIZE + CONN_CORNER_SIZE * size_t(n);
    uint8_t *const frame = c.bytes() + c.block.used;
    codec::PutU16(frame, uint16_t(KIND_CONN));
    codec::PutU16(frame + 2, uint16_t(size));
    c.block.used += 4 + size;
    [[maybe_unused]] const size_t encoded = EncodeConn(conn, n, frame + 4);
    assert(encoded == size);
    return 1;
  }
  return writeRecord(kind, rec);
}

int16_t DbWriteText(int16_t kind, const char *text, size_t n) {
  return writeTextOf<false>(kind, text, n);
}

int16_t DbWriteTextUpper(int16_t kind, const char *text, size_t n) {
  if (!g_write.open) ComErrVoid(21182);
  if (kind != KIND_NAME && kind != KIND_NOTE) ComErrInt(21197, kind);
  WriteChannel &c = g_write;
  // Most names are short: up to 16 bytes are looked at for a NUL, mapped
  // and laid as two words, with no call, while the block has room. Any
  // other text, one with a NUL within its length among them, takes the
  // path of every text, which cuts it there. The bytes of a word past the
  // text count as no NUL.
  if (std::endian::native != std::endian::little || n > 16 || c.block.used >= c.handAt)
    return writeUpperText(kind, text, n);
  auto pastText = [](size_t k) { return ~uint64_t(0) << (8 * k - 1) << 1; }; // k of 1..8
  uint64_t lo = 0, hi = 0;
  if (n > 8) {
    std::memcpy(&lo, text, 8);
    hi = shortWord(text + 8, n - 8);
    if ((codec::ZeroBytes(lo) | codec::ZeroBytes(hi | pastText(n - 8))) != 0)
      return writeUpperText(kind, text, n);
  } else if (n > 0) {
    lo = shortWord(text, n);
    if (codec::ZeroBytes(lo | pastText(n)) != 0) return writeUpperText(kind, text, n);
  }
  uint8_t *const frame = c.bytes() + c.block.used;
  codec::PutU16(frame, uint16_t(kind));
  codec::PutU16(frame + 2, uint16_t(n + 1));
  lo = upperWord(lo), hi = upperWord(hi);
  std::memcpy(frame + 4, &lo, 8);
  std::memcpy(frame + 12, &hi, 8);
  frame[4 + n] = 0;
  c.block.used += 5 + n;
  return 1;
}

int16_t DbCloseFile(const char *mode) {
  if (isMode(mode, 'r')) {
    if (!g_read.file) ComErrVoid(21140);
    // The thread is done with the stream before it is closed.
    g_read.ahead.Stop();
    std::fclose(g_read.file);
    g_read.file = nullptr;
    return g_read.errors == 0 ? 1 : 0;
  }
  if (isMode(mode, 'w')) {
    if (!g_write.open) ComErrVoid(21143);
    g_write.open = false;
    WriteChannel &c = g_write;
    // The last block is written in place, after the ones handed before it.
    c.writer.Hand(c.block.data.get(), c.block.used);
    c.block.used = 0;
    // Every refusal so far, the last block's among them.
    if (!c.writer.Finish()) ++c.errors;
    if (c.errors != 0) {
      g_write.out.Discard();
      return 0;
    }
    if (!g_write.out.Commit()) return 0;
    return 1;
  }
  ComErrInt(21148, int16_t(mode ? mode[0] : 0));
}

} // extern "C"
