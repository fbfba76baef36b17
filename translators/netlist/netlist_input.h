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

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "translators/common/text_source.h"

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
// Reads the next character into In().ch; a line feed raises the line count.
// At the end ch becomes kEndOfFile and the source's eof is set; so it stays.
void ReadChar();

// The bucket of a name, 0 to 1030: 16-bit wrapping arithmetic over signed
// bytes, h = first * 311, then h = h * 8 + c for every further character,
// the bucket |h| mod 1031 (-32768 taken as 32768). An empty name gives 0.
int NameHash(std::string_view name);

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
  std::vector<std::string> names;
  // The newest entry of each name, found by a hash of the whole name in
  // one flat table of open slots (a power of two, at most half full): each
  // slot holds an entry number and the high bits of its name's hash, so a
  // probe compares a name only when those agree.
  struct Slot {
    int32_t entry = -1;
    uint32_t tag = 0;
  };
  std::vector<Slot> slots;
  size_t used = 0;

  // The newest entry of this exact name, -1 when none.
  int Find(std::string_view name) const;
  // Adds an entry in front of its bucket; returns its number.
  int Add(std::string_view name);
  // Calls visit(entry) for every entry, bucket by bucket from bucket 0,
  // each chain from its head.
  template <typename F> void Walk(F visit) const {
    for (int b = 0; b < kBuckets; ++b)
      for (int e = head[b]; e >= 0; e = next[e])
        visit(e);
  }

private:
  // The slot of name, or the empty slot where it would go.
  size_t Probe(std::string_view name, uint64_t hash) const;
  void Grow();
};

} // namespace netlist
