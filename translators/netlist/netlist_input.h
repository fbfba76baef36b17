// The netlist extractors' input: the one source file of a run, read
// character by character through the translators' text source, and the
// name hash of their tables.
//
// Both extractors read their netlist through this module, so that the file
// is opened and read alike: by the name as given (an existing file whose
// name differs only in case is found too), as text with every line end
// (line feed, carriage return and line feed, bare carriage return) one line
// feed and Ctrl-Z the end of the data, with bytes of 128 and above as
// ordinary characters. The module keeps the current character; the source
// counts the line feeds read and tells whether the end was met and whether
// the file reported an error there; what a read error means is each
// reader's business.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "translators/common/text_source.h"
#include "translators/netlist/table_room.h"

namespace netlist {

inline constexpr int kEndOfFile = tr::kEndOfText;

struct Input {
  tr::TextSource source; // its lineFeeds are the line count: the first line is line 0
  int ch = ' ';          // the current character (0..255), kEndOfFile at the end
};

namespace detail {
inline Input input; // the run's; reached through In()
} // namespace detail

// The run's input. The token reader reaches it for every token, so this
// costs no call.
inline Input &In() { return detail::input; }

// Opens name for reading: 1 when open (current character a blank, line 0),
// else 0, and why tells what stood in the way (only a regular file is
// read). A file that is open already is closed first.
int NetlistOpen(const char *name, platform::InputRefusal *why = nullptr);
// Closes the input; false when none was open.
bool CloseInput();
// The open input's length in bytes; 0 when none is open or it cannot be
// told.
uint64_t InputSize();
// Reads the next character into In().ch; a line feed raises the line count.
// At the end ch becomes kEndOfFile and the source's eof is set; so it stays.
void ReadChar();

// The bucket of a name, 0 to 1030: 16-bit wrapping arithmetic over signed
// bytes, h = first * 311, then h = h * 8 + c for every further character,
// the bucket |h| mod 1031 (-32768 taken as 32768). An empty name gives 0.
int NameHash(std::string_view name);

// The texts of a NameIndex's entries, packed one after another in one
// buffer: no string, no allocation, per name.
struct NameList {
  std::string text;             // every entry's name, in the order added
  std::vector<size_t> start{0}; // entry e's name is text[start[e], start[e + 1])

  size_t size() const { return start.size() - 1; }
  std::string_view view(size_t e) const {
    return std::string_view(text).substr(start[e], start[e + 1] - start[e]);
  }
  void push_back(std::string_view name) {
    text.append(name);
    start.push_back(text.size());
  }
};

// The words of a name that its key is made of. Here and not beside the hash:
// the reader takes a key's head for every pin, where a call would cost more
// than the loads.
namespace nameword {

inline uint64_t load(const char *p, size_t n) {
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

// The first 16 bytes of a name of n bytes, NUL-padded, in two words: byte i
// of the name is byte i % 8 of word i / 8, as a little-endian load gives it.
// Short names are the rule: the words are put together from a few fixed
// loads within the name, without a call.
inline void headOf(const char *p, size_t n, uint64_t head[2]) {
  if constexpr (std::endian::native != std::endian::little) {
    head[0] = head[1] = 0;
    for (size_t i = 0; i < n && i < 16; ++i)
      head[i / 8] |= uint64_t(uint8_t(p[i])) << (8 * (i % 8));
    return;
  }
  if (n >= 16) {
    head[0] = load(p, 8);
    head[1] = load(p + 8, 8);
  } else if (n > 8) {
    head[0] = load(p, 8);
    head[1] = load(p + n - 8, 8) >> (8 * (16 - n)); // the bytes 8 to n - 1
  } else if (n == 8) {
    head[0] = load(p, 8);
    head[1] = 0;
  } else if (n >= 4) {
    // Two loads of four that overlap in the bytes they share.
    head[0] = load(p, 4) | load(p + n - 4, 4) << (8 * (n - 4));
    head[1] = 0;
  } else {
    head[0] = n == 0 ? 0
                     : uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << (8 * (n / 2)) |
                           uint64_t(uint8_t(p[n - 1])) << (8 * (n - 1));
    head[1] = 0;
  }
}

// headOf of a name of at most 16 bytes whose 16 bytes from its start may all
// be read (a name in a read buffer with its slack, or in room of its own):
// two loads and masks, without a branch on the length, which varies from
// one name to the next.
inline void headOfReadable(const char *p, size_t n, uint64_t head[2]) {
  if constexpr (std::endian::native != std::endian::little) {
    headOf(p, n, head);
  } else {
    const uint64_t low = load(p, 8), high = load(p + 8, 8);
    const uint64_t lowMask = n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
    const uint64_t highMask = n <= 8    ? 0
                              : n >= 16 ? ~uint64_t(0)
                                        : (uint64_t(1) << (8 * (n - 8))) - 1;
    head[0] = low & lowMask;
    head[1] = high & highMask;
  }
}

// A hash of the whole name: its length, its first 16 bytes as headOf gives
// them, and every further byte eight a step (the last word may overlap what
// went before). The names are a few characters long: a general hash's
// set-up would cost more than the rest of the lookup. The last steps spread
// every byte over the low bits (the slot) and the high bits (the tag) alike.
// Here, as the reader hashes a name for every pin.
inline uint64_t wholeHash(const char *p, size_t n, const uint64_t head[2]) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ULL;
  uint64_t h = uint64_t(n) * kMul;
  auto mix = [&](uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  };
  mix(head[0]);
  mix(head[1]);
  if (n > 16) {
    for (size_t i = 16; i + 8 < n; i += 8)
      mix(load(p + i, 8));
    mix(load(p + n - 8, 8));
  }
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return h;
}

} // namespace nameword

// A name as NameIndex looks it up: its whole hash and its first 16 bytes
// (NUL-padded), worked out once by a caller that looks a name up, adds it
// when it is new, or fetches its slot ahead of the lookup (the head and the
// hash may be worked out apart: NameIndex::KeyHead, KeyHash). Valid while
// the name's bytes are.
struct NameKey {
  std::string_view name;
  uint64_t hash = 0;
  uint64_t head[2] = {0, 0};
};

// Names hashed into NameHash's buckets, each bucket a chain of entries
// newest first, so that a walk over the buckets visits them in the order the
// tables have always had. Lookups go through a hash of the whole name: the
// buckets' hash keeps little of a long name, and names that share their
// ends would share a chain. Entries are numbered from 0 in the order added;
// callers keep what belongs to an entry in tables of their own by that
// number.
struct NameIndex {
  static constexpr int kBuckets = 1032; // one more than NameHash gives

