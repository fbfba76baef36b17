// State of the open alternates inside a database context
// (boarddb/core/database.h): the entries of the open change sets in the
// order of first use, the lookup from (kind, index) to entry, and the depth.
//
// Each context owns its own entries, so opening, committing or closing a
// change set of one board (a library board loaded in the middle of a change
// set, say) never touches the entries of another.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kv {

// A record held outside the stores: the bytes of its record struct
// (boarddb/core/records.h) as far as the record reaches, kept in 8-byte
// words so that the bytes may be read as the struct again.
struct AltRecord {
  std::vector<uint64_t> words;
  size_t size = 0;
  void assign(const void *rec, size_t bytes);
  const void *data() const { return words.data(); }
  void *data() { return words.data(); }
};

// One object that the open change sets touch. saved holds the version of
// an outer level that the current one replaced, its own saved copy
// continuing the chain; a discard brings it back.
struct AltEntry {
  AltRecord record;
  int16_t number = 0; // 1-based position in the list
  int16_t level = 0;  // the depth at which the current version was made
  int16_t kind = 0;
  int16_t index = 0;
  int16_t word22 = 0;
  int16_t word24 = 0;
  int16_t tag = 0;
  int16_t flags = 0;
  std::unique_ptr<AltEntry> saved;
};

struct AltState {
  int16_t depth = 0;
  // entries[i] has number i + 1.
  std::vector<std::unique_ptr<AltEntry>> entries;
  // (kind, index) -> position of the first entry of that object.
  std::unordered_map<uint32_t, size_t> byKey;
  // The entries that were ever marked as creations, for the searches among
  // pending new objects (a flag cleared since is checked on use).
  std::vector<AltEntry *> created;
  // The stored connection that AltGetRef hands out when no entry holds one.
  AltRecord connCopy;
};

// Whether an alternate is open. DbRepair does nothing while one is.
bool AltIsOpen();

// Reads record index of kind through the open alternates, so that an
// uncommitted change is seen; with none open, the store's own Get.
void AltRead(int16_t kind, int16_t index, void *rec);

// Records of kind were deleted or moved: map[i] (i = 0 to count) is the new
// index of old index i. The open alternates rewrite the entries of that
// kind and the references of that kind inside every entry's record, saved
// versions included.
void AltRenumber(int16_t kind, const int16_t *map, int16_t count);

} // namespace kv
