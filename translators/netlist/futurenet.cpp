// futurenetimp: the run, the list grammar and the counted errors.
#include "translators/netlist/futurenet.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "frame/status.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/netlist/futurenet_tables.h"
#include "translators/netlist/futurenet_texts.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/netlist_run.h"
#include "translators/netlist/record_thread.h"
#include "translators/netlist/write_behind.h"

namespace futurenet {
namespace {

using netlist::kTokAny;
using netlist::kTokEnd;
using netlist::kTokField;
using netlist::kTokName;
using netlist::kTokNumber;
using netlist::Tok;
using netlist::TokIs;

const netlist::Dialect kDialect = {
    .punctuation = "(),",
    .enders = "\n(),",
    .formatError = &kv::MsgFormat<10206, const char *>,
    .punctNotAccepted = 10208,
    .kindNotAccepted = 10212,
    .readError = 10202,
    .fatalText = 10204,
    .trace = false,
};

const netlist::RunSetup kRun = {
    .openTitle = 10111,
    .openFilter = "Netlist|*.net",
    .openExtension = ".NET",
    .openPattern = true,
    .saveTitle = 10112,
    .saveFilter = "NetList|*.vkn",
    .saveExtension = ".vkn",
    .noInput = &kv::MsgFormat<10115, const char *>,
    .reading = &kv::MsgFormat<10116, const char *>,
    .written = &kv::MsgFormat<10117, const char *>,
    .closeCode = 10200,
    .closeValue = 462,
};

constexpr int kFirstCountedLine = 11;

struct RunState {
  // The reader's, written at every list: on a line of its own, apart from
  // what the record thread reads at every pin.
  alignas(64) const char *listName = ""; // "SYM" or "SIG", for the fatal messages of SIG lists
  bool compsHanded = false;              // the component records are written, or handed over to be
  // The record thread's alone while it runs (see recordThread).
  alignas(64) int netCount = 0;
  int countedLine = kFirstCountedLine;
  int errorCount = 0;
  bool compsWritten = false;
  int writtenCount = 0; // components in the file
};
RunState g;

// The status lines of every component and net.
NameText<10166, 1> componentText;
NameText<10176, 1> netText;
// The counted errors of a component left out and of one defined too late.
NameText<10121, 1> noPartText;
NameText<10250, 1> lateText;

// PIN entries taken whole are carried out some entries after they are
// read. A pin looks its component up in a table too large to stay in the
// cache; while the component's slot, fetched when the entry was read, is on
// its way, the next entries are read, so that the lookups of a run of pins
// overlap instead of each waiting in turn. What a pin writes or reports
// comes out in the order read all the same: every other read of the list
// goes through the token reader, which may report, and so only after the
// pins held back are carried out (and nothing but a pin changes or reads
// what a pin does), and in debug mode, where the trace tells of each entry
// as it is read, an entry is carried out at once.
struct HeldPin {
  char comp[netlist::kTokenMax + 1];
  netlist::NameKey key; // of comp
  netlist::Token pin;   // the pin field, as it was the current token
};
constexpr size_t kHeldMax = 32;
struct HeldPins {
  HeldPin ring[kHeldMax]; // the oldest at first, count of them
  size_t first = 0, count = 0;
};
HeldPins held;

// A pin field as a pin reads it: its text ends in a NUL.
struct PinField {
  int kind = 0;
  int32_t value = 0;
  const char *text = "";
  size_t size = 0;
};
PinField pinOf(const netlist::Token &t) { return {t.kind, t.value, t.text, t.size}; }

void writeHeldPins();

// The token reader's next token, every pin held back carried out first.
int GetToken(int mask) {
  if (held.count != 0) writeHeldPins();
  return netlist::GetToken(mask);
}

// On a netlist of some size what a SYM or SIG list does once read is the
// work of a thread of its own, the record thread: the reader hands over
// each named pin and component of a SYM list, the component records, each
// net and each PIN entry, in the order read, through the ring, and reads
// on while the thread registers the parts' pins, defines the components,
// looks them up and writes the components, the nets, the pins, their
// status lines and their counted errors. While it runs, only the thread
// writes records, log lines, status lines or reports, and only the thread
// reads or changes the component, gate and pin tables, whether and how
// many components were written, the net count, the counted errors and
// their line; what the reader decides for itself (whether the components
// were handed over, how many nets and components there may be) it counts
// apart. The reader does none of those itself before the thread has carried
// out all it was handed: before every report of the token reader (its
// hook) and at the end of the run. A report of the thread's is then in its
// place among the reader's as if read and carried out at once, and good
// files, which report nothing, never wait.
//
// Nothing the thread does may end the process while the reader runs on:
// the numbers of nets and components are the reader's to bound, which
// carries out every entry itself from the net or the component that could
// be one too many on (the components the thread has defined are counted
// once it has done all it was handed, when the components handed over
// could be too many), and anything that ends the thread early is raised
// again on the reader. A fatal error
// of the reader has the thread stopped before the exit handlers remove the
// netlist's temporary file. In debug mode, where the trace tells of each
// entry as it is read, on one processor, for a small netlist, and when no
// thread can start, the reader carries out every entry itself.
//
// An entry with short names, as most are, lies in one cache line, which
// the thread takes from the reader's; longer names lie in the entry's long
// texts (kept apart).
struct alignas(64) Entry {
  enum class Kind : uint8_t {
    Net,     // a net: its name
    Pin,     // a PIN entry taken whole: its component's name and its pin field
    Comp,    // the component of a PIN entry read token by token
    CompPin, // the pin field of the last Comp
    SymPin,  // a named pin of a SYM list: its part (name), its name (pin) and number (pinValue)
    Symbol,  // a SYM list's component: its designator (name, its key's hash) and part (pin)
    Comps,   // the component records
  } kind = Kind::Net;
  uint8_t size = 0;    // the name's length
  uint8_t pinSize = 0; // the pin field's, as the token's
  uint8_t pinKind = 0; // the pin field's token kind
  int32_t pinValue = 0;
  uint64_t hash = 0;  // a Symbol's name's, as its key has it (a Pin's is the thread's to work out)
  char name[24] = {}; // a name shorter than this, with its NUL
  char pin[24] = {};  // a pin field shorter than this, with its NUL
};
static_assert(sizeof(Entry) == 64);
static_assert(2 * netlist::kTokenMax <= UINT8_MAX && netlist::kTokenMax <= UINT8_MAX);

// Whether a short name of a Pin or Symbol entry lies there as its key's
// head words: their bytes are the name's where words are little-endian.
constexpr bool kHeadInEntry = std::endian::native == std::endian::little;

// An entry's longer names: a net's is put together from two fields.
struct LongTexts {
  char name[2 * netlist::kTokenMax + 1];
  char pin[netlist::kTokenMax + 1];
};

constexpr uint32_t kRingMax = 1024; // entries between the reader and the record thread
constexpr uint32_t kBatch = 64;     // entries between two publications of a side's count
constexpr uint32_t kAhead = 8;      // the thread's fetches go ahead of it by steps of this
constexpr uint32_t kRoomAhead = 16; // the reader fetches a place to fill this far ahead
// A side asleep is woken once half the ring waits for it.
constexpr uint32_t kWakeAt = kRingMax / 2;
static_assert((kRingMax & (kRingMax - 1)) == 0 && kRingMax % kBatch == 0 && 4 * kAhead < kRingMax);
static_assert(kBatch + kRoomAhead < kRingMax);

// What the thread's fetches ahead keep of an entry lives from its slot's
// step to the entry's carrying out, so it is kept for this many entries
// only: small enough to stay in the cache beside the ring.
constexpr uint32_t kStepsKept = 4 * kAhead;
static_assert(kRingMax % kStepsKept == 0 && kStepsKept > 2 * kAhead);

// Entry i of a run is g_ring[i % kRingMax], its longer names g_long[i %
// kRingMax], and the key and numbers of its component's name g_keys[i %
// kStepsKept] and g_compPins[i % kStepsKept], looked up after
// g_compDefines[i % kStepsKept] components were defined (the thread's). Not
// reset between runs: every entry is written before it is read.
Entry g_ring[kRingMax];
LongTexts g_long[kRingMax];
netlist::NameKey g_keys[kStepsKept];
const CompPins *g_compPins[kStepsKept];
uint32_t g_compDefines[kStepsKept];

const char *nameOf(const Entry &e, uint32_t slot) {
  return e.size < sizeof e.name ? e.name : g_long[slot].name;
}
std::string_view nameView(const Entry &e, uint32_t slot) { return {nameOf(e, slot), e.size}; }
const char *pinTextOf(const Entry &e, uint32_t slot) {
  return e.pinSize < sizeof e.pin ? e.pin : g_long[slot].pin;
}
PinField pinOf(const Entry &e, uint32_t slot) {
  return {e.pinKind, e.pinValue, pinTextOf(e, slot), e.pinSize};
}

// The reader's side.
struct alignas(64) Reading {
  uint32_t kept = 0;        // entries handed over
  uint32_t emptiedSeen = 0; // what the thread had carried out when last looked at
  uint32_t roomEnd = 0;     // the ring has room for the entries before this
  int nets = 0;             // nets handed over, and written before the thread started
  // The components there may be once the thread has done all handed over:
  // those it had when last counted, and one more for every SYM list since.
  int comps = 0;
  bool tried = false; // the thread was started, or could not be, this run
};
// The thread's.
struct alignas(64) Writing {
  uint32_t done = 0; // entries carried out
  // The last Comp entry's component, for the CompPin after it.
  CompPins found;
  bool inFile = false;
  // The part entry of the SYM list being carried out, as its last named
  // pin registered it.
  int symbol = 0;
  uint32_t defines = 0; // Symbol entries carried out
  // The component table, at hand for the prefetch of every pin's slot.
  const netlist::NameIndex *names = nullptr;
};
Reading rd;
Writing wr;
netlist::RecordThread rt;
// The netlist's size from which the thread is started.
uint64_t g_threadFrom = 64 * 1024;

void pinEntry(std::string_view comp, const CompPins &found, const PinField &field);
void undefinedComponent(std::string_view name);
void pinOfComponent(std::string_view comp, const CompPins &found, const PinField &field);
void writeNetNow(const std::string_view name);
void defineComponent(const char *refdes, const netlist::NameKey &key, const char *part, int symbol);
void writeComponents();

bool threaded() { return rt.Running(); }

// What carrying out a Pin entry reads is fetched in steps some entries
// before, each step from what the one before brought into the cache: the
// entry itself (kAhead * 3 before), its component's slot in the name table
// (kAhead * 2), the component's numbers (kAhead), which tell its gate too.
// A Symbol entry has the first two. A component defined between a pin's
// lookup and the pin may be the pin's: the pin looks it up again then.
void fetchEntry(uint32_t i) { __builtin_prefetch(&g_ring[i % kRingMax]); }
void fetchSlot(uint32_t i) {
  const uint32_t slot = i % kRingMax;
  const Entry &e = g_ring[slot];
  if (e.kind != Entry::Kind::Pin && e.kind != Entry::Kind::Symbol) return;
  netlist::NameKey &key = g_keys[i % kStepsKept];
  key.name = nameView(e, slot);
  // A name the entry holds is its key's head, as the reader laid it there.
  if (kHeadInEntry && e.size < sizeof e.name)
    std::memcpy(key.head, e.name, sizeof key.head);
  else
    netlist::nameword::headOf(key.name.data(), key.name.size(), key.head);
  // A pin's name is hashed here, where the hash is needed first: the reader,
  // which sets the pace of a run of pins, only lays out its head.
  if (e.kind == Entry::Kind::Pin)
    netlist::NameIndex::KeyHash(key);
  else
    key.hash = e.hash;
  wr.names->Prefetch(key);
}
void fetchComp(uint32_t i) {
  const uint32_t slot = i % kRingMax;
  if (g_ring[slot].kind != Entry::Kind::Pin) return;
  const uint32_t kept = i % kStepsKept;
  g_compPins[kept] = CompPinsFor(g_keys[kept]);
  g_compDefines[kept] = wr.defines;
}

void carryOut(uint32_t slot) {
  const Entry &e = g_ring[slot];
  const uint32_t kept = slot % kStepsKept;
  switch (e.kind) {
  case Entry::Kind::Net:
    writeNetNow(nameView(e, slot));
    break;
  case Entry::Kind::Pin: {
    // A component defined since may be the pin's, and where the numbers
    // are kept may have moved.
    if (g_compDefines[kept] != wr.defines) g_compPins[kept] = CompPinsFor(g_keys[kept]);
    const CompPins *found = g_compPins[kept];
    pinEntry(nameView(e, slot), found ? *found : CompPins{}, pinOf(e, slot));
    break;
  }
  case Entry::Kind::Comp:
    wr.found = CompPinsOf(netlist::NameIndex::Key(nameView(e, slot)));
    wr.inFile = wr.found.number != 0 && wr.found.number <= g.writtenCount;
    if (!wr.inFile) undefinedComponent(nameView(e, slot));
    break;
  case Entry::Kind::CompPin:
    if (wr.inFile) pinOfComponent(nameView(e, slot), wr.found, pinOf(e, slot));
    break;
  case Entry::Kind::SymPin:
    wr.symbol = FindSymPin(nameOf(e, slot), pinTextOf(e, slot), e.pinValue, true);
    break;
  case Entry::Kind::Symbol:
    ++wr.defines;
    defineComponent(nameOf(e, slot), g_keys[kept], pinTextOf(e, slot), wr.symbol);
    wr.symbol = 0;
    break;
  case Entry::Kind::Comps:
    writeComponents();
    break;
  }
}

void publishDone() { rt.hand.Empty(wr.done); }

// Before the thread waits, and once it ends: what it handed on behind is
// seen there too, and made while the thread waits.
void publishAll() {
  netlist::PublishWriteBehind();
  publishDone();
}

// Carries out what the reader hands over until it says to stop, each
// entry's steps fetched ahead as far as what was handed over goes.
void recordThread() {
  uint32_t filled = wr.done;
  // Entries up to each of these have had that step.
  uint32_t lines = wr.done, slots = wr.done, comps = wr.done;
  for (;;) {
    if (wr.done == filled) {
      publishAll();
      filled = rt.hand.WaitFilled(wr.done);
      if (wr.done == filled || rt.hand.Abandoned()) return;
    }
    // Mostly every step is as far ahead as it goes and the rest of the
    // batch is there: each step takes one entry further for each entry
    // carried out, without a look at how far it is, to the batch's end.
    const uint32_t rest = kBatch - wr.done % kBatch;
    if (filled - lines >= rest && lines - wr.done == 3 * kAhead - 1 &&
        slots - wr.done == 2 * kAhead - 1 && comps - wr.done == kAhead - 1) {
      for (uint32_t i = 0; i < rest; ++i) {
        fetchEntry(lines++);
        fetchSlot(slots++);
        fetchComp(comps++);
        carryOut(wr.done % kRingMax);
        ++wr.done;
      }
      publishDone();
      if (rt.hand.Abandoned()) return;
      continue;
    }
    // Else one more entry is there at least: a step in the steady state
    // takes one entry further.
    if (lines != filled && lines - wr.done == 3 * kAhead - 1 && slots - wr.done == 2 * kAhead - 1 &&
        comps - wr.done == kAhead - 1) {
      fetchEntry(lines++);
      fetchSlot(slots++);
      fetchComp(comps++);
    } else {
      for (; lines != filled && lines - wr.done < 3 * kAhead; ++lines)
        fetchEntry(lines);
      for (; slots != lines && slots - wr.done < 2 * kAhead; ++slots)
        fetchSlot(slots);
      for (; comps != slots && comps - wr.done < kAhead; ++comps)
        fetchComp(comps);
    }
    carryOut(wr.done % kRingMax);
    ++wr.done;
    if (wr.done % kBatch == 0) {
      publishDone();
      if (rt.hand.Abandoned()) return;
    }
  }
}

// Waits until the thread has carried out every entry handed over; it
// waits for more.
void drain() {
  if (!threaded()) return;
  rt.Drain(rd.kept);
  rd.emptiedSeen = rd.kept;
  netlist::DrainWriteBehind();
}

// Stops the thread, every entry handed over carried out: the reader
// carries out every entry itself from now on.
void stopThread() {
  if (threaded()) rt.Stop(rd.kept);
  netlist::StopWriteBehind();
}

// Stops both threads with what they were handed left undone: the run ends
// in an error and leaves no netlist.
void abandonThreads() {
  rt.Abandon();
  netlist::AbandonWriteBehind();
}

// The first SYM or SIG list of a netlist large enough starts the thread,
// once.
void startThread() {
  if (rd.tried) return;
  rd.tried = true;
  if (kv::DebugLines() || netlist::InputSize() < g_threadFrom) return;
  // A message looked up on the thread would share the reader's buffers.
  const bool plain[] = {netText.Load(), componentText.Load(), noPartText.Load(), lateText.Load(),
                        LoadTableTexts()};
  for (const bool p : plain)
    if (!p) return;
  rd.kept = rd.emptiedSeen = rd.roomEnd = wr.done = 0;
  rd.nets = g.netCount;
  rd.comps = ComponentCount();
  wr.symbol = 0;
  wr.names = &ComponentNames();
  rt.hand.Reset(0, kWakeAt, kWakeAt);
  netlist::StartWriteBehind(rt);
  if (!rt.Start(&recordThread, &publishAll)) netlist::StopWriteBehind();
}

// The place of the next entry to hand over, once the ring has room for it.
// Room is made for a batch of entries at a time, and for the place fetched
// ahead of its last: the entries of a batch look at no count of the
// thread's, and every place fetched to be written is one the thread is
// done with.
inline Entry &nextEntry() {
  if (rd.kept == rd.roomEnd) {
    rd.emptiedSeen = rt.RoomFor(rd.kept, kBatch + kRoomAhead, kRingMax, rd.emptiedSeen);
    rd.roomEnd = rd.kept + kBatch;
  }
  netlist::PrefetchForWrite(&g_ring[(rd.kept + kRoomAhead) % kRingMax]);
  return g_ring[rd.kept % kRingMax];
}

inline void handOver() {
  ++rd.kept;
  if (rd.kept % kBatch == 0) rt.hand.Fill(rd.kept);
}

// text with its NUL in an entry's place for it when it fits there, else in
// the entry's long text: its length.
template <size_t N> uint8_t putText(char (&inEntry)[N], char *apart, std::string_view text) {
  char *to = text.size() < N ? inEntry : apart;
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\0';
  return uint8_t(text.size());
}

// The name of the entry handed over next.
void takeName(Entry &e, uint32_t slot, std::string_view name) {
  e.size = putText(e.name, g_long[slot].name, name);
}

// The name of a key whose head is worked out here, where the name is at
// hand: a name the entry holds is laid there as its key's head (the first
// 16 bytes, NUL-padded), the rest of it after, with its NUL.
void takeKeyedName(Entry &e, uint32_t slot, const netlist::NameKey &key) {
  const size_t n = key.name.size();
  static_assert(sizeof e.name >= sizeof key.head);
  if (!kHeadInEntry || n >= sizeof e.name) {
    takeName(e, slot, key.name);
    return;
  }
  std::memcpy(e.name, key.head, sizeof key.head);
  if (n >= sizeof key.head) {
    std::memcpy(e.name + sizeof key.head, key.name.data() + sizeof key.head, n - sizeof key.head);
    e.name[n] = '\0';
  }
  e.size = uint8_t(n);
}

// The current token, a PIN entry's pin field, into entry e at slot.
[[gnu::always_inline]] inline void takePinField(Entry &e, uint32_t slot) {
  const netlist::Token &field = Tok();
  e.pinKind = uint8_t(field.kind);
  e.pinValue = field.value;
  e.pinSize = uint8_t(field.size);
  // A token's text has room for a short field's fixed copy.
  static_assert(sizeof e.pin <= sizeof field.text);
  if (field.size < sizeof e.pin)
    std::memcpy(e.pin, field.text, sizeof e.pin);
  else
    std::memcpy(g_long[slot].pin, field.text, field.size + 1);
}

// A PIN entry of component comp (the thread looks it up), its pin field
// the current token.
void handPin(Entry::Kind kind, std::string_view comp) {
  Entry &e = nextEntry();
  const uint32_t slot = rd.kept % kRingMax;
  e.kind = kind;
  if (kind == Entry::Kind::Pin)
    takeKeyedName(e, slot, netlist::NameIndex::KeyHead(comp));
  else
    takeName(e, slot, comp);
  takePinField(e, slot);
  handOver();
}

// An entry's second text, in its pin field's place.
void takePinText(Entry &e, uint32_t slot, std::string_view text) {
  e.pinSize = putText(e.pin, g_long[slot].pin, text);
}

void handComp(std::string_view comp) {
  Entry &e = nextEntry();
  e.kind = Entry::Kind::Comp;
  takeName(e, rd.kept % kRingMax, comp);
  handOver();
}

// Skips a list whose "(" was read: ends on its ")" or at the end of the file.
void SkipList();

// The keywords of the lists' heads and of their entries, each taken in one
// look where it lies plain in the buffer, as the token reader would read it.
constexpr std::string_view kListWordTexts[] = {"SYM", "SIG"};
constexpr std::string_view kEntryWordTexts[] = {"DATA", "PIN"};
constexpr netlist::Keywords kListWords = netlist::MakeKeywords(kListWordTexts);
constexpr netlist::Keywords kEntryWords = netlist::MakeKeywords(kEntryWordTexts);

size_t takeKeyword(const netlist::Keywords &words, bool open) {
  if (held.count != 0) writeHeldPins();
  return netlist::TakeKeyword(words, open);
}

// The next token where an entry's keyword is the likely one.
void nextEntryToken() {
  if (takeKeyword(kEntryWords, false) == 0) GetToken(kTokAny);
}

bool atEnd() { return Tok().kind == kTokEnd; }
bool atListEnd() { return TokIs(")") || atEnd(); }

// A list nested in a SYM or SIG list is skipped whole, with every list
// that follows it, so that its ")" never ends the outer list.
void skipNestedLists() {
  while (TokIs("(")) {
    SkipList();
    nextEntryToken();
  }
}

// The next token, lists nested there skipped. After a run of entries it is
// mostly the list's ")", and in a SYM list's head the "(" of a nested list:
// punctuation is taken without the token reader's walk, once no pin is held
// back.
void nextSkippingLists() {
  if (held.count != 0 || !netlist::TakePunct()) GetToken(kTokAny);
  skipNestedLists();
}

void writeComponents() {
  writeComps();
  g.compsWritten = true;
  g.writtenCount = ComponentCount();
}

void writeComponentsOnce() {
  if (g.compsHanded) return;
  g.compsHanded = true;
  if (!threaded()) {
    writeComponents();
    return;
  }
  nextEntry().kind = Entry::Kind::Comps;
  handOver();
}

// A field's text kept past the next read, in room for any token's.
struct FieldCopy {
  char text[netlist::kTokenMax + 1];
  size_t size = 0;

