// plimoimp: the run and the netlist grammar.
#include "translators/netlist/plimo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "platform/processors.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/interchange/lexwarn.h"
#include "translators/netlist/handoff.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/netlist_run.h"
#include "translators/netlist/record_thread.h"

namespace plimo {
namespace {

using netlist::GetToken;
using netlist::kTokAny;
using netlist::kTokEnd;
using netlist::kTokField;
using netlist::Tok;
using netlist::TokIs;

const netlist::Dialect kDialect = {
    .punctuation = "(),&{}",
    .enders = " \n,(){}",
    .formatError = &kv::MsgFormat<15106, const char *>,
    .punctNotAccepted = 15108,
    .kindNotAccepted = 15212,
    .readError = 10202,
    .fatalText = 15204,
    .trace = true,
};

const netlist::RunSetup kRun = {
    .openTitle = 15211,
    .openFilter = "Netlist|*.net",
    .openExtension = ".net",
    .openPattern = false,
    .saveTitle = 15112,
    .saveFilter = "Netlist|*.vkn",
    .saveExtension = ".vkn",
    .noInput = &kv::MsgFormat<15215, const char *>,
    .reading = &kv::MsgFormat<15216, const char *>,
    .written = &kv::MsgFormat<15217, const char *>,
    .closeCode = 15200,
    .closeValue = 159,
};

// A field's text, kept apart from the token that the next read writes over.
// Nothing but zeros before its first use, so that the ring's pages are not
// touched before it grows into them; its length first, beside the bytes of
// a short name.
struct Text {
  uint8_t size = 0;
  char text[netlist::kTokenMax + 1] = {}; // written before it is read
  static_assert(netlist::kTokenMax <= UINT8_MAX);

