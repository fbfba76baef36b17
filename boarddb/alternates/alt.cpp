// The change sets. Entries live in the current context's AltState in the
// order of first use; entry numbers are their positions. A level's own new
// entries always form the tail of the list (every entry that existed when
// the level opened belongs to an outer level), so discarding a level keeps
// the numbers of the entries that stay.
//
// Committing the outermost level installs the entries in a fixed order:
// changes and creations by ascending kind, creations of a kind by ascending
// provisional index; then deletions by descending kind and index, so that a
// deletion never moves an object a later deletion still addresses.
#include "boarddb/alternates/alt.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/obj.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"

namespace kv {

void AltRecord::assign(const void *rec, size_t bytes) {
  words.assign((bytes + 7) / 8, 0);
  std::memcpy(words.data(), rec, bytes);
  size = bytes;
}

namespace {

constexpr int16_t ALT_MAX_DEPTH = 2001;

uint32_t keyOf(int16_t kind, int16_t index) {
  return uint32_t(uint16_t(kind)) << 16 | uint16_t(index);
}

// The bytes of rec's struct that the record uses. A kind that the dispatch
// by kind cannot store is fatal 5255020.
size_t recordBytes(int16_t kind, const void *rec) {
  const size_t n = RecordMemoryBytes(kind, rec);
  if (n == 0) ComErrInt(5255020, kind);
  return n;
}

void copyOut(const AltRecord &r, void *rec) { std::memcpy(rec, r.data(), r.size); }

void rebuildKeys(AltState &s) {
  s.byKey.clear();
  s.byKey.reserve(s.entries.size());
  s.created.clear();
  for (size_t i = 0; i < s.entries.size(); ++i) {
    AltEntry &e = *s.entries[i];
    e.number = int16_t(i + 1);
    s.byKey.emplace(keyOf(e.kind, e.index), i); // the first entry of a key wins
    if (e.flags & ALT_CREATE) s.created.push_back(&e);
  }
}

void clearEntries(AltState &s) {
  s.created.clear();
  s.byKey.clear();
  s.entries.clear();
}

AltEntry *findEntry(AltState &s, int16_t kind, int16_t index) {
  auto it = s.byKey.find(keyOf(kind, index));
  return it == s.byKey.end() ? nullptr : s.entries[it->second].get();
}

// Keeps the entry's present version as its saved copy before the innermost
// level replaces it.
void saveEntry(AltEntry &e) {
  auto copy = std::make_unique<AltEntry>();
  copy->record = std::move(e.record);
  copy->number = e.number, copy->level = e.level, copy->kind = e.kind, copy->index = e.index;
  copy->word22 = e.word22, copy->word24 = e.word24, copy->tag = e.tag, copy->flags = e.flags;
  copy->saved = std::move(e.saved);
  e.saved = std::move(copy);
}

AltEntry &entryAt(AltState &s, int16_t number, int32_t rangeCode) {
  if (number < 1 || size_t(number) > s.entries.size()) ComErrInt(rangeCode, number);
  return *s.entries[size_t(number - 1)];
}

void discardLevel(AltState &s) {
  for (auto &p : s.entries) {
    AltEntry &e = *p;
    if (e.level != s.depth || !e.saved) continue;
    std::unique_ptr<AltEntry> old = std::move(e.saved);
    if (old->index != e.index) ComErrInt(5255043, e.index);
    e.record = std::move(old->record);
    e.level = old->level, e.flags = old->flags, e.tag = old->tag;
    e.word22 = old->word22, e.word24 = old->word24;
    e.saved = std::move(old->saved);
  }
  std::erase_if(s.entries, [&](const std::unique_ptr<AltEntry> &e) { return e->level == s.depth; });
  rebuildKeys(s);
}

void mergeLevel(AltState &s) {
  for (auto &p : s.entries) {
    AltEntry &e = *p;
    if (e.level != s.depth) continue;
    e.level = int16_t(s.depth - 1);
    // The committed version supersedes the one the parent level made.
    if (e.saved && e.saved->level == s.depth - 1) e.saved = std::move(e.saved->saved);
  }
}

bool isDelete(const AltEntry &e) { return e.flags & ALT_DELETE; }
bool isCreate(const AltEntry &e) { return e.flags & ALT_CREATE; }

// Whether a before b keeps its place. Among changes and creations of one
// kind only a creation moves behind a lower index; changes keep the order
// in which they were made.
bool staysBefore(const AltEntry &a, const AltEntry &b) {
  if (!isDelete(a) && !isDelete(b)) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.index == b.index) ComErrVoid(5255062);
    return a.index < b.index || !isCreate(a);
  }
  if (!isDelete(a)) return true;
  if (!isDelete(b)) return false;
  if (a.kind != b.kind) return a.kind > b.kind;
  if (a.index == b.index) ComErrVoid(5255061);
  return a.index > b.index;
}

