// The FutureNet extractor's component, gate and part tables.
//
// Every table is indexed so that a run over a large netlist stays linear:
// components by name in the name hash's buckets (whose walk order decides
// which entry names a component that has no gate entry), gates by base
// name, by number and by base name and part, parts by name, and pins by
// name or number.
#include "translators/netlist/futurenet_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/futurenet_texts.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/netlist_run.h"
#include "translators/netlist/write_behind.h"

namespace futurenet {
namespace {

// Whole keys (a name, or a name joined to a part or an entry number) to a
// number, in one flat table of open slots (a power of two, at most half
// full) with the keys' bytes in one store: a large netlist adds a key for
// nearly every pin, and a node and a string per key cost more than the
// rest of the run. A slot keeps the high bits of its key's hash, so a probe
// compares bytes only when those agree.
struct KeyTable {
  struct Slot {
    size_t offset = 0;
    uint32_t length = UINT32_MAX; // UINT32_MAX: an empty slot
    uint32_t tag = 0;
    int value = 0;
  };
  std::vector<Slot> slots;
  std::string bytes;
  size_t used = 0;

  // The number of key; null when it has none.
  const int *Find(std::string_view key) const { return Find(key, hashOf(key)); }
  // Find of a key whose hash is known: a name's, as its name key has it.
  const int *Find(std::string_view key, uint64_t hash) const {
    if (slots.empty()) return nullptr;
    const Slot &s = slots[probe(key, hash)];
    return s.length == UINT32_MAX ? nullptr : &s.value;
  }
  // Gives key the number value unless it has one: true when it was added.
  bool Insert(std::string_view key, int value) { return FindOrInsert(key, value).second; }
  // Insert from the one probe that Find would make: the number key has
  // (value when it had none), and whether it was added. The number stays
  // where it is until the next insertion.
  std::pair<int *, bool> FindOrInsert(std::string_view key, int value) {
    if (2 * (used + 1) > slots.size()) grow();
    const uint64_t hash = hashOf(key);
    Slot &s = slots[probe(key, hash)];
    if (s.length != UINT32_MAX) return {&s.value, false};
    s = Slot{bytes.size(), uint32_t(key.size()), uint32_t(hash >> 32), value};
    bytes.append(key);
    ++used;
    return {&s.value, true};
  }

  // The name table's hash, made for keys of a few bytes as these are.
  static uint64_t hashOf(std::string_view key) { return netlist::NameIndex::Key(key).hash; }

private:
  std::string_view keyOf(const Slot &s) const { return {bytes.data() + s.offset, s.length}; }
  // The slot of key, or the empty slot where it would go.
  size_t probe(std::string_view key, uint64_t hash) const {
    const size_t mask = slots.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
      const Slot &s = slots[i];
      if (s.length == UINT32_MAX || (s.tag == tag && keyOf(s) == key)) return i;
    }
  }
  void grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    const size_t mask = slots.size() - 1;
    for (const Slot &s : old) {
      if (s.length == UINT32_MAX) continue;
      size_t i = size_t(hashOf(keyOf(s))) & mask;
      while (slots[i].length != UINT32_MAX)
        i = (i + 1) & mask;
      slots[i] = s;
    }
  }
};

// Pairs of two 32-bit numbers, in one flat table of open slots as above.
struct PairSet {
  std::vector<uint64_t> slots; // kEmpty or a pair
  size_t used = 0;
  static constexpr uint64_t kEmpty = UINT64_MAX;