  FieldCopy() { text[0] = '\0'; }

  // The current token's text when it is a name or a number, else empty:
  // the whole text is copied, in a few fixed moves instead of a call.
  void takeField() {
    const netlist::Token &t = Tok();
    static_assert(sizeof text == sizeof t.text);
    if (t.kind & kTokField) {
      std::memcpy(text, t.text, sizeof text);
      size = t.size;
    } else {
      text[0] = '\0';
      size = 0;
    }
  }
  bool empty() const { return size == 0; }
  const char *c_str() const { return text; }
  operator std::string_view() const { return {text, size}; }
};

// A pin entry's value: a number raises the pin counter to it, a name counts
// one more pin and, once the part is known, is registered as a pin of it.
void symPin(const FieldCopy &part, int32_t &pinCounter, int &symbol) {
  if (Tok().kind == kTokNumber) {
    if (Tok().value > pinCounter) pinCounter = Tok().value;
    return;
  }
  if (pinCounter < INT32_MAX) ++pinCounter;
  if (Tok().kind != kTokName || part.empty()) return;
  if (!threaded()) {
    symbol = FindSymPin(part.c_str(), Tok().text, int(pinCounter), true);
    return;
  }
  Entry &e = nextEntry();
  const uint32_t slot = rd.kept % kRingMax;
  e.kind = Entry::Kind::SymPin;
  takeName(e, slot, part);
  takePinText(e, slot, std::string_view(Tok().text, Tok().size));
  e.pinValue = pinCounter;
  handOver();
}

// What a symbol's DATA entries define.
struct Symbol {
  FieldCopy refdes, part;
  // refdes's: worked out when it is read, so that its slot in the component
  // table is on its way while the rest of the list is read.
  netlist::NameKey key = netlist::NameIndex::Key("");
  int32_t pinCounter = 0;
  int symbol = 0;
};

// A DATA entry whose code is read, its value the current token.
void symValue(Symbol &sym, int32_t code) {
  if (code == 2) {
    sym.refdes.takeField();
    sym.key = netlist::NameIndex::Key(sym.refdes);
    // The tables are the thread's while it runs.
    if (!threaded()) PrefetchComp(sym.key);
  } else if (code == 3)
    sym.part.takeField();
  else if (code == 4 || code == 6 || code == 7 || (code & 0xff) == 0)
    ; // read and ignored
  else
    symPin(sym.part, sym.pinCounter, sym.symbol);
}

// Whether a DATA entry's code and value, read as fields, are taken by the
// reader without a word: the code a number, the value of code 2 a name. The
// code's value goes to code then, worked out as the field's kind is, in one
// look at its digits.
bool plainData(const netlist::Field &codeField, const netlist::Field &value, int32_t &code) {
  int64_t v = 0;
  for (const char c : codeField.text) {
    const unsigned digit = unsigned(c - '0');
    if (digit >= 10) return false;
    v = v * 10 + digit;
    if (v > INT32_MAX) v = INT32_MAX;
  }
  code = int32_t(v);
  return code != 2 || value.kind() == kTokName;
}

// A field's token kind and a number's value, as the token reader gives
// them: a name's value is 0.
struct FieldToken {
  int kind = kTokNumber;
  int32_t value = 0;
};
[[gnu::always_inline]] inline FieldToken tokenOf(std::string_view text) {
  int64_t v = 0;
  for (const char c : text) {
    const unsigned digit = unsigned(c - '0');
    if (digit >= 10) return {kTokName, 0};
    v = v * 10 + digit;
    if (v > INT32_MAX) v = INT32_MAX;
  }
  return {kTokNumber, int32_t(v)};
}

// The ends of a plain line's N fields (its commas, then its line end), when
// it has N fields.
template <size_t N> bool fieldEnds(const netlist::PlainLine &line, uint32_t (&ends)[N]) {
  uint32_t commas = line.commas;
  for (size_t i = 0; i + 1 < N; ++i) {
    if (commas == 0) return false;
    ends[i] = uint32_t(std::countr_zero(commas));
    commas &= commas - 1;
  }
  ends[N - 1] = line.size;
  return commas == 0;
}

// Field i of a plain line whose field ends are ends.
template <size_t N>
std::string_view fieldAt(const netlist::PlainLine &line, const uint32_t (&ends)[N], size_t i) {
  return line.field(i == 0 ? 0 : ends[i - 1] + 1, ends[i]);
}

// Whether a plain line starts with the keyword as its first field.
template <size_t N, size_t K>
bool startsWith(const netlist::PlainLine &line, const uint32_t (&ends)[N],
                const char (&keyword)[K]) {
  return ends[0] == K - 1 && std::memcmp(line.text, keyword, K - 1) == 0;
}

// A DATA entry's code and value on a plain line, from field first on, taken
// as plainData takes them from a field line: false, with nothing read, when
// plainData would not take them or the value is "DATA" where notData.
template <size_t N>
bool takePlainData(Symbol &sym, const netlist::PlainLine &line, const uint32_t (&ends)[N],
                   size_t first, bool notData) {
  const FieldToken code = tokenOf(fieldAt(line, ends, first));
  const std::string_view valueText = fieldAt(line, ends, first + 1);
  const FieldToken value = tokenOf(valueText);
  if (code.kind != kTokNumber || (code.value == 2 && value.kind != kTokName)) return false;
  if (notData && valueText == "DATA") return false;
  netlist::TakePlainLine(line, value.kind, value.value);
  symValue(sym, code.value);
  return true;
}

// One DATA entry of a SYM list, entered on "DATA". Leaves its value (or
// the list's end) as the current token.
void symData(Symbol &sym) {
  netlist::PlainLine plain;
  uint32_t ends[2];
  if (netlist::ScanPlainLine(plain) && fieldEnds(plain, ends) &&
      takePlainData(sym, plain, ends, 0, false))
    return;
  netlist::FieldLine line;
  int32_t code = 0;
  if (netlist::ScanFieldLine(2, line) && plainData(line.fields[0], line.fields[1], code)) {
    netlist::TakeFieldLine(2, line);
    symValue(sym, code);
    return;
  }
  GetToken(kTokNumber);
  if (atListEnd()) return;
  code = Tok().kind == kTokNumber ? Tok().value : 0;
  GetToken(code == 2 ? kTokName : kTokAny);
  if (atListEnd()) return;
  symValue(sym, code);
}

// takeDataLine for a line that is not plain: looked at field by field.
bool takeDataFields(Symbol &sym, netlist::FieldLine &line) {
  if (!netlist::ScanFieldLine(3, line)) return false;
  const netlist::Field *f = line.fields;
  int32_t code = 0;
  if (f[0].text != "DATA" || !plainData(f[1], f[2], code) || f[2].text == "DATA") return false;
  netlist::TakeFieldLine(3, line);
  symValue(sym, code);
  return true;
}

// The commonest entry of a symbol, a pin's number ("DATA,23," and digits),
// taken from a plain line in one look at its head: it only raises the pin
// counter, as symValue and symPin would for code 23 and a number. False,
// with nothing read, for any other line.
bool takePinNumber(Symbol &sym, const netlist::PlainLine &plain) {
  constexpr char kHead[] = "DATA,23,";
  constexpr uint32_t kHeadSize = sizeof kHead - 1;
  constexpr uint32_t kHeadCommas = 1u << 4 | 1u << 7;
  static_assert(kHeadSize == sizeof(uint64_t));
  // A plain line has no empty field: the value has a byte at least, and the
  // line lies in one look at the buffer, so its head is readable whole.
  if (plain.commas != kHeadCommas) return false;
  uint64_t head, want;
  std::memcpy(&head, plain.text, sizeof head);
  std::memcpy(&want, kHead, sizeof want);
  if (head != want) return false;
  // The value's digits, as tokenOf reads a number: saturated.
  int64_t v = 0;
  for (const char *c = plain.text + kHeadSize, *end = plain.text + plain.size; c != end; ++c) {
    const unsigned digit = unsigned(*c - '0');
    if (digit >= 10) return false;
    v = v * 10 + digit;
    if (v > INT32_MAX) v = INT32_MAX;
  }
  netlist::TakePlainLine(plain, kTokNumber, int32_t(v));
  if (v > sym.pinCounter) sym.pinCounter = int32_t(v);
  return true;
}

// The next DATA entry taken whole, as the token after a value and symData
// would read it: false, with nothing read, unless it lies plain in the
// buffer. Its value may not be "DATA", which would start the next entry.
// line is the caller's, so that a run of entries sets up none of its own.
bool takeDataLine(Symbol &sym, netlist::FieldLine &line) {
  // The list's end, where a run of entries mostly stops, starts no field.
  if (netlist::In().ch == ')') return false;
  netlist::PlainLine plain;
  uint32_t ends[3];
  if (!netlist::ScanPlainLine(plain)) return takeDataFields(sym, line);
  if (takePinNumber(sym, plain)) return true;
  // A plain line of three fields is what ScanFieldLine would find.
  if (fieldEnds(plain, ends))
    return startsWith(plain, ends, "DATA") && takePlainData(sym, plain, ends, 1, true);
  return takeDataFields(sym, line);
}

// The status line of a component defined, made where it is decided or
// behind.
void showComponent(int, int, std::string_view refdes) {
  char text[512];
  componentText.Fill(text, sizeof text, {refdes.data()});
  tr::Status(3, text);
}

// The component a SYM list defines, its designator's key worked out, its
// part entry that of its last named pin.
void defineComponent(const char *refdes, const netlist::NameKey &key, const char *part,
                     int symbol) {
  netlist::Behind(&showComponent, 0, 0, refdes);
  if (!*refdes) return;
  char text[512];
  if (!*part) {
    noPartText.Fill(text, sizeof text, {refdes});
    NetlistCountError(text);
    return;
  }
  bool known = false;
  const int number = CompDefine(refdes, key, part, symbol, known);
  // A second definition changes nothing of the first.
  if (!known) {
    if (g.compsWritten && number > g.writtenCount) {
      lateText.Fill(text, sizeof text, {refdes});
      NetlistCountError(text);
    }
  }
  if (kv::DebugLines()) OutFormat("Comp  %d %s part %s", ComponentCount(), refdes, part);
}

// The component of a SYM list, read whole: defined here or handed over.
void symbolRead(const Symbol &sym) {
  int symbol = sym.symbol;
  // A list that defines a component may define one too many: once the
  // components handed over could be, they are counted, and from the one
  // that could be too many on the reader defines every component itself,
  // the last list's named pins registered by the thread.
  if (threaded() && !sym.refdes.empty() && !sym.part.empty() && rd.comps >= tr::kNumberMax) {
    drain();
    rd.comps = ComponentCount();
    if (rd.comps >= tr::kNumberMax) {
      stopThread();
      symbol = wr.symbol;
      wr.symbol = 0;
    }
  }
  if (!threaded()) {
    defineComponent(sym.refdes.c_str(), sym.key, sym.part.c_str(), symbol);
    return;
  }
  ++rd.comps;
  Entry &e = nextEntry();
  const uint32_t slot = rd.kept % kRingMax;
  e.kind = Entry::Kind::Symbol;
  takeKeyedName(e, slot, sym.key);
  e.hash = sym.key.hash;
  takePinText(e, slot, sym.part);
  handOver();
}

void undefinedComponent(std::string_view name) {
  char text[512];
  std::snprintf(text, sizeof text, "Warning: Component \"%.*s\" in SIG section not defined.",
                int(name.size()), name.data());
  NetlistCountError(text);
}

// A pin's name and reference, made where they are decided or behind.
void pinNow(int comp, int net, std::string_view pin) {
  tr::WriteName(pin);
  tr::WritePinRef(comp, net);
}

// The pin field field of a PIN entry of component comp, which is in the
// file: written unless the merged component has it already.
void pinOfComponent(std::string_view comp, const CompPins &found, const PinField &field) {
  const int number = found.number;
  if (!(field.kind & kTokField)) return; // an empty pin field: reported by the reader
  int32_t pin = field.kind == kTokNumber ? field.value : SymPinNumber(found.symbol, field.text);
  bool byName = field.kind == netlist::kTokName;
  if (GatePinAdd(found, pin, byName ? field.text : nullptr)) {
    netlist::Behind(&pinNow, number, g.netCount, std::string_view(field.text, field.size));
    if (kv::DebugLines())
      OutFormat("comp %.*s(%d) pin %d net %d", int(comp.size()), comp.data(), number, int(pin),
                g.netCount);
  }
}

// Reads the next field of an entry: false when the list ends there.
bool nextField(int mask) {
  GetToken(mask);
  return !atListEnd();
}

// A PIN entry of component comp, found in the tables, with its pin field.
void pinEntry(std::string_view comp, const CompPins &found, const PinField &field) {
  if (found.number != 0 && found.number <= g.writtenCount)
    pinOfComponent(comp, found, field);
  else
    undefinedComponent(comp);
}

void writeOldestPin() {
  const HeldPin &h = held.ring[held.first];
  held.first = (held.first + 1) % kHeldMax;
  --held.count;
  pinEntry(h.key.name, CompPinsOf(h.key), pinOf(h.pin));
}

void writeHeldPins() {
  while (held.count != 0)
    writeOldestPin();
}

// A PIN entry of component comp taken whole, its pin field the current
// token; comp lies in the source's buffer, valid until the next read.
void wholePinEntry(std::string_view comp) {
  if (threaded()) {
    handPin(Entry::Kind::Pin, comp);
    return;
  }
  if (kv::DebugLines()) {
    pinEntry(comp, CompPinsOf(netlist::NameIndex::Key(comp)), pinOf(Tok()));
    return;
  }
  if (held.count == kHeldMax) writeOldestPin();
  HeldPin &h = held.ring[(held.first + held.count) % kHeldMax];
  // The entry's texts are copied out of the source's buffer, which the
  // entries read after it may refill. A field fits a token.
  std::memcpy(h.comp, comp.data(), comp.size());
  h.comp[comp.size()] = '\0';
  h.key = netlist::NameIndex::Key(std::string_view(h.comp, comp.size()));
  const netlist::Token &field = Tok();
  h.pin.kind = field.kind;
  h.pin.value = field.value;
  h.pin.size = field.size;
  std::memcpy(h.pin.text, field.text, field.size + 1);
  ++held.count;
  PrefetchComp(h.key);
}

// One PIN entry of a SIG list, entered on "PIN": two ignored fields, the
// component, one ignored field, the pin. A list that ends inside the entry
// ends the entry; false then.
bool sigPin() {
  netlist::PlainLine plain;
  uint32_t ends[5];
  if (netlist::ScanPlainLine(plain) && fieldEnds(plain, ends)) {
    const std::string_view comp = fieldAt(plain, ends, 2);
    if (tokenOf(comp).kind == kTokName) {
      const FieldToken pin = tokenOf(fieldAt(plain, ends, 4));
      netlist::TakePlainLine(plain, pin.kind, pin.value);
      wholePinEntry(comp);
      return true;
    }
  }
  netlist::FieldLine line;
  if (netlist::ScanFieldLine(5, line) && line.fields[2].kind() == kTokName) {
    netlist::TakeFieldLine(5, line);
    wholePinEntry(line.fields[2].text);
    return true;
  }
  if (!nextField(kTokAny) || !nextField(kTokAny) || !nextField(kTokName)) return false;
  std::string comp = netlist::FieldText();
  if (threaded()) {
    handComp(comp);
    if (!nextField(kTokAny) || !nextField(kTokField)) return false;
    handPin(Entry::Kind::CompPin, comp);
    return true;
  }
  const CompPins found = CompPinsOf(netlist::NameIndex::Key(comp));
  // Only components in the file can take pins: an undefined one, or one
  // defined after the components were written, leaves the pin out. It is
  // reported as soon as its name is read, before the fields after it.
  const bool inFile = found.number != 0 && found.number <= g.writtenCount;
  if (!inFile) undefinedComponent(comp);
  if (!nextField(kTokAny) || !nextField(kTokField)) return false;
  if (inFile) pinOfComponent(comp, found, pinOf(Tok()));
  return true;
}

// takePinLine for a line that is not plain: looked at field by field.
bool takePinFields(netlist::FieldLine &line) {
  if (!netlist::ScanFieldLine(6, line)) return false;
  const netlist::Field *f = line.fields;
  if (f[0].text != "PIN" || f[3].kind() != kTokName) return false;
  netlist::TakeFieldLine(6, line);
  wholePinEntry(f[3].text);
  return true;
}

// The commonest entry of a SIG list, a component's pin ("PIN,a,b,COMP,c,PIN"),
// taken from a plain line in one look at its head and its commas, as the
// split into six fields below takes it, and handed to the record thread in
// place: the component's name, short as most are, laid out as its key's
// head straight from the buffer, the pin field copied as handPin copies it.
// False, with nothing read, for any other line, a name of 16 bytes or more,
// and where the reader carries out the entries itself.
[[gnu::always_inline]] inline bool takePlainPin(const netlist::PlainLine &plain) {
  constexpr char kHead[] = "PIN,";
  uint32_t head, want;
  static_assert(sizeof kHead - 1 == sizeof head);
  // The line lies in one look at the buffer: its head is readable whole.
  std::memcpy(&head, plain.text, sizeof head);
  std::memcpy(&want, kHead, sizeof want);
  if (head != want || !kHeadInEntry || !threaded()) return false;
  // The head's comma is the line's first; the next four end fields 1 to 4,
  // and no comma follows them. A plain line has no empty field.
  uint32_t rest = plain.commas & (plain.commas - 1);
  rest &= rest - 1;
  const uint32_t compFrom = uint32_t(std::countr_zero(rest)) + 1;
  rest &= rest - 1;
  const uint32_t compTo = uint32_t(std::countr_zero(rest));
  rest &= rest - 1;
  const uint32_t pinFrom = uint32_t(std::countr_zero(rest)) + 1;
  if (rest == 0 || (rest & (rest - 1)) != 0) return false;
  const std::string_view comp = plain.field(compFrom, compTo);
  constexpr size_t kHeadBytes = sizeof(netlist::NameKey::head);
  if (comp.size() >= kHeadBytes || tokenOf(comp).kind != kTokName) return false;
  const FieldToken pin = tokenOf(plain.field(pinFrom, plain.size));
  netlist::TakePlainLine(plain, pin.kind, pin.value);
  // handPin's entry: the name's head NUL-padded, which holds its NUL. The
  // buffer's slack lets its 16 bytes be read from the name on.
  Entry &e = nextEntry();
  e.kind = Entry::Kind::Pin;
  uint64_t nameHead[2];
  netlist::nameword::headOfReadable(comp.data(), comp.size(), nameHead);
  static_assert(sizeof e.name >= sizeof nameHead);
  std::memcpy(e.name, nameHead, sizeof nameHead);
  e.size = uint8_t(comp.size());
  takePinField(e, rd.kept % kRingMax);
  handOver();
  return true;
}

// The next PIN entry taken whole, as the token after a pin and sigPin would
// read it: false, with nothing read, unless it lies plain in the buffer.
// line is the caller's, as takeDataLine's.
bool takePinLine(netlist::FieldLine &line) {
  if (netlist::In().ch == ')') return false; // as in takeDataLine
  netlist::PlainLine plain;
  uint32_t ends[6];
  if (!netlist::ScanPlainLine(plain)) return takePinFields(line);
  if (takePlainPin(plain)) return true;
  // A plain line of six fields is what ScanFieldLine would find.
  if (fieldEnds(plain, ends)) {
    const std::string_view comp = fieldAt(plain, ends, 3);
    if (!startsWith(plain, ends, "PIN") || tokenOf(comp).kind != kTokName) return false;
    const FieldToken pin = tokenOf(fieldAt(plain, ends, 5));
    netlist::TakePlainLine(plain, pin.kind, pin.value);
    wholePinEntry(comp);
    return true;
  }
  return takePinFields(line);
}

// A net's name, record and status line, made where they are decided or
// behind.
void netNow(int number, int, std::string_view name) {
  tr::WriteName(name); // put together from fields: no NUL within
  tr::WriteNet(number);
  char text[512];
  netText.Fill(text, sizeof text, {name.data()}); // ends in a NUL
  tr::Status(4, text);
}

void writeNetNow(std::string_view name) {
  const int number = netlist::NextNetNumber(g.netCount);
  netlist::Behind(&netNow, number, 0, name);
  if (kv::DebugLines()) OutFormat("parseSig: Net %d %s", g.netCount, name.data());
}

void writeNet(std::string_view name) {
  // The net that could be one too many is said where it is read.
  if (threaded() && rd.nets >= tr::kNumberMax) stopThread();
  if (!threaded()) {
    writeNetNow(name);
    return;
  }
  ++rd.nets;
  Entry &e = nextEntry();
  e.kind = Entry::Kind::Net;
  takeName(e, rd.kept % kRingMax, name);
  handOver();
}

// The end of the file in the head of a SIG list ends the run.
void endInSigHead(netlist::TextFormat message) {
  char text[512];
  message(text, sizeof text, g.listName);
  netlist::StopRun(text);
}

// A net's name, put together from the two head fields of its list, in
// room for both.
struct NetName {
  char text[2 * netlist::kTokenMax + 1];
  size_t size = 0;