  std::vector<int> head = std::vector<int>(kBuckets, -1);
  std::vector<int> next;
  NameList names;

  // The key of name, for one or more of Find, Add and Prefetch.
  static NameKey Key(std::string_view name) {
    NameKey key = KeyHead(name);
    KeyHash(key);
    return key;
  }
  // A key in two steps, which may run on different threads: the name and
  // its head, read where the name's bytes are at hand, and later the hash,
  // which needs nothing else of a name of up to 16 bytes. A key is ready
  // for Find, Add and Prefetch only once hashed.
  static NameKey KeyHead(std::string_view name) {
    NameKey key;
    key.name = name;
    nameword::headOf(name.data(), name.size(), key.head);
    return key;
  }
  static void KeyHash(NameKey &key) {
    key.hash = nameword::wholeHash(key.name.data(), key.name.size(), key.head);
  }

  // The newest entry of this exact name, -1 when none. Here, where a caller
  // that looks up a name for every pin has the lookup inlined.
  int Find(std::string_view name) const { return Find(Key(name)); }
  int Find(const NameKey &key) const {
    if (slotCount() == 0) return -1;
    return int(slots()[Probe(key)].mark) - 1;
  }
  // Find that also tells where key's name is or would go, for an Add of it
  // without a second probe: good until the next Add.
  int Find(const NameKey &key, size_t &spot) const;
  // Adds an entry in front of its bucket; returns its number.
  int Add(std::string_view name) { return Add(Key(name)); }
  int Add(const NameKey &key) { return Add(key, kNoSpot); }
  // Add of key, whose place spot a Find of it told since the last Add.
  int Add(const NameKey &key, size_t spot);
  // Starts moving the slot where key is looked for into the cache, for a
  // lookup a little later: a hint that changes nothing.
  void Prefetch(const NameKey &key) const {
    if (slotCount() == 0) return;
    __builtin_prefetch(&slots()[size_t(key.hash) & (slotCount() - 1)]);
    // A function of nothing but a prefetch has no effect the compiler
    // knows of: without this, a call of it whose result is not used goes
    // before it is inlined, and the prefetch with it.
    asm volatile("");
  }
  std::string_view Name(int e) const { return names.view(size_t(e)); }
  // Room for n names: up to n are added without the table or the lists of
  // entries growing (nor the names' text, for short names).
  void Reserve(size_t n);
  // Calls visit(entry) for every entry, bucket by bucket from bucket 0,
  // each chain from its head.
  template <typename F> void Walk(F visit) const {
    for (int b = 0; b < kBuckets; ++b)
      for (int e = head[b]; e >= 0; e = next[e])
        visit(e);
  }

private:
  // The newest entry of each name, in one flat table of open slots (a power
  // of two, at most half full). Names are short: a slot holds all a lookup
  // compares of a name of up to 16 bytes (its hash's high bits, its length,
  // its first bytes), so such a lookup reads one slot and nothing else; a
  // longer name compares its remaining bytes in the list. A free slot is
  // all zero, so that a new table is ready as the system hands it over,
  // unwritten until a name goes there.
  struct alignas(32) Slot {
    uint32_t tag;  // the hash's high half
    uint32_t mark; // the entry's number + 1; 0: the slot is free
    size_t size;   // the name's length
    uint64_t head[2];
  };
  TableRoom room_;
  size_t used = 0;
  Slot *slots() const { return static_cast<Slot *>(room_.data()); }
  size_t slotCount() const { return room_.size() / sizeof(Slot); }
  // The first table's size: one page, where a small netlist needs no more
  // and a large one is sized from its length (Reserve) at once.
  static constexpr size_t kFewestSlots = 128;
  // No place found yet: Add probes for it.
  static constexpr size_t kNoSpot = SIZE_MAX;

  // The slot of key's name, or the free slot where it would go.
  size_t Probe(const NameKey &key) const {
    const Slot *table = slots();
    const size_t mask = slotCount() - 1;
    const uint32_t tag = uint32_t(key.hash >> 32);
    const size_t n = key.name.size();
    for (size_t i = size_t(key.hash) & mask;; i = (i + 1) & mask) {
      const Slot &s = table[i];
      if (s.mark == 0) return i;
      if (s.tag != tag || s.size != n || s.head[0] != key.head[0] || s.head[1] != key.head[1])
        continue;
      // The slot holds the first 16 bytes; a longer name's others are in
      // the list.
      if (n <= 16 || sameTail(s, key)) return i;
    }
  }
  // Whether the entry of slot s, whose first 16 bytes are key's, has key's
  // other bytes.
  bool sameTail(const Slot &s, const NameKey &key) const;
  // Moves every name to a table of size slots.
  void Grow(size_t size);
};

} // namespace netlist