  // Adds the pair (a, b): true when it was not there. a is below 2^31, so
  // no pair is kEmpty.
  bool Insert(uint32_t a, uint32_t b) {
    if (2 * (used + 1) > slots.size()) grow();
    const uint64_t key = uint64_t(a) << 32 | b;
    uint64_t &s = slots[find(key)];
    if (s == key) return false;
    s = key;
    ++used;
    return true;
  }

private:
  static uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  size_t find(uint64_t key) const {
    const size_t mask = slots.size() - 1;
    for (size_t i = size_t(mix(key)) & mask;; i = (i + 1) & mask)
      if (slots[i] == key || slots[i] == kEmpty) return i;
  }
  void grow() {
    std::vector<uint64_t> old = std::move(slots);
    slots.assign(old.empty() ? 256 : old.size() * 2, kEmpty);
    for (uint64_t key : old)
      if (key != kEmpty) slots[find(key)] = key;
  }
};

// A component entry's number (the component it is written as) and part
// entry of its pin names (0 none) are kept apart from the rest of it, in
// CompPins by entry: every pin of a large netlist looks them up, and the
// small records of all the entries stay in the cache together.
struct CompEntry {
  int part = 0;          // in Tables::parts
  bool reported = false; // its own renaming has been reported
};

struct GateEntry {
  std::string base, part;
  int number = 0;
};

struct SymEntry {
  std::string part;
  int pinCount = 0;
};

struct Tables {
  netlist::NameIndex compNames; // entry e is comps[e] and ids[e]
  std::vector<CompEntry> comps;
  // The parts of the component entries, each text once: a netlist names
  // few parts for many components, and a text per entry would make the
  // entries several times as large.
  netlist::NameIndex parts;
  int lastPart = -1; // the part of the newest entry: the next one's, mostly
  std::vector<CompPins> ids;
  int compCount = 0;
  // The first entry of every base name and part that can take gates, by
  // gateKey.
  KeyTable firstGate;
  std::vector<GateEntry> gates;
  KeyTable gateByBase;
  std::vector<int> gateByNumber; // the first gate entry of a number, -1 none
  // Whether a number has a gate entry, a bit a number: every pin asks, and
  // most components have none; the bits of them all stay in the cache.
  std::vector<bool> merged;
  // Pins written for a merged component: by gate entry and name (pinKey),
  // and by gate entry and number.
  KeyTable namedPins;
  PairSet numberedPins;
  // By gate entry, a bit for each numbered pin below 64 that was written:
  // nearly every pin of a merged component is one, and a word per package
  // stays in the cache where a table of every pin would not. Other numbers
  // go to numberedPins.
  std::vector<uint64_t> smallPins;
  std::vector<SymEntry> syms = std::vector<SymEntry>(1); // entries from 1
  KeyTable symByPart;
  KeyTable symPins;     // by pinKey of the part entry and the pin name
  bool written = false; // the component records are in the file
  std::string key;      // where keys are put together
};

Tables g;

// The gate entry of component number, -1 when it has none.
int gateOfNumber(int number) {
  if (number < 0 || size_t(number) >= g.merged.size() || !g.merged[size_t(number)]) return -1;
  return g.gateByNumber[size_t(number)];
}

