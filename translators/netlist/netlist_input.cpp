// The netlist extractors' input and name hash.
#include "translators/netlist/netlist_input.h"

#include "platform/files.h"

namespace netlist {
namespace {

Input g_in;

constexpr int kCtrlZ = 0x1a;

} // namespace

Input &In() { return g_in; }

int NetlistOpen(const char *name, platform::InputRefusal *why) {
  CloseInput();
  // Binary: the text-mode rules are applied below, the same on every host.
  FILE *f = platform::OpenInput(name ? name : "", why);
  if (!f) return 0;
  g_in = Input{};
  g_in.file = f;
  return 1;
}

bool CloseInput() {
  if (!g_in.file) return false;
  std::fclose(g_in.file);
  g_in.file = nullptr;
  return true;
}

void ReadChar() {
  if (g_in.eof || !g_in.file) {
    g_in.eof = true;
    g_in.ch = kEndOfFile;
    return;
  }
  int c = getc_unlocked(g_in.file);
  if (c == '\r') {
    int after = getc_unlocked(g_in.file);
    if (after == '\n')
      c = '\n';
    else if (after != EOF)
      ungetc(after, g_in.file);
  }
  if (c == EOF || c == kCtrlZ) {
    g_in.eof = true;
    g_in.readError = c == EOF && std::ferror(g_in.file);
    g_in.ch = kEndOfFile;
    return;
  }
  if (c == '\n') ++g_in.line;
  g_in.ch = c;
}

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
  for (int e = head[NameHash(name)]; e >= 0; e = next[e])
    if (names[e] == name) return e;
  return -1;
}

int NameIndex::Add(std::string_view name) {
  int e = int(names.size());
  int b = NameHash(name);
  names.emplace_back(name);
  next.push_back(head[b]);
  head[b] = e;
  return e;
}

} // namespace netlist
