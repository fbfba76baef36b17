// The name table: number coding, packing, and stored strings behind a hash
// index of their whole texts.
//
// Stored strings are numbered in the order they are first stored and their
// handles are 65536 + that number, so no page ceiling bounds the table and
// no handle can be mistaken for a packed or a number-coded one.
#include "boarddb/core/name.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "boarddb/core/codec.h"
#include "boarddb/core/database.h"
#include "boarddb/core/hash.h"
#include "boarddb/services/error.h"
#include "boarddb/services/str.h"

namespace kv {
namespace {

constexpr int NAME_MAX_CHARS = 255;

// The text of h, in coded for a handle that holds its text itself; fatal
// for a stored handle the table does not hold.
std::string_view handleText(const Database &db, uint32_t h, char (&coded)[16]) {
  if (h == 0) return {};
  if (h >= NAME_STORED_END) {
    const char b[4] = {char(h >> 24), char(h >> 16), char(h >> 8), char(h)};
    std::memcpy(coded, b, 4);
    return std::string_view(coded, strnlen(coded, 4));
  }
  if (h < NAME_STORED_FIRST) {
    auto [end, ec] = std::to_chars(coded, coded + sizeof coded, int32_t(h) - 30001);
    return std::string_view(coded, size_t(end - coded));
  }
  uint32_t i = h - NAME_STORED_FIRST;
  if (i >= db.names.strings.size()) ComErrLong(5221052, int32_t(i));
  return db.names.strings[i];
}

constexpr size_t kBlockSize = 1 << 16;
static_assert(kBlockSize > NAME_MAX_CHARS);

// Grows the index to size slots, placing every stored string again.
void growIndex(NameStore &n, size_t size) {
  n.slots.assign(size, NameStore::Slot{});
  const size_t mask = size - 1;
  for (size_t i = 0; i < n.strings.size(); ++i) {
    const uint32_t h = NameHashOf(n.strings[i]);
    size_t at = h & mask;
    while (n.slots[at].number != 0)
      at = (at + 1) & mask;
    n.slots[at] = {uint32_t(i + 1), h};
  }
}

// The slot of text v with hash h: the one that holds it, or the empty slot
// where it belongs. The index must have a slot free.
size_t slotOf(const NameStore &n, std::string_view v, uint32_t h) {
  const size_t mask = n.slots.size() - 1;
  size_t at = h & mask;
  for (; n.slots[at].number != 0; at = (at + 1) & mask)
    if (n.slots[at].hash == h && n.strings[n.slots[at].number - 1] == v) break;
  return at;
}

// Stores v, not held yet, under hash h: its text goes to the newest block.
uint32_t store(NameStore &n, std::string_view v, uint32_t h, size_t at) {
  const size_t number = n.strings.size();
  if (v.size() + 1 > n.freeLeft) {
    n.blocks.emplace_back(new char[kBlockSize]);
    n.free = n.blocks.back().get();
    n.freeLeft = kBlockSize;
  }
  // Most names are short: copied without a call.
  codec::CopyShort(n.free, v.data(), v.size());
  n.free[v.size()] = 0;
  n.strings.emplace_back(n.free, v.size());
  n.free += v.size() + 1;
  n.freeLeft -= v.size() + 1;
  n.slots[at] = {uint32_t(number + 1), h};
  if ((n.strings.size() + 1) * 4 > n.slots.size() * 3) growIndex(n, n.slots.size() * 2);
  return NAME_STORED_FIRST + uint32_t(number);
}

// Room for names more stored strings without the index growing.
void reserve(NameStore &n, size_t names) {
  size_t want = 64;
  while (want * 3 < (n.strings.size() + names + 1) * 4)
    want *= 2;
  if (want > n.slots.size()) growIndex(n, want);
  n.strings.reserve(n.strings.size() + names);
}

} // namespace

void NameInit() {
  Database &db = RequireDb(5221301);
  db.names = NameStore{};
  // The header's counts tell how many records will bring names.
  const Db &c = db.hdr;
  reserve(db.names, size_t(std::max(0, c.compCount * 3 + c.symCount + c.thruCount + c.packCount +
                                           c.netCount + c.obsCount + c.textCount)));
}

void NameClose() { RequireDb(5221302).names = NameStore{}; }

void NameIncrement(char *buf, int16_t limit) {
  RequireDb(5221307);
  if (limit > NAME_MAX_CHARS || limit < 0) ComErrInt(5221058, limit);
  std::string s(buf);
  if (int(s.size()) > limit) {
    s.resize(size_t(limit));
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return;
  }
  int last = int(s.size()) - 1;
  while (last >= 0 && !(s[size_t(last)] >= '0' && s[size_t(last)] <= '9'))
    --last;
  if (last < 0) {
    if (int(s.size()) == limit && !s.empty()) s.pop_back();
    s += '2';
  } else {
    int k = last;
    while (k >= 0 && s[size_t(k)] == '9')
      s[size_t(k--)] = '0';
    if (k >= 0 && s[size_t(k)] >= '0' && s[size_t(k)] <= '8') {
      ++s[size_t(k)];
    } else {
      bool full = int(s.size()) == limit;
      s.insert(size_t(k + 1), 1, '1');
      if (full) s.pop_back();
    }
  }
  std::memcpy(buf, s.c_str(), s.size() + 1);
}

uint32_t NameForRecord(uint32_t name, int32_t id, int16_t index, bool taken,
                       int16_t (*find)(const char *)) {
  char buf[256];
  if (name == 0xFFFFFFFFu) {
    std::snprintf(buf, sizeof buf, "%ld", long(id));
    return NameCreate(buf);
  }
  if (!taken) return name;
  std::snprintf(buf, sizeof buf, "%d", 2 * int(index));
  while (find(buf) != 0)
    NameIncrement(buf, 100);
  return NameCreate(buf);
}

std::string_view NameText(uint32_t h, char (&coded)[16]) {
  return handleText(RequireDb(5221305), h, coded);
}

std::string_view NameTextIn(const Database &db, uint32_t h, char (&coded)[16]) {
  return handleText(db, h, coded);
}

uint32_t NameCreateText(std::string_view v) { return NameCreateIn(RequireDb(5221303).names, v); }

uint32_t NameStoreText(NameStore &names, std::string_view v) {
  return NameStoreHashed(names, v, NameHashOf(v));
}

uint32_t NameStoreHashed(NameStore &names, std::string_view v, uint32_t hash) {
  if (names.slots.empty()) growIndex(names, 64);
  const size_t at = slotOf(names, v, hash);
  if (names.slots[at].number != 0) return NAME_STORED_FIRST + names.slots[at].number - 1;
  if (v.size() > NAME_MAX_CHARS) ComErrLong(5221045, int32_t(v.size()));
  size_t n = names.strings.size();
  if (NAME_STORED_FIRST + n >= NAME_STORED_END) {
    ComErrRam(5221010);
    ComErrLong(5221010, int32_t(n));
  }
  return store(names, v, hash, at);
}

} // namespace kv