// The key of a name of one table's entry (a part's pin, a gate's pin): the
// entry's four bytes, then the name.
std::string_view pinKey(int entry, std::string_view name) {
  g.key.clear();
  const uint32_t e = uint32_t(entry);
  for (int i = 0; i < 4; ++i)
    g.key += char(e >> (8 * i) & 0xFF);
  g.key.append(name);
  return g.key;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The key of a designator that may merge: its text less the final letter,
// and the part. Empty when it can never merge.
std::string_view gateKey(std::string_view name, std::string_view part) {
  if (name.size() < 2 || !isLetter(name.back())) return {};
  g.key.assign(name.substr(0, name.size() - 1));
  g.key += '\0';
  g.key.append(part);
  return g.key;
}

// The status lines of a merged gate: its package's first gate, every other.
NameText<10241, 2> firstGateText;
NameText<10240, 2> gateText;
// The counted error of a second definition.
NameText<10272, 1> twiceText;

// The log line and the status line of a merged gate: from and to are
// handed over as one text, a NUL between them.
void renamedNow(int line, int first, std::string_view fromAndTo) {
  const char *from = fromAndTo.data(), *to = from + std::strlen(from) + 1;
  char text[512];
  // The log line of every merged gate, "Comp FROM renamed to TO": put
  // together as the messages are filled, bound and all, from its parts.
  const char *const names[] = {from, to};
  size_t at = 0;
  constexpr size_t kRoom = sizeof text - 1;
  constexpr std::string_view kComp = "Comp ", kRenamed = " renamed to ";
  kv::msgput::append(text, kRoom, at, kComp.data(), kComp.size());
  kv::msgput::append(text, kRoom, at, from, std::strlen(from));
  kv::msgput::append(text, kRoom, at, kRenamed.data(), kRenamed.size());
  kv::msgput::append(text, kRoom, at, to, std::strlen(to));
  kv::msgput::finish(text, sizeof text, at);
  LogStr(text);
  if (first)
    firstGateText.Fill(text, sizeof text, names);
  else
    gateText.Fill(text, sizeof text, names);
  tr::Status(line, text);
}

void reportRenaming(uint16_t line, const char *from, const char *to, bool first) {
  // Names are tokens, and a merged one is no longer than its gate's.
  char both[2 * netlist::kTokenMax + 2];
  static_assert(sizeof both <= netlist::kBehindTextMax);
  const size_t a = strnlen(from, netlist::kTokenMax), b = strnlen(to, netlist::kTokenMax);
  std::memcpy(both, from, a);
  both[a] = '\0';
  std::memcpy(both + a + 1, to, b);
  both[a + 1 + b] = '\0';
  netlist::Behind(&renamedNow, line, first, std::string_view(both, a + 1 + b));
}

int entryOf(std::string_view name) { return g.compNames.Find(name); }

// A merge must leave every written name one component's: the base name may
// not be a component's already (U1 beside U1A and U1B, or a package of
// another part merged under it first), and a component already written
// under its own name cannot be renamed, so a gate defined after it stays a
// component of its own.
bool mayMerge(const char *name, int number, const std::string &firstName, const std::string &base) {
  const char *why = nullptr;
  // One key for both lookups; the component is looked up by the text up to
  // a NUL, as always.
  const netlist::NameKey key = netlist::NameIndex::Key(base);
  const int *gate = g.gateByBase.Find(base, key.hash);
  const std::string_view upToNul(base.c_str());
  const int named =
      upToNul.size() == base.size() ? g.compNames.Find(key) : g.compNames.Find(upToNul);
  if ((named >= 0 && g.ids[size_t(named)].number != number) ||
      (gate && g.gates[size_t(*gate)].number != number))
    why = "is a component of its own";
  else if (g.written && gateOfNumber(number) < 0)
    why = "is written already";
  if (!why) return true;
  if (kv::DebugLines())
    OutFormat("checkCompGate: %s not merged into %s: %s %s", name, firstName.c_str(), base.c_str(),
              why);
  return false;
}

void InsertGateTable(const char *base, const char *part, int number, int firstEntry);

// The number of the component that name joins as a gate of part, the first
// gate of its base name and part being entry firstEntry, or 0 (the merge is
// reported on status lines 5 and 6 and in the log).
int checkCompGate(const char *name, const char *part, int firstEntry) {
  CompEntry &first = g.comps[size_t(firstEntry)];
  const int number = g.ids[size_t(firstEntry)].number;
  const std::string firstName(g.compNames.Name(firstEntry));
  std::string base = firstName.substr(0, firstName.size() - 1);
  if (!mayMerge(name, number, firstName, base)) return 0;
  reportRenaming(6, name, base.c_str(), false);
  if (!first.reported) {
    reportRenaming(5, firstName.c_str(), base.c_str(), true);
    first.reported = true;
  }
  InsertGateTable(base.c_str(), part, number, firstEntry);
  if (kv::DebugLines()) OutFormat("checkCompGate: %s %s", name, base.c_str());
  return number;
}

// Records a merged component under its base name, unless one is recorded
// under that name already. firstEntry is its first gate's entry: until now
// the only entry of that number, as every later one is a merge recorded
// here first, and so the only one whose gate entry is to be set.
void InsertGateTable(const char *base, const char *part, int number, int firstEntry) {
  const int index = int(g.gates.size());
  if (!g.gateByBase.Insert(base, index)) return;
  g.gates.push_back(GateEntry{base, part, number});
  g.smallPins.push_back(0);
  if (size_t(number) >= g.gateByNumber.size()) {
    g.gateByNumber.resize(size_t(number) + 1, -1);
    g.merged.resize(size_t(number) + 1, false);
  }
  if (g.gateByNumber[size_t(number)] < 0) {
    g.gateByNumber[size_t(number)] = index;
    g.merged[size_t(number)] = true;
    g.ids[size_t(firstEntry)].gate = index;
  }
  if (kv::DebugLines()) OutFormat("InsertGateTable: name %s %ld", base, long(number));
}

} // namespace

