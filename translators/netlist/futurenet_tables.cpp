// The FutureNet extractor's component, gate and part tables.
//
// Every table is indexed so that a run over a large netlist stays linear:
// components by name in the name hash's buckets (whose walk order decides
// which entry names a component that has no gate entry), gates by base
// name, by number and by base name and part, parts by name, and pins by
// name or number.
#include "translators/netlist/futurenet_tables.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/netlist_run.h"

namespace futurenet {
namespace {

struct CompEntry {
  int number = 0; // the component it is written as
  std::string part;
  int symbol = 0;        // part entry of its pin names, 0 none
  bool reported = false; // its own renaming has been reported
};

struct GateEntry {
  std::string base, part;
  int number = 0;
  std::unordered_set<int32_t> numbered;  // pins written, by number
  std::unordered_set<std::string> named; // pins written, by name
};

struct SymEntry {
  std::string part;
  int pinCount = 0;
  std::unordered_map<std::string, int> pins;
};

struct Tables {
  netlist::NameIndex compNames; // entry e is comps[e]
  std::vector<CompEntry> comps;
  int compCount = 0;
  // The first entry of every base name and part that can take gates.
  std::unordered_map<std::string, int> firstGate;
  std::vector<GateEntry> gates;
  std::unordered_map<std::string, int> gateByBase;
  std::unordered_map<int, int> gateByNumber;             // the first gate entry of a number
  std::vector<SymEntry> syms = std::vector<SymEntry>(1); // entries from 1
  std::unordered_map<std::string, int> symByPart;
  bool written = false; // the component records are in the file
};

Tables g;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The key of a designator that may merge: its text less the final letter,
// and the part. Empty when it can never merge.
std::string gateKey(const std::string &name, const std::string &part) {
  if (name.size() < 2 || !isLetter(name.back())) return {};
  std::string key = name.substr(0, name.size() - 1);
  key += '\0';
  key += part;
  return key;
}

void reportRenaming(uint16_t line, const std::string &from, const std::string &to, bool first) {
  char text[512];
  std::snprintf(text, sizeof text, "Comp %s renamed to %s", from.c_str(), to.c_str());
  LogStr(text);
  if (first)
    kv::MsgFormat<10241>(text, sizeof text, from.c_str(), to.c_str());
  else
    kv::MsgFormat<10240>(text, sizeof text, from.c_str(), to.c_str());
  tr::Status(line, text);
}

int entryOf(const char *name) { return g.compNames.Find(name); }

// A merge must leave every written name one component's: the base name may
// not be a component's already (U1 beside U1A and U1B, or a package of
// another part merged under it first), and a component already written
// under its own name cannot be renamed, so a gate defined after it stays a
// component of its own.
bool mayMerge(const char *name, int number, const std::string &firstName, const std::string &base) {
  const char *why = nullptr;
  auto gate = g.gateByBase.find(base);
  const int named = entryOf(base.c_str());
  if ((named >= 0 && g.comps[size_t(named)].number != number) ||
      (gate != g.gateByBase.end() && g.gates[size_t(gate->second)].number != number))
    why = "is a component of its own";
  else if (g.written && !g.gateByNumber.count(number))
    why = "is written already";
  if (!why) return true;
  if (kv::DebugLines())
    OutFormat("checkCompGate: %s not merged into %s: %s %s", name, firstName.c_str(), base.c_str(),
              why);
  return false;
}

void InsertGateTable(const char *base, const char *part, int number);

// The number of the component that name joins as a gate of part, or 0 (the
// merge is reported on status lines 5 and 6 and in the log).
int checkCompGate(const char *name, const char *part) {
  std::string key = gateKey(name, part);
  if (key.empty()) return 0;
  auto found = g.firstGate.find(key);
  if (found == g.firstGate.end()) return 0;
  CompEntry &first = g.comps[found->second];
  const std::string &firstName = g.compNames.names[found->second];
  std::string base = firstName.substr(0, firstName.size() - 1);
  if (!mayMerge(name, first.number, firstName, base)) return 0;
  reportRenaming(6, name, base, false);
  if (!first.reported) {
    reportRenaming(5, firstName, base, true);
    first.reported = true;
  }
  InsertGateTable(base.c_str(), part, first.number);
  if (kv::DebugLines()) OutFormat("checkCompGate: %s %s", name, base.c_str());
  return first.number;
}

// Records a merged component under its base name, unless one is recorded
// under that name already.
void InsertGateTable(const char *base, const char *part, int number) {
  if (g.gateByBase.count(base)) return;
  int index = int(g.gates.size());
  g.gates.push_back(GateEntry{base, part, number, {}, {}});
  g.gateByBase.emplace(base, index);
  g.gateByNumber.emplace(number, index);
  if (kv::DebugLines()) OutFormat("InsertGateTable: name %s %ld", base, long(number));
}

} // namespace

void TablesReset() { g = Tables{}; }

int ComponentCount() { return g.compCount; }

int CompFindCreate(const char *name, const char *part, bool create) {
  int e = entryOf(name);
  if (e >= 0) {
    if (create) {
      char text[512];
      kv::MsgFormat<10272>(text, sizeof text, name);
      NetlistCountError(text);
    }
    return g.comps[e].number;
  }
  if (!create) return 0;
  // The name of a package merged from its gates names that component: it is
  // one more definition of it, and its pins are the package's.
  auto merged = g.gateByBase.find(name);
  if (merged != g.gateByBase.end()) {
    const int number = g.gates[size_t(merged->second)].number;
    char text[512];
    kv::MsgFormat<10272>(text, sizeof text, name);
    NetlistCountError(text);
    g.compNames.Add(name);
    g.comps.push_back(CompEntry{number, part, 0, true});
    return number;
  }
  int number = checkCompGate(name, part);
  if (number == 0) number = netlist::NextCompNumber(g.compCount);
  e = g.compNames.Add(name);
  g.comps.push_back(CompEntry{number, part, 0, false});
  std::string key = gateKey(name, part);
  if (!key.empty()) g.firstGate.emplace(key, e);
  return number;
}

void CompSetSymbol(const char *name, int symbol) {
  int e = entryOf(name);
  if (e >= 0) g.comps[e].symbol = symbol;
}

std::string CompSymbol(const char *name) {
  int e = entryOf(name);
  if (e < 0 || g.comps[e].symbol == 0) return {};
  return g.syms[g.comps[e].symbol].part;
}

int FindSymPin(const char *part, const char *pinName, int counter, bool create) {
  auto found = g.symByPart.find(part);
  if (found == g.symByPart.end()) {
    if (!create) return 0;
    int s = int(g.syms.size());
    g.syms.push_back(SymEntry{part, 1, {{pinName, 1}}});
    g.symByPart.emplace(part, s);
    return s;
  }
  SymEntry &sym = g.syms[found->second];
  if (kv::DebugLines()) OutFormat("FindSymPin: sym %s", sym.part.c_str());
  auto pin = sym.pins.find(pinName);
  if (pin != sym.pins.end()) {
    if (kv::DebugLines()) OutFormat("pin %d %s", counter, pinName);
    return create ? found->second : pin->second;
  }
  if (!create) return 0;
  sym.pins.emplace(pinName, ++sym.pinCount);
  return found->second;
}

int GatePinAdd(int comp, int32_t pinNumber, const char *pinName) {
  auto found = g.gateByNumber.find(comp);
  if (found == g.gateByNumber.end()) return 1;
  GateEntry &gate = g.gates[found->second];
  // By name, not by the number the part's table gives the name: that
  // number is counted apart from the pins given by number, so pin A (the
  // part's first named pin) and pin 1 are two pins.
  bool added = pinName ? gate.named.insert(pinName).second : gate.numbered.insert(pinNumber).second;
  return added ? 1 : 0;
}

std::vector<std::pair<std::string, std::string>> ComponentList() {
  std::vector<std::pair<std::string, std::string>> list(size_t(g.compCount));
  std::vector<bool> named(size_t(g.compCount), false);
  for (const auto &[number, index] : g.gateByNumber) {
    list[size_t(number - 1)] = {g.gates[size_t(index)].base, g.gates[size_t(index)].part};
    named[size_t(number - 1)] = true;
  }
  g.compNames.Walk([&](int e) {
    size_t n = size_t(g.comps[size_t(e)].number - 1);
    if (named[n]) return;
    list[n] = {g.compNames.names[size_t(e)], g.comps[size_t(e)].part};
    named[n] = true;
  });
  return list;
}

void writeComps() {
  g.written = true;
  auto list = ComponentList();
  for (size_t i = 0; i < list.size(); ++i) {
    int n = int(i + 1);
    tr::WriteName(list[i].first.c_str());
    tr::WriteName(list[i].second.c_str());
    tr::WriteComponent(n);
    if (kv::DebugLines())
      OutFormat("Comp  %d %s part %s", n, list[i].first.c_str(), list[i].second.c_str());
  }
}

} // namespace futurenet