using namespace kv;

extern "C" {

uint32_t NameFind(const char *s) {
  Database &db = RequireDb(5221304);
  std::string_view v(s ? s : "");
  if (v.empty()) return 0;
  if (uint32_t h = NameCodedHandle(v)) return h;
  if (!db.names.built || db.names.slots.empty()) return 0;
  const uint32_t n = db.names.slots[slotOf(db.names, v, NameHashOf(v))].number;
  return n == 0 ? 0 : NAME_STORED_FIRST + n - 1;
}

uint32_t NameCreate(const char *s) { return NameCreateText(std::string_view(s ? s : "")); }

void NameLoad(uint32_t h, int16_t limit, char *buf) {
  Database &db = RequireDb(5221305);
  char coded[16];
  std::string_view t = handleText(db, h, coded);
  if (t.size() > NAME_MAX_CHARS) ComErrLong(5221054, int32_t(t.size()));
  if (limit < NAME_MAX_CHARS && limit >= 0 && t.size() > size_t(limit))
    t = t.substr(0, size_t(limit));
  if (!t.empty()) std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = 0;
}

char *NameStr(uint32_t h) {
  RequireDb(5221306);
  char *b = StrTemp();
  NameLoad(h, NAME_MAX_CHARS, b);
  return b;
}

} // extern "C"