void TablesReset() {
  g = Tables{};
  firstGateText.Reset();
  gateText.Reset();
  twiceText.Reset();
}

bool LoadTableTexts() {
  const bool first = firstGateText.Load(), other = gateText.Load(), twice = twiceText.Load();
  return first && other && twice;
}

void TablesReserve(uint64_t bytes) {
  // A symbol list with a designator and a part takes some thirty bytes at
  // the least; a larger netlist than most is left to grow its tables.
  constexpr uint64_t kSymbolBytes = 32, kMost = uint64_t(1) << 20;
  const size_t comps = size_t(std::min(bytes / kSymbolBytes, kMost));
  g.comps.reserve(comps);
  g.ids.reserve(comps);
  // The name table's slots are larger and twice as many as the names, so
  // it is sized from what a component takes in a netlist that connects it:
  // its symbol list and the entries of a few pins, some 256 bytes. A file
  // of bare symbol lists grows the table as it goes, as before.
  constexpr uint64_t kComponentBytes = 256;
  g.compNames.Reserve(size_t(std::min(bytes / kComponentBytes, kMost)));
}

int ComponentCount() { return g.compCount; }

namespace {

// The entry of part in the parts list, made when it is new.
int partOf(std::string_view part) {
  if (g.lastPart >= 0 && g.parts.Name(g.lastPart) == part) return g.lastPart;
  const netlist::NameKey key = netlist::NameIndex::Key(part);
  int e = g.parts.Find(key);
  if (e < 0) e = g.parts.Add(key);
  g.lastPart = e;
  return e;
}

void countSecondDefinition(const char *name) {
  char text[512];
  twiceText.Fill(text, sizeof text, {name});
  NetlistCountError(text);
}

// Defines name, which has no entry yet, as a component of part: gives its
// number. nameKey is the name's key, worked out once for its lookup, and
// spot where that lookup found its place.
int createComp(const char *name, const char *part, const netlist::NameKey &nameKey, size_t spot) {
  // The name of a package merged from its gates names that component: it is
  // one more definition of it, and its pins are the package's.
  // The key's hash serves unless the name holds a NUL, where the C string
  // ends.
  const std::string_view upToNul(name);
  if (const int *merged = g.gateByBase.Find(upToNul, upToNul.size() == nameKey.name.size()
                                                         ? nameKey.hash
                                                         : KeyTable::hashOf(upToNul))) {
    const int number = g.gates[size_t(*merged)].number;
    countSecondDefinition(name);
    g.compNames.Add(nameKey, spot);
    g.comps.push_back(CompEntry{partOf(part), true});
    g.ids.push_back(CompPins{number, 0, gateOfNumber(number)});
    return number;
  }
  // The entry this name gets is the next one; it is the first gate of its
  // base name and part unless one was defined before it.
  const int e = int(g.comps.size());
  int number = 0;
  const std::string_view key = gateKey(name, part);
  if (!key.empty()) {
    const auto [first, added] = g.firstGate.FindOrInsert(key, e);
    if (!added) number = checkCompGate(name, part, *first);
  }
  if (number == 0) number = netlist::NextCompNumber(g.compCount);
  g.compNames.Add(nameKey, spot);
  g.comps.push_back(CompEntry{partOf(part), false});
  g.ids.push_back(CompPins{number, 0, gateOfNumber(number)});
  return number;
}

} // namespace

