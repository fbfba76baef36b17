// The name table: number coding, packing, and stored strings behind a hash
// index.
//
// Stored strings are numbered in the order they are first stored and their
// handles are 65536 + that number, so no page ceiling bounds the table and
// no handle can be mistaken for a packed or a number-coded one.
#include "boarddb/core/name.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "boarddb/core/database.h"
#include "boarddb/services/error.h"
#include "boarddb/services/str.h"

namespace kv {
namespace {

constexpr int NAME_MAX_CHARS = 255;

// 30001 + value for a number-coded string, else 0.
uint32_t numberCode(std::string_view s) {
  if (s.empty() || s.size() > 6) return 0;
  for (char c : s)
    if (c < '0' || c > '9') return 0;
  if (s == "0") return 30001;
  if (s[0] == '0') return 0;
  long v = std::stol(std::string(s));
  return v <= 30000 ? uint32_t(30001 + v) : 0;
}

uint32_t packCode(std::string_view s) {
  uint32_t h = 0;
  for (size_t i = 0; i < 4; ++i)
    h = (h << 8) | (i < s.size() ? uint8_t(s[i]) : 0);
  return h;
}

// The handle of a string that needs no storage, else 0.
uint32_t codedHandle(std::string_view s) {
  if (uint32_t h = numberCode(s)) return h;
  if (!s.empty() && s.size() <= 4) return packCode(s);
  return 0;
}

// The text of h; fatal for a stored handle the table does not hold.
std::string handleText(const Database &db, uint32_t h) {
  if (h == 0) return {};
  if (h >= NAME_STORED_END) {
    char b[5] = {char(h >> 24), char(h >> 16), char(h >> 8), char(h), 0};
    return std::string(b);
  }
  if (h < NAME_STORED_FIRST) return std::to_string(int32_t(h) - 30001);
  uint32_t i = h - NAME_STORED_FIRST;
  if (i >= db.names.strings.size()) ComErrLong(5221052, int32_t(i));
  return db.names.strings[i];
}

} // namespace

void NameInit() { RequireDb(5221301).names = NameStore{}; }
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

} // namespace kv

using namespace kv;

extern "C" {

uint32_t NameFind(const char *s) {
  Database &db = RequireDb(5221304);
  std::string_view v(s ? s : "");
  if (v.empty()) return 0;
  if (uint32_t h = codedHandle(v)) return h;
  if (!db.names.built) return 0;
  auto it = db.names.index.find(v);
  return it == db.names.index.end() ? 0 : it->second;
}

uint32_t NameCreate(const char *s) {
  Database &db = RequireDb(5221303);
  db.names.built = true;
  std::string_view v(s ? s : "");
  if (uint32_t h = NameFind(s)) return h;
  if (v.empty()) return 0;
  if (v.size() > NAME_MAX_CHARS) ComErrLong(5221045, int32_t(v.size()));
  size_t n = db.names.strings.size();
  if (NAME_STORED_FIRST + n >= NAME_STORED_END) {
    ComErrRam(5221010);
    ComErrLong(5221010, int32_t(n));
  }
  const std::string &stored = db.names.strings.emplace_back(v);
  uint32_t h = NAME_STORED_FIRST + uint32_t(n);
  db.names.index.emplace(std::string_view(stored), h);
  return h;
}

void NameLoad(uint32_t h, int16_t limit, char *buf) {
  Database &db = RequireDb(5221305);
  std::string t = handleText(db, h);
  if (t.size() > NAME_MAX_CHARS) ComErrLong(5221054, int32_t(t.size()));
  if (limit < NAME_MAX_CHARS && limit >= 0 && t.size() > size_t(limit)) t.resize(size_t(limit));
  std::memcpy(buf, t.c_str(), t.size() + 1);
}

char *NameStr(uint32_t h) {
  RequireDb(5221306);
  char *b = StrTemp();
  NameLoad(h, NAME_MAX_CHARS, b);
  return b;
}

} // extern "C"