// Adjacent exchanges until none is needed, within one run of entries that
// share their kind and deletion state (between runs the order is a plain
// ranking, so a stable sort places the runs first).
void exchangeSort(std::vector<std::unique_ptr<AltEntry>> &v, size_t from, size_t to) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = from; i + 1 < to; ++i)
      if (!staysBefore(*v[i], *v[i + 1])) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
  }
}

// Orders one run the way the exchanges would, without their quadratic
// cost where the outcome is known: deletions are a strict order by
// descending index; among changes and creations only a creation ever
// moves, behind a lower index, so when every creation lies above every
// change the changes keep their order and the creations follow, ascending.
// Returns false when the run needs the exchanges.
bool orderRun(std::vector<std::unique_ptr<AltEntry>> &v, size_t from, size_t to) {
  const auto first = v.begin() + std::ptrdiff_t(from), last = v.begin() + std::ptrdiff_t(to);
  if (isDelete(*v[from])) {
    std::stable_sort(first, last, [](const auto &a, const auto &b) { return a->index > b->index; });
    for (size_t i = from; i + 1 < to; ++i)
      if (v[i]->index == v[i + 1]->index) ComErrVoid(5255061);
    return true;
  }
  int32_t topChange = INT32_MIN, lowCreation = INT32_MAX;
  for (size_t i = from; i < to; ++i)
    if (isCreate(*v[i]))
      lowCreation = std::min<int32_t>(lowCreation, v[i]->index);
    else
      topChange = std::max<int32_t>(topChange, v[i]->index);
  if (topChange >= lowCreation) return false;
  std::stable_partition(first, last, [](const auto &e) { return !isCreate(*e); });
  const auto creations = std::find_if(first, last, [](const auto &e) { return isCreate(*e); });
  std::stable_sort(creations, last,
                   [](const auto &a, const auto &b) { return a->index < b->index; });
  std::vector<int16_t> seen;
  seen.reserve(to - from);
  for (size_t i = from; i < to; ++i)
    seen.push_back(v[i]->index);
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) ComErrVoid(5255062);
  return true;
}

void sortEntries(AltState &s) {
  auto &v = s.entries;
  if (v.size() < 2) return;
  auto rank = [](const AltEntry &e) { return isDelete(e) ? 100000 - e.kind : int(e.kind); };
  std::stable_sort(v.begin(), v.end(),
                   [&](const auto &a, const auto &b) { return rank(*a) < rank(*b); });
  for (size_t from = 0; from < v.size();) {
    size_t to = from + 1;
    while (to < v.size() && rank(*v[to]) == rank(*v[from]))
      ++to;
    if (!orderRun(v, from, to)) exchangeSort(v, from, to);
    from = to;
  }
  rebuildKeys(s);
}

void debugListing(const AltState &s) {
  OutFormat("%s: %d items in list at depth %d", "altInstall", int(s.entries.size()), s.depth);
  for (const auto &p : s.entries) {
    if (p->level != 1) ComErrInt(5255012, p->level);
    for (const AltEntry *c = p->saved.get(); c; c = c->saved.get()) {
      if (c->index != p->index) ComErrInt(5255006, c->index);
      if (c->kind != p->kind) ComErrInt(5255008, c->kind);
    }
  }
}

// Stores a copy of the pending record: a Put may complete the record in
// its buffer (a closing corner, say), so the copy gets a buffer that holds
// any record.
void putCopy(int16_t kind, int16_t index, const AltRecord &r) {
  static thread_local std::unique_ptr<uint64_t[]> buffer;
  if (!buffer) buffer = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  std::memcpy(buffer.get(), r.data(), r.size);
  ObjPut(kind, index, buffer.get());
}