int CompFindCreate(const char *name, const char *part, bool create) {
  if (create) {
    bool known = false;
    return CompDefine(name, part, 0, known);
  }
  const int e = entryOf(name);
  return e >= 0 ? g.ids[size_t(e)].number : 0;
}

int CompDefine(const char *name, const char *part, int symbol, bool &known) {
  return CompDefine(name, netlist::NameIndex::Key(name), part, symbol, known);
}

int CompDefine(const char *name, const netlist::NameKey &nameKey, const char *part, int symbol,
               bool &known) {
  size_t spot = 0;
  const int e = g.compNames.Find(nameKey, spot);
  known = e >= 0;
  if (known) {
    countSecondDefinition(name);
    return g.ids[size_t(e)].number;
  }
  const int number = createComp(name, part, nameKey, spot);
  // The entry just made is the newest of its name.
  if (symbol) g.ids.back().symbol = symbol;
  return number;
}

void CompSetSymbol(const char *name, int symbol) {
  int e = entryOf(name);
  if (e >= 0) g.ids[size_t(e)].symbol = symbol;
}

std::string CompSymbol(const char *name) {
  int e = entryOf(name);
  if (e < 0 || g.ids[size_t(e)].symbol == 0) return {};
  return g.syms[size_t(g.ids[size_t(e)].symbol)].part;
}

int FindSymPin(const char *part, const char *pinName, int counter, bool create) {
  const int *found = g.symByPart.Find(part);
  if (!found) {
    if (!create) return 0;
    const int s = int(g.syms.size());
    g.syms.push_back(SymEntry{part, 1});
    g.symByPart.Insert(part, s);
    g.symPins.Insert(pinKey(s, pinName), 1);
    return s;
  }
  const int s = *found;
  SymEntry &sym = g.syms[size_t(s)];
  if (kv::DebugLines()) OutFormat("FindSymPin: sym %s", sym.part.c_str());
  if (!create) {
    const int *pin = g.symPins.Find(pinKey(s, pinName));
    if (pin && kv::DebugLines()) OutFormat("pin %d %s", counter, pinName);
    return pin ? *pin : 0;
  }
  const auto [pin, added] = g.symPins.FindOrInsert(pinKey(s, pinName), sym.pinCount + 1);
  if (added)
    ++sym.pinCount;
  else if (kv::DebugLines())
    OutFormat("pin %d %s", counter, pinName);
  return s;
}

CompPins CompPinsOf(const netlist::NameKey &name) {
  const int e = g.compNames.Find(name);
  if (e < 0) return {};
  return g.ids[size_t(e)];
}

void PrefetchComp(const netlist::NameKey &name) { g.compNames.Prefetch(name); }

const netlist::NameIndex &ComponentNames() { return g.compNames; }

const CompPins *CompPinsFor(const netlist::NameKey &name) {
  const int e = g.compNames.Find(name);
  if (e < 0) return nullptr;
  const CompPins *pins = &g.ids[size_t(e)];
  __builtin_prefetch(pins);
  return pins;
}

int SymPinNumber(int symbol, const char *pinName) {
  // Part entries are one per part name, so the entry is the one its part
  // name finds; a component without one looks up the empty part name.
  if (symbol <= 0 || size_t(symbol) >= g.syms.size()) return FindSymPin("", pinName, 0, false);
  if (kv::DebugLines()) OutFormat("FindSymPin: sym %s", g.syms[size_t(symbol)].part.c_str());
  const int *pin = g.symPins.Find(pinKey(symbol, pinName));
  if (!pin) return 0;
  if (kv::DebugLines()) OutFormat("pin %d %s", 0, pinName);
  return *pin;
}

