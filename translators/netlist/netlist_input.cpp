// The netlist extractors' input and name hash.
#include "translators/netlist/netlist_input.h"

namespace netlist {
namespace {

Input g_in;

} // namespace

Input &In() { return g_in; }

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

int NameIndex::Find(std::string_view name) const {
  auto found = newest.find(name);
  return found == newest.end() ? -1 : found->second;
}

int NameIndex::Add(std::string_view name) {
  int e = int(names.size());
  int b = NameHash(name);
  names.emplace_back(name);
  next.push_back(head[b]);
  head[b] = e;
  newest.insert_or_assign(names.back(), e);
  return e;
}

} // namespace netlist