// Rewrites references of kind in the records of entries from..end through
// map. Layer references inside held padstacks and nets cannot be rewritten;
// those records hold none that a layer creation could have given them.
void renumberFrom(AltState &s, size_t from, int16_t kind, const std::vector<int16_t> &map) {
  for (size_t i = from; i < s.entries.size(); ++i) {
    AltEntry &e = *s.entries[i];
    if (kind == KIND_LEV && (e.kind == KIND_THRU || e.kind == KIND_NET)) continue;
    if (e.kind == KIND_PINMAP) continue;
    ObjRenumber(kind, map.data(), int16_t(map.size() - 1), e.kind, e.record.data());
  }
}

// A refused creation leaves nothing for the later entries' references to
// name, and a store would refuse the record or keep a dangling number: the
// changes and creations from `from` on that name one of the refused
// provisional indexes are dropped, each with a log line. A record names
// one when rewriting the refused indexes to two different values gives two
// different records.
void dropDependents(AltState &s, size_t from, int16_t kind, const std::vector<int16_t> &map,
                    const std::vector<int16_t> &refused) {
  std::vector<int16_t> probe = map;
  for (int16_t r : refused)
    probe[size_t(r)] = 1;
  const int16_t limit = int16_t(map.size() - 1);
  for (size_t i = from; i < s.entries.size(); ++i) {
    AltEntry &e = *s.entries[i];
    if (e.flags & ALT_DELETE || e.kind == KIND_PINMAP) continue;
    if (kind == KIND_LEV && (e.kind == KIND_THRU || e.kind == KIND_NET)) continue;
    AltRecord a = e.record, b = e.record;
    ObjRenumber(kind, map.data(), limit, e.kind, a.data());
    ObjRenumber(kind, probe.data(), limit, e.kind, b.data());
    if (a.words == b.words) continue;
    e.flags |= ALT_CREATE | ALT_DELETE;
    char line[128];
    std::snprintf(line, sizeof line,
                  "AltPop: object %d of kind %d names a refused new object and is left out",
                  int(e.index), int(e.kind));
    LogStr(line);
  }
}

// Creates the objects of the run of creations of one kind that starts at
// from and stores their records. Each new object takes the next index of
// its store; the references that other entries hold to the provisional
// indexes follow the objects to where they were installed. Returns the end
// of the run, and clears ok when a store refused a creation.
size_t installCreations(AltState &s, size_t from, bool &ok) {
  const int16_t kind = s.entries[from]->kind;
  size_t to = from;
  while (to < s.entries.size() && s.entries[to]->kind == kind &&
         (s.entries[to]->flags & (ALT_CREATE | ALT_DELETE)) == ALT_CREATE)
    ++to;
  if (kind == KIND_ATTR) {
    for (size_t i = from; i < to; ++i)
      AttrPut(static_cast<const Attr *>(s.entries[i]->record.data()));
    return to;
  }
  int16_t top = 0;
  for (size_t i = from; i < to; ++i)
    top = std::max(top, s.entries[i]->index);
  std::vector<int16_t> map(size_t(std::max<int16_t>(top, 0)) + 1);
  for (size_t i = 0; i < map.size(); ++i)
    map[i] = int16_t(i);
  bool moved = false;
  std::vector<int16_t> made(to - from), refused;
  for (size_t i = from; i < to; ++i) {
    AltEntry &e = *s.entries[i];
    const int16_t got = ObjCreate(kind);
    made[i - from] = got;
    if (got <= 0) {
      char line[96];
      std::snprintf(line, sizeof line, "AltPop: the store refused new object %d of kind %d",
                    int(e.index), int(kind));
      LogStr(line);
      ok = false;
      // The new objects of the run that name it lose the reference.
      if (e.index >= 0) map[size_t(e.index)] = 0, moved = true, refused.push_back(e.index);
      continue;
    }
    if (e.index >= 0 && got != e.index) map[size_t(e.index)] = got, moved = true;
  }
  if (!refused.empty()) dropDependents(s, to, kind, map, refused);
  if (moved) renumberFrom(s, from, kind, map);
  for (size_t i = from; i < to; ++i) {
    if (made[i - from] <= 0) continue;
    AltEntry &e = *s.entries[i];
    e.index = made[i - from];
    putCopy(kind, e.index, e.record);
  }
  return to;
}