  NetName() { text[0] = '\0'; }
  // The current token's text when it is a name or a number: copied whole,
  // its NUL with it, in a few fixed moves.
  void add() {
    const netlist::Token &t = Tok();
    static_assert(sizeof text >= netlist::kTokenMax + sizeof t.text);
    if (!(t.kind & kTokField) || size > netlist::kTokenMax) return;
    std::memcpy(text + size, t.text, sizeof t.text);
    size += t.size;
  }
  operator std::string_view() const { return {text, size}; }
};

// A head field of a SIG list: its text is added to the net's name.
void sigHeadField(NetName &name, netlist::TextFormat atEnd) {
  GetToken(kTokAny);
  if (Tok().kind == kTokEnd) endInSigHead(atEnd);
  name.add();
}

void SkipList() {
  if (netlist::TakeListRest()) return;
  int depth = 1;
  while (depth > 0) {
    GetToken(kTokAny);
    if (atEnd()) return;
    if (TokIs(")"))
      --depth;
    else if (TokIs("("))
      ++depth;
  }
}

void parseSym() {
  g.listName = "SYM";
  do
    nextSkippingLists();
  while (!TokIs("DATA") && !atListEnd());
  Symbol sym;
  netlist::FieldLine line;
  while (!atListEnd()) {
    if (TokIs("DATA")) {
      symData(sym);
      if (atListEnd()) break;
    }
    skipNestedLists();
    if (!TokIs("DATA") && !atListEnd()) {
      while (takeDataLine(sym, line)) {
      }
      nextSkippingLists();
    }
  }
  symbolRead(sym);
}

void parseSig() {
  g.listName = "SIG";
  NetName name;
  sigHeadField(name, &kv::MsgFormat<10131, const char *>);
  // A list that closes in its head has no second field and no pins.
  if (!TokIs(")")) sigHeadField(name, &kv::MsgFormat<10132, const char *>);
  writeNet(name);
  if (!TokIs(")")) {
    do {
      nextEntryToken();
      skipNestedLists();
    } while (!TokIs("PIN") && !atListEnd());
    if (atEnd()) endInSigHead(&kv::MsgFormat<10132, const char *>);
  }
  netlist::FieldLine line;
  while (!atListEnd()) {
    if (TokIs("PIN") && !sigPin()) continue;
    while (takePinLine(line)) {
    }
    nextSkippingLists();
  }
}

// A list whose "(" and keyword (the current token) are read.
void keywordList() {
  if (TokIs("DRAWING")) {
    SkipList();
  } else if (TokIs("SYM")) {
    startThread();
    parseSym();
  } else if (TokIs("SIG")) {
    startThread();
    writeComponentsOnce();
    parseSig();
  } else {
    netlist::NetlistError(LangStr(10107));
    SkipList();
  }
}

void parseFutureNet() {
  do
    GetToken(kTokAny);
  while (!atEnd() && !TokIs("("));
  if (atEnd()) netlist::StopRun(LangStr(10106));
  while (!netlist::In().source.eof) {
    if (!TokIs("(")) {
      if (!TokIs(")")) netlist::NetlistError(LangStr(10109));
      // The next list's "(" and keyword, mostly.
      if (takeKeyword(kListWords, true) != 0)
        keywordList();
      else
        GetToken(kTokAny);
      continue;
    }
    if (GetToken(kTokAny) != kTokName) {
      netlist::NetlistError(LangStr(10108));
      GetToken(kTokAny);
    } else {
      keywordList();
    }
  }
}

} // namespace

namespace {
void countedNow(int line, int, std::string_view text) {
  tr::Status(line, text.data());
  LogStr(text.data());
}
} // namespace

// The error's line is counted where it is decided; it is shown, and
// logged, by the thread behind where one runs.
void NetlistCountError(const char *text) {
  netlist::Behind(&countedNow, g.countedLine, 0, text);
  if (g.countedLine <= frame::kStatusLast) ++g.countedLine;
  if (g.errorCount < INT32_MAX) ++g.errorCount; // only whether there were any is shown
}

int ErrorCount() { return g.errorCount; }

void ParserReset() {
  abandonThreads();
  rt.ran = false;
  rd = Reading{};
  wr = Writing{};
  g = RunState{};
  held.first = held.count = 0;
  componentText.Reset();
  netText.Reset();
  noPartText.Reset();
  lateText.Reset();
  netlist::ResetReader();
  netlist::UseDialect(kDialect);
  netlist::SetReportHook(&drain);
}

int RunFutureNetImport() {
  ParserReset();
  TablesReset();
  if (!netlist::BeginRun(kRun)) return 0;
  TablesReserve(netlist::InputSize());
  // An error that ends the run on the reader's side ends the thread first.
  struct StopsThread {
    ~StopsThread() { abandonThreads(); }
  } stopsThread;
  parseFutureNet();
  stopThread();
  writeHeldPins();
  // A netlist without nets still holds its components.
  writeComponentsOnce();
  if (!netlist::EndRun(kRun)) return 0;
  if (g.errorCount != 0) {
    tr::Status(8, LangStr(10119));
    tr::Status(9, LangStr(10141));
  }
  tr::Status(10, LangStr(10120));
  return 1;
}

uint64_t RecordThreadFrom(uint64_t bytes) { return std::exchange(g_threadFrom, bytes); }
bool RecordThreadRan() { return rt.ran; }
bool RecordThreadRunning() { return rt.Running(); }

} // namespace futurenet
