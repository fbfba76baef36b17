// The netlist extractors' input and name hash.
#include "translators/netlist/netlist_input.h"

#include <cstring>

namespace netlist {
namespace {

Input &g_in = detail::input;

} // namespace

int NetlistOpen(const char *name, platform::InputRefusal *why) {
  CloseInput();
  g_in.ch = ' ';
  return tr::OpenSource(g_in.source, name, why) ? 1 : 0;
}

bool CloseInput() { return tr::CloseSource(g_in.source); }

void ReadChar() { g_in.ch = tr::GetChar(g_in.source); }

int NameHash(std::string_view name) {
  if (name.empty()) return 0;
  // Wrapping to 16 bits after every step keeps the value the tables were
  // always laid out by; no step ever overflows the wider type.
  auto wrap16 = [](int32_t v) { return int32_t(int16_t(uint16_t(uint32_t(v)))); };
  int32_t h = wrap16(int32_t(int8_t(name[0])) * 311);
  for (size_t i = 1; i < name.size(); ++i)
    h = wrap16(h * 8 + int32_t(int8_t(name[i])));
  return int((h < 0 ? -h : h) % 1031);
}

namespace {

// A hash of the whole name, eight bytes a step. The names are a few
// characters long: a general hash's set-up would cost more than the rest of
// the lookup. Every byte and the length count (the last word, and a short
// name's parts, may overlap what went before); the last steps spread them
// over the low bits (the slot) and the high bits (the tag) alike.
uint64_t load(const char *p, size_t n) {
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

uint64_t wholeHash(std::string_view name) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ULL;
  const char *p = name.data();
  const size_t n = name.size();
  uint64_t h = uint64_t(n) * kMul;
  auto mix = [&](uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      mix(load(p + i, 8));
    mix(load(p + n - 8, 8));
  } else if (n >= 4) {
    mix(load(p, 4) | load(p + n - 4, 4) << 32);
  } else if (n > 0) {
    mix(uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
        uint64_t(uint8_t(p[n - 1])) << 16);
  }
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return h;
}

} // namespace

size_t NameIndex::Probe(std::string_view name, uint64_t hash) const {
  const size_t mask = slots.size() - 1;
  const uint32_t tag = uint32_t(hash >> 32);
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    const Slot &s = slots[i];
    if (s.entry < 0 || (s.tag == tag && names[size_t(s.entry)] == name)) return i;
  }
}

void NameIndex::Grow() {
  std::vector<Slot> old = std::move(slots);
  slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const size_t mask = slots.size() - 1;
  for (const Slot &s : old) {
    if (s.entry < 0) continue;
    size_t i = size_t(wholeHash(names[size_t(s.entry)])) & mask;
    while (slots[i].entry >= 0)
      i = (i + 1) & mask;
    slots[i] = s;
  }
}

int NameIndex::Find(std::string_view name) const {
  if (slots.empty()) return -1;
  return slots[Probe(name, wholeHash(name))].entry;
}

int NameIndex::Add(std::string_view name) {
  const int e = int(names.size());
  const int b = NameHash(name);
  const uint64_t hash = wholeHash(name);
  names.emplace_back(name);
  next.push_back(head[b]);
  head[b] = e;
  if (2 * (used + 1) > slots.size()) Grow();
  Slot &s = slots[Probe(names.back(), hash)];
  if (s.entry < 0) ++used;
  s.entry = e;
  s.tag = uint32_t(hash >> 32);
  return e;
}

} // namespace netlist
