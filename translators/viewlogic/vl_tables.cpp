// The ViewLogic extractor's tables.
#include "translators/viewlogic/vl_tables.h"

#include <unordered_map>
#include <vector>

#include "boarddb/services/aliases.h"
#include "boarddb/services/error.h"

namespace viewlogic {
namespace {

// Codes of the fatal errors: full for an add past the limit, get and put for an index out of range
// in a read or a store.
struct Codes {
  int32_t full, get, put;
};

// One table: entry 0 stands unused, so that an entry's number is its place.
template <typename Entry> struct Table {
  Table(Codes c, int max) : codes(c), limit(max) {}
  Codes codes;
  int limit;
  std::vector<Entry> entries = std::vector<Entry>(1);
  std::unordered_map<uint32_t, int> first; // name handle -> first entry of it

  int count() const { return int(entries.size()) - 1; }
  // The limit is tested before the table grows, so the error carries the number the entry would
  // have had: 32768 for nets. The new entry is blank, and find cannot return it until put gives it
  // a name.
  int add() {
    if (count() >= limit) ComErrLong(codes.full, count() + 1);
    entries.emplace_back();
    return count();
  }
  Entry &at(int index, int32_t code) {
    if (index < 1 || index > count()) ComErrInt(code, int16_t(index));
    return entries[size_t(index)];
  }
  void put(int index, const Entry &record) {
    Entry &e = at(index, codes.put);
    // The old name is compared before the record overwrites it; an unchanged or zero name leaves
    // the index alone.
    if (e.name != record.name && record.name != 0) {
      auto [it, fresh] = first.try_emplace(record.name, index);
      // Names may be stored out of number order: if entry 5 took a name first and entry 2 now
      // takes it too, the index moves from 5 to 2.
      if (!fresh && it->second > index) it->second = index;
    }
    e = record;
  }
  int find(const char *name) const {
    if (count() == 0) return 0;
    uint32_t h = NAMEFIND(name);
    if (h == 0) return 0;
    auto it = first.find(h);
    return it == first.end() ? 0 : it->second;
  }
  void reset() {
    entries.assign(1, Entry{});
    first.clear();
  }
};

Table<VlNetEntry> g_nets{{20304, 20310, 20313}, kNetMax};
Table<VlSymEntry> g_syms{{20316, 20322, 20325}, kSymMax};
Table<VlCompEntry> g_comps{{20328, 20334, 20337}, kCompMax};
// Symbols and components share these nodes and hold places in this vector, so VlTablesInit empties
// all of them together.
std::vector<VlPinNode> g_pins;

} // namespace

void VlTablesInit() {
  g_nets.reset();
  g_syms.reset();
  g_comps.reset();
  g_pins.clear();
}

int VlNetNew() { return g_nets.add(); }
int VlSymNew() { return g_syms.add(); }
int VlCompNew() { return g_comps.add(); }
int VlNetCount() { return g_nets.count(); }
int VlSymCount() { return g_syms.count(); }
int VlCompCount() { return g_comps.count(); }

void VlNetGet(int index, VlNetEntry &record) { record = g_nets.at(index, g_nets.codes.get); }
void VlNetPut(int index, const VlNetEntry &record) { g_nets.put(index, record); }
void VlSymGet(int index, VlSymEntry &record) { record = g_syms.at(index, g_syms.codes.get); }
void VlSymPut(int index, const VlSymEntry &record) { g_syms.put(index, record); }
void VlCompGet(int index, VlCompEntry &record) { record = g_comps.at(index, g_comps.codes.get); }
void VlCompPut(int index, const VlCompEntry &record) { g_comps.put(index, record); }

int VlNetFind(const char *name) { return g_nets.find(name); }
int VlSymFind(const char *name) { return g_syms.find(name); }
int VlCompFind(const char *name) { return g_comps.find(name); }

void VlPinAdd(int &head, uint32_t name, int16_t net) {
  // The node takes the old head as its next before head changes. Places count from 0, which keeps
  // kNoPin (-1) distinct.
  g_pins.push_back(VlPinNode{.next = head, .name = name, .net = net});
  head = int(g_pins.size()) - 1;
}

// The caller stops at kNoPin before calling, as node is not checked. The reference may dangle
// after the next VlPinAdd, which can move the vector.
const VlPinNode &VlPin(int node) { return g_pins[size_t(node)]; }

} // namespace viewlogic
