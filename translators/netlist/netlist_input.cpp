// The netlist extractors' input and name hash.
#include "translators/netlist/netlist_input.h"

#include <sys/stat.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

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

uint64_t InputSize() {
  struct stat st;
  if (!g_in.source.file || fstat(fileno(g_in.source.file), &st) != 0) return 0;
  return S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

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

bool NameIndex::sameTail(const Slot &s, const NameKey &key) const {
  return std::memcmp(names.text.data() + names.start[s.mark - 1] + 16, key.name.data() + 16,
                     key.name.size() - 16) == 0;
}

void NameIndex::Reserve(size_t n) {
  size_t size = slotCount() == 0 ? kFewestSlots : slotCount();
  while (size < 2 * n)
    size *= 2;
  if (size > slotCount()) Grow(size);
  // The lists beside the slots grow with every name too: copied again at
  // every doubling, into memory touched for the first time. Names are a few
  // characters long; a longer one only makes the text grow sooner.
  constexpr size_t kNameBytes = 8;
  next.reserve(n);
  names.start.reserve(n + 1);
  names.text.reserve(n * kNameBytes);
}

void NameIndex::Grow(size_t size) {
  TableRoom oldRoom = std::move(room_);
  const Slot *old = static_cast<const Slot *>(oldRoom.data());
  const size_t oldCount = oldRoom.size() / sizeof(Slot);
  room_ = TableRoom(size * sizeof(Slot));
  Slot *table = slots();
  const size_t mask = size - 1;
  for (size_t o = 0; o < oldCount; ++o) {
    const Slot &s = old[o];
    if (s.mark == 0) continue;
    // The slot's head is the name's start: only a longer name is read again.
    const char *text = names.text.data() + names.start[s.mark - 1];
    size_t i = size_t(nameword::wholeHash(text, s.size, s.head)) & mask;
    while (table[i].mark != 0)
      i = (i + 1) & mask;
    table[i] = s;
  }
}

int NameIndex::Find(const NameKey &key, size_t &spot) const {
  spot = kNoSpot;
  if (slotCount() == 0) return -1;
  spot = Probe(key);
  return int(slots()[spot].mark) - 1;
}

int NameIndex::Add(const NameKey &key, size_t spot) {
  const int e = int(names.size());
  const int b = NameHash(key.name);
  next.push_back(head[b]);
  head[b] = e;
  if (2 * (used + 1) > slotCount()) {
    Grow(slotCount() == 0 ? kFewestSlots : 2 * slotCount());
    spot = kNoSpot; // the table was laid anew
  }
  // Probed before the name joins the list, which may move it: key's name
  // may be one of the list's own.
  Slot &s = slots()[spot == kNoSpot ? Probe(key) : spot];
  if (s.mark == 0) ++used;
  s.tag = uint32_t(key.hash >> 32);
  s.mark = uint32_t(e) + 1;
  s.size = key.name.size();
  s.head[0] = key.head[0];
  s.head[1] = key.head[1];
  names.push_back(key.name);
  return e;
}

} // namespace netlist