  bool empty() const { return size == 0; }
  std::string_view view() const { return {text, size}; }
  void clear() {
    text[0] = '\0';
    size = 0;
  }
  // Most names are short: one fixed copy takes them with their NUL.
  void takeToken() {
    constexpr size_t kShort = 16;
    static_assert(kShort <= sizeof text);
    if (Tok().size < kShort)
      std::memcpy(text, Tok().text, kShort);
    else
      std::memcpy(text, Tok().text, Tok().size + 1);
    size = uint8_t(Tok().size);
  }
  // A run in the source's buffer, whose slack makes a short one readable
  // in the same fixed copy.
  void take(std::string_view run) {
    constexpr size_t kShort = 16;
    static_assert(kShort <= tr::kReadSlack);
    if (run.size() < kShort)
      std::memcpy(text, run.data(), kShort);
    else
      std::memcpy(text, run.data(), run.size());
    text[run.size()] = '\0';
    size = uint8_t(run.size());
  }
};

// A record read and not yet written: a component, with the fields of its
// header, or a pin pair (a pin name and its net; without a pin name only
// the net is looked up and, when new, written). A pin with short names, as
// most are, lies in one cache line, which the record thread takes from the
// reader's: a net name of up to 16 bytes is the bytes of its key's head, a
// pin name shorter than 16 bytes lies beside it with its NUL. The fields of
// a component and longer names lie in the record's fields (kept apart).
struct alignas(64) Pending {
  enum class Kind : uint8_t { Component, Pin } kind = Kind::Component;
  uint8_t pinSize = 0; // a pin's name: in pin when shorter than 16 bytes
  // A pin's net's number, once numbered; with kNewNet when the pin gave it.
  uint16_t number = 0;
  int comp = 0;         // the component's number, or the pin's
  netlist::NameKey net; // a pin's net: hashed by the side that writes it
  char pin[16] = {};
};
static_assert(sizeof(Pending) == 64);
constexpr uint16_t kNewNet = 0x8000;
static_assert(tr::kNumberMax < kNewNet);

constexpr size_t kShortPin = sizeof Pending::pin; // a pin name shorter is the record's
constexpr size_t kShortNet = sizeof(uint64_t[2]); // a net name this long is its key's

// The name of a pin's net as its key gives it, for one in the key's head.
inline const char *headText(const netlist::NameKey &key) {
  return reinterpret_cast<const char *>(key.head);
}
// Whether a net name this long lies in the key's head: its bytes are the
// head's bytes in memory where words are little-endian.
inline bool netInHead(size_t size) {
  return std::endian::native == std::endian::little && size <= kShortNet;
}

// Records are written some pins after they are read. A pin's net is looked
// up in a table too large to stay in the cache, and the grammar reads the
// next pins while the net's slot, fetched when its pin was read, is on its
// way: the lookups of many pins overlap instead of each waiting in turn.
// Nothing else depends on when a record is written (a run that ends in a
// fatal error leaves no netlist), but for the error of one net too many,
// which names the token just read: a pin that could take the last number is
// written as soon as it is read, and so is every record in debug mode,
// where the trace tells of each as it is read.
//
// On a netlist of more than a few dozen records the writing is a thread of
// its own, the record thread: the reader hands records over through the
// ring and reads on while the thread looks the nets up and writes. While
// it runs, the net table, the net count and the netlist file are the
// thread's alone; the reader learns how far it got, and how many nets it
// numbered, from what it publishes. The error of one net too many stays
// the reader's: before a pin could take the last number the reader stops
// the thread (with all it was handed written) and writes every record
// itself from then on, as it does in debug mode. A fatal error of the
// reader stops the thread first, its records unwritten, since no netlist
// is left.
constexpr uint32_t kHeldMax = 32; // records held back when the reader writes them
// Records between the reader and the record thread. The thread, faster than
// the reader, catches up with it and sleeps, and the reader wakes it with a
// system call once half the ring waits: the longer the ring, the fewer of
// them. A ring much longer than this no longer stays in the caches.
constexpr uint32_t kRingMax = 4096;
constexpr uint32_t kBatch = 16;     // records between two publications of a side's count
constexpr uint32_t kAhead = 16;     // the record thread fetches a net's slot this far ahead,
                                    // and a record's lines from the reader's twice as far
constexpr uint32_t kRoomAhead = 16; // the reader fetches a place to fill this far ahead
// A side asleep is woken once half the ring waits for it: the record
// thread once half of it is filled, the reader once half of it is free.
constexpr uint32_t kWakeWriterAt = kRingMax / 2, kWakeReaderAt = kRingMax / 2;
// A maker behind the record thread is woken once a quarter of the ring
// waits for it: the two lags together, at most about half and a quarter
// of the ring, seldom fill it.
constexpr uint32_t kWakeBehindAt = kRingMax / 4;
static_assert((kRingMax & (kRingMax - 1)) == 0 && kRingMax % kBatch == 0);
static_assert(kHeldMax <= kRingMax && 2 * kAhead < kRingMax && kRoomAhead < kRingMax);

// Record i of a run is g_ring[i % kRingMax], its fields g_fields[i %
// kRingMax]: a component's footprint, designator and value, or a pin's
// longer names (pin and net). Not reset between runs: every entry is
// written before it is read, and a short run touches a few pages.
Pending g_ring[kRingMax];
Text g_fields[kRingMax][3];

// A record's fields, for the record thread to read soon.
void prefetchFields(uint32_t slot) {
  const char *p = reinterpret_cast<const char *>(g_fields[slot]);
  for (size_t i = 0; i < sizeof g_fields[slot]; i += 64)
    __builtin_prefetch(p + i);
  __builtin_prefetch(p + sizeof g_fields[slot] - 1);
}

// The pins of a run of plain pairs are looked at and kept this many at a
// time, at most.
constexpr size_t kPairBatch = 32;

// The reader's side.
struct alignas(64) Reading {
  int compCount = 0;
  uint32_t kept = 0; // records handed to the writing side
  int pinsKept = 0;  // pins among them: each could take a net number
  // What the writing side had written (the maker, where one runs), and the
  // record thread's netsAhead, when last looked at.
  uint32_t writtenSeen = 0;
  int netsAheadSeen = 0;
  // The reader writes every record itself for the rest of the run: the
  // thread was stopped near the most nets, or could not start.
  bool inPlace = false;
  // The run of plain pairs being looked at: the last one looked at and the
  // one after it. Here and not on the stack, where they would be cleared
  // for every run.
  netlist::PairList pairs[2];
  // The pins and nets of the plain pairs being handed over together.
  std::string_view runs[kPairBatch][2];
};

// The writing side's: the record thread's alone while it runs.
struct alignas(64) Writing {
  uint32_t written = 0; // records written, or numbered where a maker writes them
  int pinsWritten = 0;
  int netCount = 0;
  // Net e + 1 is entry e: a name is added once, when it takes its number.
  netlist::NameIndex netNames;
};

// The maker's: the records it wrote.
struct alignas(64) Making {
  uint32_t made = 0;
};

Reading rd;
Writing wr;
Making mk;

netlist::RecordThread rt;
// With a third processor the record thread only numbers the nets, in each
// record's place in the ring, and a thread of its own, the maker, writes
// the records after it: the bytes of a record cost as much as its lookup.
// The ring's places are then the maker's until it has written them. The
// record thread tells the maker to finish once it ends, however it ends.
netlist::RecordThread mt;
bool g_making = false; // the maker runs: set and cleared by the reader
// netCount - pinsWritten as the thread last published it. It never grows
// (a pin written numbers one net at most), so pinsKept plus an old value
// bounds the nets that the records handed over can come to.
alignas(64) std::atomic<int> g_netsAhead{0};

// The number of a pin's net; a new name takes the next number. Where the
// pin is written at once (write) the new net is written here; else its
// number is marked kNewNet, and the net is written with the pin. Inline
// where a pin is numbered, as the lookup of every pin.
template <bool write> [[gnu::always_inline]] inline int NetFindCreate(const Pending &pin);

bool atEnd() { return Tok().kind == kTokEnd; }

void warn(uint16_t id) { xchg::LexWarnMsg(id, &netlist::NetlistError); }

// Names go into the netlist in capitals (ASCII letters only, as the
// library's LstrToUpper makes them), mapped by the writer as it lays them.
// A token always fits a name record whole.
static_assert(netlist::kTokenMax <= kv::kTextMax);
void writeUpper(const char *text, size_t size) { tr::WriteNameUpper(std::string_view(text, size)); }

// What reading one field of an entry came to.
enum class Field {
  Taken, // a name or a number
  Empty, // another token, reported
  Held,  // a "(" or ")" in its place, reported and left for the pin loop
  End,   // the end of the file, reported: the entry ends
};

Field readField(Text &text) {
  text.clear();
  GetToken(kTokAny);
  if (atEnd()) {
    warn(15201);
    return Field::End;
  }
  if (Tok().kind & kTokField) {
    text.takeToken();
    return Field::Taken;
  }
  warn(15202);
  // A list that opens or closes where a field belongs is read as the list
  // it is, so that one missing field does not shift the entries after it.
  return TokIs("(") || TokIs(")") ? Field::Held : Field::Empty;
}

// The header of an entry: identifier, footprint, reference designator,
// value. False when the file ends inside it; held tells that the current
// token is to be read by the pin loop.
bool readHeader(Text (&fields)[3], bool &held) {
  held = false;
  GetToken(kTokAny);
  if (atEnd()) {
    warn(15201);
    return false;
  }
  if (TokIs("(") || TokIs(")")) {
    warn(15202);
    held = true;
    return true;
  }
  for (Text &field : fields) {
    Field f = readField(field);
    if (f == Field::End) return false;
    if (f == Field::Held) {
      held = true;
      return true;
    }
  }
  return true;
}

void writeComponent(const Pending &c, const Text (&fields)[3]) {
  const Text &footprint = fields[0], &refdes = fields[1], &value = fields[2];
  writeUpper(refdes.text, refdes.size);
  writeUpper(value.text, value.size);
  writeUpper(footprint.text, footprint.size);
  tr::WriteComponent(c.comp);
  if (kv::DebugLines())
    OutFormat("parseOneComp: comp %s part %s fp %s", refdes.text, value.text, footprint.text);
}

// A pin whose net is number: the pin's record when it has a name.
[[gnu::always_inline]] inline void writePinOf(const Pending &p, const Text (&fields)[3],
                                              int number) {
  if (p.pinSize == 0) return;
  const char *pin = p.pinSize < kShortPin ? p.pin : fields[0].text;
  writeUpper(pin, p.pinSize);
  tr::WritePinRef(p.comp, number);
  if (kv::DebugLines()) OutFormat("Net %d comp %d pin %s", number, p.comp, pin);
}

// Record i, numbered by the record thread for the maker: a pin's net first
// where the pin gave it its number.
void writeRecord(uint32_t i) {
  const uint32_t slot = i % kRingMax;
  const Pending &p = g_ring[slot];
  if (p.kind != Pending::Kind::Pin) {
    writeComponent(p, g_fields[slot]);
    return;
  }
  const int number = p.number & ~kNewNet;
  if (p.number & kNewNet) {
    writeUpper(p.net.name.data(), p.net.name.size());
    tr::WriteNet(number);
  }
  writePinOf(p, g_fields[slot], number);
}

// Numbers the oldest record's net, in its place, for the maker. The net
// exists from the first time its name is read, so nets keep the numbers of
// their first appearance even where the pin is left out.
void numberOldest() {
  Pending &p = g_ring[wr.written % kRingMax];
  ++wr.written;
  if (p.kind != Pending::Kind::Pin) return;
  ++wr.pinsWritten;
  p.number = uint16_t(NetFindCreate<false>(p));
}

// Writes the oldest record held back, its net numbered (and, when new,
// written) on the way.
void writeOldest() {
  const uint32_t slot = wr.written % kRingMax;
  const Pending &p = g_ring[slot];
  ++wr.written;
  if (p.kind == Pending::Kind::Pin) {
    ++wr.pinsWritten;
    writePinOf(p, g_fields[slot], NetFindCreate<true>(p));
  } else {
    writeComponent(p, g_fields[slot]);
  }
}

// The record thread's side.

void publishWritten() {
  g_netsAhead.store(wr.netCount - wr.pinsWritten, std::memory_order_release);
  if (g_making) mt.hand.Fill(wr.written);
  rt.hand.Empty(wr.written);
}

// Once the thread ends, however: the maker writes what was numbered and
// ends too.
void recordThreadEnds() {
  publishWritten();
  if (g_making) mt.hand.Quit(netlist::Handoff::kDrain);
}

// Hashes pin p's net and starts fetching its slot in the net names.
[[gnu::always_inline]] inline void fetchNet(Pending &p) {
  netlist::NameIndex::KeyHash(p.net);
  wr.netNames.Prefetch(p.net);
}

// Starts fetching what writing record i will read: its net's slot, its
// fields when it has them.
template <bool making> void fetchRecord(uint32_t i) {
  const uint32_t slot = i % kRingMax;
  Pending &p = g_ring[slot];
  if (p.kind == Pending::Kind::Pin) fetchNet(p);
  if (making) return; // the maker reads the fields
  if (p.kind == Pending::Kind::Component || p.pinSize >= kShortPin || !netInHead(p.net.name.size()))
    prefetchFields(slot);
}

// Writes what the reader hands over until it says to stop. Nothing it
// writes can raise a fatal error: a name fits its record, and the number
// of nets is the reader's to bound (stopNearLimit). Were one raised here,
// the process would end from this thread while the reader runs on.
// What a record reads is fetched up to kAhead records before it is
// written, from the records handed over already: the lookups overlap
// however far the thread runs behind the reader.
// With a maker behind it (making), the thread only numbers the records'
// nets, and the maker writes them.
template <bool making> void recordLoop() {
  uint32_t filled = wr.written, fetched = wr.written;
  for (;;) {
    if (wr.written == filled) {
      publishWritten();
      filled = rt.hand.WaitFilled(wr.written);
      if (wr.written == filled || rt.hand.Abandoned()) return;
    }
    for (; fetched != filled && fetched - wr.written < kAhead; ++fetched) {
      if (filled - fetched > kAhead) __builtin_prefetch(&g_ring[(fetched + kAhead) % kRingMax]);
      fetchRecord<making>(fetched);
    }
    if constexpr (making)
      numberOldest();
    else
      writeOldest();
    if (wr.written % kBatch == 0) {
      publishWritten();
      if (rt.hand.Abandoned()) return;
    }
  }
}
void recordThread() { recordLoop<false>(); }
void numberingThread() { recordLoop<true>(); }

// The maker's side: writes the records numbered until told to stop, their
// fields fetched some records ahead.
void publishMade() { mt.hand.Empty(mk.made); }

void makerThread() {
  uint32_t filled = mk.made;
  for (;;) {
    if (mk.made == filled) {
      publishMade();
      filled = mt.hand.WaitFilled(mk.made);
      if (mk.made == filled || mt.hand.Abandoned()) return;
    }
    if (filled - mk.made > kAhead) {
      const uint32_t slot = (mk.made + kAhead) % kRingMax;
      __builtin_prefetch(&g_ring[slot]);
      prefetchFields(slot);
    }
    writeRecord(mk.made++);
    if (mk.made % kBatch == 0) {
      publishMade();
      if (mt.hand.Abandoned()) return;
    }
  }
}

// The reader's side of the thread.

// Hands over every record kept and waits until the thread has written them
// and ended.
void stopThread() {
  try {
    rt.Stop(rd.kept);
    if (g_making) {
      g_making = false;
      mt.Stop(wr.written);
    }
  } catch (...) {
    rd.inPlace = true;
    throw;
  }
}

// Stops the thread with its records unwritten: the run ends in an error and
// leaves no netlist.
void abandonThread() {
  rt.Abandon();
  mt.Abandon();
  g_making = false;
}

// Starts the maker, where a third processor runs it, to write the records
// from wr.written on: whether it runs.
bool startMaker() {
  if (!mt.allowed || platform::UsableProcessors() < 3) return false;
  mk.made = wr.written;
  mt.feeder = &rt;
  mt.hand.Reset(wr.written, kWakeBehindAt, kWakeReaderAt);
  return mt.Start(&makerThread, &publishMade);
}

// Starts the record thread with the records held; false when the reader is
// to go on writing them itself.
bool startThread() {
  if (rd.inPlace || kv::DebugLines()) return false;
  rd.inPlace = true; // once: a thread that does not start now never will
  g_making = startMaker();
  rt.hand.Reset(wr.written, kWakeWriterAt, kWakeReaderAt);
  rt.hand.Fill(rd.kept);
  g_netsAhead.store(wr.netCount - wr.pinsWritten, std::memory_order_relaxed);
  rd.netsAheadSeen = wr.netCount - wr.pinsWritten;
  rd.writtenSeen = wr.written; // the thread's from its start
  if (!rt.Start(g_making ? &numberingThread : &recordThread, &recordThreadEnds)) {
    if (g_making) mt.Stop(wr.written);
    g_making = false;
    return false;
  }
  rd.inPlace = false;
  return true;
}

// Near the most nets the reader stops the thread and writes every record
// itself, from before a pin that could take the last number (counted with
// more pins still to come) is handed over. The thread's count is looked at
// only when the one seen last says that the limit may be near: the count
// never grows. Every pin pair asks, and the answer is almost always no: the
// asking is inline, the rest out of line.
[[gnu::noinline]] void stopAtLimit(int more);
inline void stopNearLimit(int more) {
  if (!rt.Running() || rd.pinsKept + more + rd.netsAheadSeen < tr::kNumberMax) return;
  stopAtLimit(more);
}
void stopAtLimit(int more) {
  rd.netsAheadSeen = g_netsAhead.load(std::memory_order_acquire);
  if (rd.pinsKept + more + rd.netsAheadSeen < tr::kNumberMax) return;
  stopThread();
  rd.inPlace = true;
}

// Pins held back and not yet written; only while the reader writes.
int heldPins() { return rd.pinsKept - wr.pinsWritten; }

void writeHeld() {
  if (rt.Running()) stopThread();
  while (wr.written != rd.kept)
    writeOldest();
}

// Hands over every record kept and waits until at most most of them are
// left to the maker, or it has ended: what it had written when last looked
// at. A maker ends early only when the record thread ended (the one whose
// failure, if any, is raised here then) or itself failed; both are joined
// then, and the reader writes from then on.
uint32_t waitForMaker(uint32_t most) {
  rt.hand.Fill(rd.kept);
  uint32_t made = mt.hand.Emptied();
  while (rd.kept - made > most && !mt.hand.Ended())
    made = mt.hand.WaitEmptied(made);
  if (mt.hand.Ended()) {
    rd.inPlace = true;
    mt.Join();
    rt.Join();
    g_making = false;
  }
  return made;
}

// MakeRoom for a ring whose places the maker frees.
void makeRoomBehind() {
  if (rd.kept - rd.writtenSeen == kRingMax) rd.writtenSeen = waitForMaker(kRingMax - 1);
  if (rd.kept + kRoomAhead - rd.writtenSeen >= kRingMax) rd.writtenSeen = mt.hand.Emptied();
  if (rd.kept + kRoomAhead - rd.writtenSeen < kRingMax)
    netlist::PrefetchForWrite(&g_ring[(rd.kept + kRoomAhead) % kRingMax]);
}

// Room for the next record, filled by the caller and then kept by keep();
// the oldest is written first when every place is taken. Its place in the
// ring.
[[gnu::always_inline]] inline uint32_t nextPending() {
  if (rt.Running()) {
    try {
      if (g_making)
        makeRoomBehind();
      else
        rt.MakeRoom(g_ring, kRingMax, rd.kept, kRoomAhead, rd.writtenSeen);
    } catch (...) {
      rd.inPlace = true; // the thread ended early: the reader writes from now on
      throw;
    }
  }
  if (!rt.Running() && rd.kept - wr.written >= kHeldMax && !startThread()) writeOldest();
  return rd.kept % kRingMax;
}

// A pin's names into its record: the pin's (the record's fields hold it
// already when it is there, and it is empty when it is missing), the net's
// with its key's head: the side that writes the record hashes it.
[[gnu::always_inline]] inline void takePin(uint32_t slot, std::string_view pin) {
  Pending &p = g_ring[slot];
  p.pinSize = uint8_t(pin.size());
  if (pin.size() >= kShortPin) {
    if (pin.data() != g_fields[slot][0].text) g_fields[slot][0].take(pin);
    return;
  }
  // A Text's room, or the source's slack, holds 16 bytes.
  std::memcpy(p.pin, pin.data(), kShortPin);
  p.pin[pin.size()] = '\0';
}
[[gnu::always_inline]] inline void takeNet(uint32_t slot, std::string_view net) {
  Pending &p = g_ring[slot];
  if (netInHead(net.size())) {
    // The key's head as KeyHead makes it, put together in its place: the
    // name lies in the source's buffer or in a Text, 16 bytes readable.
    static_assert(kShortNet <= tr::kReadSlack && kShortNet <= sizeof Text::text);
    netlist::nameword::headOfReadable(net.data(), net.size(), p.net.head);
    p.net.name = std::string_view(headText(p.net), net.size());
    return;
  }
  Text &text = g_fields[slot][1];
  if (net.data() != text.text) text.take(net);
  p.net = netlist::NameIndex::KeyHead(text.view());
}

// A pin of component comp, its name and its net's the runs pin and net,
// into its place: the pin's record there.
[[gnu::always_inline]] inline Pending &fillPin(uint32_t slot, std::string_view pin,
                                               std::string_view net, int comp) {
  takePin(slot, pin);
  takeNet(slot, net);
  Pending &p = g_ring[slot];
  p.kind = Pending::Kind::Pin;
  p.comp = comp;
  return p;
}

// keep, its pin (when it is one) let through by stopNearLimit.
[[gnu::always_inline]] inline void keepAllowed(Pending &p) {
  const bool pin = p.kind == Pending::Kind::Pin;
  ++rd.kept;
  rd.pinsKept += pin;
  if (rt.Running()) {
    if (rd.kept % kBatch == 0) rt.hand.Fill(rd.kept);
    return;
  }
  if (pin) fetchNet(p);
  if (kv::DebugLines() || wr.netCount + heldPins() >= tr::kNumberMax) writeHeld();
}

[[gnu::always_inline]] inline void keep(Pending &p) {
  if (p.kind == Pending::Kind::Pin) stopNearLimit(1);
  keepAllowed(p);
}

// One pin pair, entered on its "(": the pin and its net. A net whose name
// begins with "?" is unconnected; a pair without a net writes nothing, and
// one without a pin name writes only its net.
Field pinPair() {
  const uint32_t slot = nextPending();
  Text &pin = g_fields[slot][0], &net = g_fields[slot][1];
  Field f = readField(pin);
  if (f == Field::End || f == Field::Held) return f;
  f = readField(net);
  if (f != Field::Taken) return f;
  if (net.text[0] == '?') return f;
  Pending &p = g_ring[slot];
  p.kind = Pending::Kind::Pin;
  p.comp = rd.compCount;
  takePin(slot, pin.view());
  takeNet(slot, net.view());
  keep(p);
  return f;
}

// A component's pins are most often followed by the next component, whose
// fields are the first thing written of it: the place they go to, which
// the record thread read last, starts moving here, some hundred
// instructions before it is written.
void prefetchNextFields() {
  const char *p = reinterpret_cast<const char *>(g_fields[rd.kept % kRingMax]);
  for (size_t i = 0; i < sizeof g_fields[0]; i += 64)
    netlist::PrefetchForWrite(p + i);
  netlist::PrefetchForWrite(p + sizeof g_fields[0] - 1);
}

// Whether the next pin may come from a pair taken whole: not near the most
// nets, where a pin is written as its net is read.
[[gnu::always_inline]] inline bool plainPinAllowed() {
  stopNearLimit(1);
  return rt.Running() || wr.netCount + heldPins() + 1 < tr::kNumberMax;
}

// The pin of a plain pair into its place, kept: plainPinAllowed let it
// through. The pair's runs lie in the source's buffer until the pairs are
// taken.
[[gnu::always_inline]] inline void keepPlainPin(uint32_t slot, const netlist::PairList &pair) {
  keepAllowed(fillPin(slot, pair.first, pair.second, rd.compCount));
}

// How many pins of plain pairs may be kept now, one after another, as
// nextPending and keepPlainPin would keep each but without their looks.
// While the record thread runs: as many as the ring holds places ahead of
// the last look at what it (or the maker behind it) has written
// (nextPending would wait or look at none of them) and as the nets allow (stopNearLimit would let each
// through). While the reader writes every record itself, for the rest of
// the run: as many as keep the nets that the pins held and written can
// come to below the most (no pin is then written as its net is read). 0
// before the thread starts, and where there is no such room: each pin is
// then kept on its own.
size_t batchRoom() {
  if (!rt.Running()) {
    if (!rd.inPlace || kv::DebugLines()) return 0;
    const int nets = tr::kNumberMax - 1 - (wr.netCount + heldPins());
    return nets <= 0 ? 0 : std::min(kPairBatch, size_t(nets));
  }
  // The places are freed by the side that writes the records: the maker,
  // where one runs behind the record thread.
  if (rd.kept + kRoomAhead - rd.writtenSeen >= kRingMax)
    rd.writtenSeen = g_making ? mt.hand.Emptied() : rt.hand.Emptied();
  const uint32_t used = rd.kept + kRoomAhead - rd.writtenSeen;
  const int nets = tr::kNumberMax - 1 - rd.netsAheadSeen - rd.pinsKept;
  if (used >= kRingMax || nets <= 0) return 0;
  return std::min({kPairBatch, size_t(kRingMax - used), size_t(nets)});
}

// The pins of a batch into their places, kept for the reader to write: the
// oldest record held is written first once kHeldMax are held (nextPending),
// and a pin's net slot starts moving as it is kept (keep). The nets that
// batchRoom allowed keep every pin from being written at once.
void keepHeldBatch(std::string_view (&runs)[kPairBatch][2], size_t n) {
  const int comp = rd.compCount;
  for (size_t i = 0; i < n; ++i) {
    if (rd.kept - wr.written >= kHeldMax) writeOldest();
    Pending &p = fillPin(rd.kept % kRingMax, runs[i][0], runs[i][1], comp);
    ++rd.kept;
    ++rd.pinsKept;
    fetchNet(p);
  }
}

// The plain pairs after pair, at most most of them (batchRoom's), looked at
// in one call and kept one after another as nextPending and keepPlainPin
// would keep each: pair becomes the last of them. Returns how many there
// were.
size_t keepPlainBatch(netlist::PairList &pair, size_t most) {
  std::string_view(&runs)[kPairBatch][2] = rd.runs;
  const size_t n = netlist::ScanNextPairs('?', pair, most, runs);
  if (!rt.Running()) {
    keepHeldBatch(runs, n);
    return n;
  }
  uint32_t kept = rd.kept;
  const int comp = rd.compCount;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t slot = kept % kRingMax;
    netlist::PrefetchForWrite(&g_ring[(kept + kRoomAhead) % kRingMax]);
    fillPin(slot, runs[i][0], runs[i][1], comp);
    ++kept;
    if (kept % kBatch == 0) rt.hand.Fill(kept);
  }
  rd.kept = kept;
  rd.pinsKept += int(n);
  return n;
}

// Plain pairs "(" pin net ")", one after another, taken whole from the
// source's buffer as pinPair would read each, the first entered on its "(":
// true when one at least was, with the ")" of the last (and a "(" after it)
// read, as pair tells. The pairs of a run are looked at one by one and taken
// at once, at the last, so that a pin costs its look and its hand-over.
// False, with nothing read, when the first is not plain, and near the most
// nets, where a pin is written as its net is read.
bool takePlainPairs(netlist::PairList &pair) {
  netlist::PairList(&pairs)[2] = rd.pairs;
  // The first pair with those after it, a batch at a time, where it can be;
  // else on its own. A batch cut short ended the run, or left a pair that
  // is not plain.
  size_t most = 0, taken = 0;
  if (netlist::StartPairs(pairs[0]) && (most = batchRoom()) != 0)
    taken = keepPlainBatch(pairs[0], most);
  bool cutShort = taken != 0 && taken < most;
  if (taken == 0) {
    if (!plainPinAllowed()) return false;
    const uint32_t slot = nextPending();
    if (!netlist::ScanPairList('?', pairs[0])) return false;
    keepPlainPin(slot, pairs[0]);
  }
  int last = 0;
  while (pairs[last].opensNext && !cutShort) {
    if ((most = batchRoom()) != 0) {
      cutShort = keepPlainBatch(pairs[last], most) < most;
      continue;
    }
    if (!plainPinAllowed()) break;
    const uint32_t slot = nextPending();
    if (!netlist::ScanNextPair('?', pairs[last], pairs[last ^ 1])) break;
    last ^= 1;
    keepPlainPin(slot, pairs[last]);
  }
  netlist::TakePairList(pairs[last]);
  pair.opensNext = pairs[last].opensNext;
  if (!pair.opensNext) prefetchNextFields();
  return true;
}

template <bool write> inline int NetFindCreate(const Pending &pin) {
  const int e = wr.netNames.Find(pin.net);
  if (e >= 0) return e + 1;
  netlist::NextNetNumber(wr.netCount);
  wr.netNames.Add(pin.net);
  const std::string_view name = pin.net.name;
  if constexpr (write) {
    writeUpper(name.data(), name.size());
    tr::WriteNet(wr.netCount);
  }
  if (kv::DebugLines()) OutFormat("Netname %d %.*s\n", wr.netCount, int(name.size()), name.data());
  return write ? wr.netCount : wr.netCount | kNewNet;
}

void SkipBraces() {
  int depth = 1;
  while (depth > 0) {
    GetToken(kTokAny);
    if (atEnd()) break;
    if (TokIs("{"))
      ++depth;
    else if (TokIs("}"))
      --depth;
  }
  GetToken(kTokAny);
}

void parseOneComp() {
  const uint32_t slot = nextPending();
  Pending &c = g_ring[slot];
  Text(&fields)[3] = g_fields[slot];
  for (Text &field : fields)
    field.clear();
  bool held = false;
  // A plain header is taken whole with the "(" of the first pin, but for
  // the component one too many, which is said where its value is read.
  netlist::HeadList head;
  const bool whole = rd.compCount < tr::kNumberMax && netlist::ScanHeadList(4, head);
  if (whole) {
    for (size_t i = 0; i < 3; ++i)
      fields[i].take(head.fields[i + 1]);
    netlist::TakeHeadList(head);
  } else if (!readHeader(fields, held)) {
    return;
  }
  c.kind = Pending::Kind::Component;
  // Numbered as read: one too many is said where it is read.
  c.comp = netlist::NextCompNumber(rd.compCount);
  keep(c);
  int depth = 1;
  if (!held && !whole) GetToken(kTokAny);
  netlist::PairList pair;
  while (depth > 0 && !atEnd()) {
    bool keep = false;
    if (TokIs("(")) {
      if (takePlainPairs(pair)) {
        // Its ")" is read: the current token is that ")" or the "(" after it.
        if (pair.opensNext) continue;
        ++depth;
        continue;
      }
      ++depth;
      Field f = pinPair();
      if (f == Field::End) return;
      keep = f == Field::Held;
    } else if (TokIs(")")) {
      --depth;
    }
    // Most tokens here are the parentheses between entries.
    if (!keep && !netlist::TakePunct()) GetToken(kTokAny);
  }
  if (kv::DebugLines()) OutFormat("Finish parseOneComp : %s", Tok().text);
}

void parseEntireFile() {
  do
    GetToken(kTokAny);
  while (!atEnd() && !TokIs("("));
  if (atEnd()) netlist::StopRun(LangStr(15206));
  GetToken(kTokAny);
  if (atEnd() || !TokIs("{")) netlist::StopRun(LangStr(15208));
  SkipBraces();
  while (!netlist::In().source.eof) {
    if (kv::DebugLines()) OutFormat("parseEntireFile: %s", Tok().text);
    if (TokIs("(")) {
      parseOneComp();
      continue;
    }
    if (!TokIs(")")) netlist::NetlistError(LangStr(15209));
    GetToken(kTokAny);
  }
}

// Sizes the net table once from the file's length instead of growing it
// as nets come: a net is named by a few pins at least, some ten bytes a pin
// pair, and no file holds more than the most nets a netlist file takes.
void reserveNets() {
  constexpr uint64_t kBytesPerNet = 128;
  wr.netNames.Reserve(
      size_t(std::min<uint64_t>(netlist::InputSize() / kBytesPerNet, uint64_t(tr::kNumberMax))));
}

} // namespace

void ParserReset() {
  abandonThread();
  rt.ran = mt.ran = false;
  rd = Reading{};
  wr = Writing{};
  mk = Making{};
  netlist::ResetReader();
  netlist::UseDialect(kDialect);
}

int RunPlimoNetlistImport() {
  ParserReset();
  if (!netlist::BeginRun(kRun)) return 0;
  reserveNets();
  // An error that ends the run on the reader's side ends the thread first.
  struct StopsThread {
    ~StopsThread() { abandonThread(); }
  } stopsThread;
  parseEntireFile();
  writeHeld();
  if (!netlist::EndRun(kRun)) return 0;
  tr::Status(9, LangStr(15220));
  return 1;
}

} // namespace plimo

namespace plimo {

void AllowRecordThread(bool allow) { rt.allowed = allow; }
bool RecordThreadRan() { return rt.ran; }
bool RecordThreadRunning() { return rt.Running(); }
void AllowMakerThread(bool allow) { mt.allowed = allow; }
bool MakerThreadRan() { return mt.ran; }

} // namespace plimo