void deleteObject(AltEntry &e) {
  if (e.kind == KIND_ATTR) {
    Attr a = *static_cast<const Attr *>(e.record.data());
    a.string = 0;
    a.value = 0;
    AttrPut(&a);
    return;
  }
  // The store's delete renumbers the entries that follow (AltRenumber).
  ObjDelete(e.kind, e.index);
}

bool install(AltState &s) {
  if (s.depth != 1) ComErrInt(5255017, s.depth);
  if (kv::DebugLines()) debugListing(s);
  bool ok = true;
  for (size_t i = 0; i < s.entries.size();) {
    AltEntry &e = *s.entries[i];
    const int16_t both = ALT_CREATE | ALT_DELETE;
    if ((e.flags & both) == both) {
      ++i;
    } else if (e.flags & ALT_CREATE) {
      i = installCreations(s, i, ok);
    } else if (e.flags & ALT_DELETE) {
      deleteObject(e);
      ++i;
    } else {
      putCopy(e.kind, e.index, e.record);
      ++i;
    }
  }
  return ok;
}

void putRecord(AltEntry &e, const void *rec, int16_t depth) {
  e.record.assign(rec, recordBytes(e.kind, rec));
  e.level = depth;
}

} // namespace

bool AltIsOpen() {
  const Database *db = CurrentDb();
  return db && db->alt.depth > 0;
}

void AltRead(int16_t kind, int16_t index, void *rec) { AltGet(kind, index, rec); }

void AltRenumber(int16_t kind, const int16_t *map, int16_t count) {
  AltState &s = RequireDb(5255277).alt;
  if (s.depth <= 0) return;
  bool moved = false;
  for (auto &p : s.entries) {
    // The saved versions follow too: a discard brings one back, and it must
    // name the objects as the board now numbers them.
    for (AltEntry *e = p.get(); e; e = e->saved.get()) {
      if (e->kind == kind && e->index >= 1 && e->index <= count && map[e->index] != e->index) {
        e->index = map[e->index];
        moved = true;
      }
      // A pin map entry names objects by id, never by index.
      if (e->kind != KIND_PINMAP) ObjRenumber(kind, map, count, e->kind, e->record.data());
    }
  }
  if (moved) rebuildKeys(s);
}

int16_t AltDepth() { return RequireDb(5255297).alt.depth; }

int16_t AltCount() { return int16_t(RequireDb(5255222).alt.entries.size()); }

const void *AltGetRef(int16_t kind, int16_t index) {
  AltState &s = RequireDb(5255288).alt;
  if (kind != KIND_COMP && kind != KIND_CONN) ComErrInt(5255666, kind);
  if (s.depth > 0)
    if (const AltEntry *e = findEntry(s, kind, index)) return e->record.data();
  if (kind == KIND_COMP) return &CompRef(index);
  s.connCopy.words.assign((sizeof(Conn) + 7) / 8, 0);
  s.connCopy.size = sizeof(Conn);
  ConnGet(index, static_cast<Conn *>(s.connCopy.data()));
  return s.connCopy.data();
}

bool AltHolds(int16_t kind, int16_t index) {
  AltState &s = RequireDb(5255286).alt;
  return s.depth > 0 && findEntry(s, kind, index) != nullptr;
}

int16_t AltFindCreated(int16_t kind, const void *rec,
                       bool (*same)(const void *rec, const void *pending)) {
  AltState &s = RequireDb(5255286).alt;
  if (s.depth <= 0) return 0;
  for (const AltEntry *e : s.created)
    if (e->kind == kind && (e->flags & (ALT_CREATE | ALT_DELETE)) == ALT_CREATE &&
        same(rec, e->record.data()))
      return e->index;
  return 0;
}