int GatePinAdd(int comp, int32_t pinNumber, const char *pinName) {
  const int gate = gateOfNumber(comp);
  return gate < 0 ? 1 : GatePinAddToGate(gate, pinNumber, pinName);
}

int GatePinAddToGate(int gate, int32_t pinNumber, const char *pinName) {
  // By name, not by the number the part's table gives the name: that
  // number is counted apart from the pins given by number, so pin A (the
  // part's first named pin) and pin 1 are two pins.
  if (pinName) return g.namedPins.Insert(pinKey(gate, pinName), 1) ? 1 : 0;
  if (uint32_t(pinNumber) < 64) {
    uint64_t &written = g.smallPins[size_t(gate)];
    const uint64_t bit = uint64_t(1) << pinNumber;
    if (written & bit) return 0;
    written |= bit;
    return 1;
  }
  return g.numberedPins.Insert(uint32_t(gate), uint32_t(pinNumber)) ? 1 : 0;
}

namespace {

// ComponentList's names where the tables hold them: they are written
// straight from there. Where each number's name is held is found first, a
// small number a component, so that the walk over the entries touches
// little memory besides them: a gate entry's base name (-(index + 1)), a
// component entry's own (entry + 1), none yet (0).
using NameAndPart = std::pair<std::string_view, std::string_view>;
std::vector<int> componentSources() {
  std::vector<int> sources(size_t(g.compCount), 0);
  for (size_t number = 1; number < g.gateByNumber.size(); ++number) {
    const int index = g.gateByNumber[number];
    if (index >= 0) sources[number - 1] = -(index + 1);
  }
  g.compNames.Walk([&](int e) {
    int &source = sources[size_t(g.ids[size_t(e)].number - 1)];
    if (source == 0) source = e + 1;
  });
  return sources;
}

// Every number is some entry's; were one not, it would be written unnamed.
NameAndPart nameOf(int source) {
  if (source < 0) {
    const GateEntry &gate = g.gates[size_t(-(source + 1))];
    return {gate.base, gate.part};
  }
  if (source > 0)
    return {g.compNames.Name(source - 1), g.parts.Name(g.comps[size_t(source - 1)].part)};
  return {"", ""};
}

} // namespace

std::vector<std::pair<std::string, std::string>> ComponentList() {
  std::vector<std::pair<std::string, std::string>> list;
  for (const int source : componentSources()) {
    const NameAndPart named = nameOf(source);
    list.emplace_back(named.first, named.second);
  }
  return list;
}

namespace {

// A component record and its names, made where it is decided or behind:
// its name and its part come as one text, the name's length apart.
void componentNow(int number, int nameSize, std::string_view names) {
  tr::WriteName(names.substr(0, size_t(nameSize)));
  tr::WriteName(names.substr(size_t(nameSize)));
  tr::WriteComponent(number);
}

} // namespace

void writeComps() {
  g.written = true;
  const std::vector<int> sources = componentSources();
  for (size_t i = 0; i < sources.size(); ++i) {
    int n = int(i + 1);
    const auto [name, part] = nameOf(sources[i]);
    char names[netlist::kBehindTextMax];
    // A name and its part are tokens.
    const size_t nameSize = std::min(name.size(), sizeof names / 2);
    const size_t partSize = std::min(part.size(), sizeof names / 2);
    std::memcpy(names, name.data(), nameSize);
    std::memcpy(names + nameSize, part.data(), partSize);
    netlist::Behind(&componentNow, n, int(nameSize), std::string_view(names, nameSize + partSize));
    if (kv::DebugLines())
      OutFormat("Comp  %d %.*s part %.*s", n, int(name.size()), name.data(), int(part.size()),
                part.data());
  }
}

} // namespace futurenet