int16_t AltCreate(int16_t kind, int16_t storedCount, const void *rec) {
  const int32_t index = int32_t(storedCount) + AltCount() + 1;
  if (index > INT16_MAX) ComErrInt(5255021, kind);
  const int16_t n = AltPut(kind, int16_t(index), 0, rec);
  AltEntry &e = *RequireDb(5255254).alt.entries[size_t(n - 1)];
  if (!(e.flags & ALT_CREATE)) RequireDb(5255254).alt.created.push_back(&e);
  e.flags |= ALT_CREATE;
  return int16_t(index);
}

} // namespace kv

using namespace kv;

extern "C" {

void AltPush() {
  AltState &s = RequireDb(5255241).alt;
  if (s.depth < 0 || s.depth >= ALT_MAX_DEPTH) ComErrInt(5255000, s.depth);
  if (s.depth > 0) {
    ++s.depth;
    return;
  }
  clearEntries(s);
  s.depth = 1;
  if (kv::DebugLines()) OutStr("AltPush: initialized");
}

int AltPop(int commit) {
  AltState &s = RequireDb(5255242).alt;
  if (s.depth <= 0) ComErrInt(5255017, s.depth);
  bool ok = true;
  if (!commit)
    discardLevel(s);
  else if (s.depth >= 2)
    mergeLevel(s);
  else {
    sortEntries(s);
    ok = install(s);
  }
  if (s.depth == 1) clearEntries(s);
  --s.depth;
  return ok ? 1 : 0;
}

int16_t AltPut(int16_t kind, int16_t index, int16_t tag, const void *rec) {
  AltState &s = RequireDb(5255254).alt;
  if (s.depth <= 0) ComErrVoid(5255048);
  if (AltEntry *e = findEntry(s, kind, index)) {
    if (e->tag != tag) {
      ComErrExpect(5255058);
      e->tag = tag;
    }
    if (e->level != s.depth) saveEntry(*e);
    putRecord(*e, rec, s.depth);
    return e->number;
  }
  if (s.entries.size() >= size_t(INT16_MAX)) ComErrInt(5255021, kind);
  auto e = std::make_unique<AltEntry>();
  e->kind = kind;
  e->index = index;
  e->tag = tag;
  putRecord(*e, rec, s.depth);
  e->number = int16_t(s.entries.size() + 1);
  s.byKey.emplace(keyOf(kind, index), s.entries.size());
  s.entries.push_back(std::move(e));
  return int16_t(s.entries.size());
}

int AltGet(int16_t kind, int16_t index, void *rec) {
  AltState &s = RequireDb(5255286).alt;
  if (s.depth > 0)
    if (const AltEntry *e = findEntry(s, kind, index)) {
      copyOut(e->record, rec);
      return 1;
    }
  ObjGet(kind, index, rec);
  return 0;
}

void AltLoad(int16_t number, AltHeader *header, void *rec) {
  AltState &s = RequireDb(5255246).alt;
  const AltEntry &e = entryAt(s, number, 5255030);
  copyOut(e.record, rec);
  *header = AltHeader{.number = e.number,
                      .level = e.level,
                      .kind = e.kind,
                      .index = e.index,
                      .word22 = e.word22,
                      .word24 = e.word24,
                      .tag = e.tag,
                      .flags = e.flags};
}

void AltStore(AltHeader *header, const void *rec) {
  AltState &s = RequireDb(5255263).alt;
  AltEntry &e = entryAt(s, header->number, 5255040);
  if (e.kind != header->kind) ComErrInt(5255071, header->kind);
  if (e.index != header->index) ComErrInt(5255072, header->index);
  if (e.number != header->number) ComErrInt(5255073, header->number);
  if (header->flags & ALT_ANY_TAG)
    header->flags &= int16_t(~ALT_ANY_TAG);
  else if (header->tag != e.tag)
    ComErrExpect(5255074);
  if (e.level != s.depth) saveEntry(e);
  e.record.assign(rec, recordBytes(e.kind, rec));
  e.word22 = header->word22, e.word24 = header->word24;
  if ((header->flags & ALT_CREATE) && !(e.flags & ALT_CREATE)) s.created.push_back(&e);
  e.tag = header->tag, e.flags = header->flags;
  e.level = s.depth;
}

} // extern "C"
