// The library index and the package pin check against a footprint.
#include "eco/fpindex.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
using frame::StatusLine;
using frame::StatusPrintf;
using frame::WaitCursor;
namespace {

struct IndexEntry {
  std::string key; // the name upper-cased (a to z), the order of the index
  int16_t library;
};

struct FpIndex {
  std::vector<std::string> libraries;
  std::vector<IndexEntry> names;
};
FpIndex g_index;

std::string upper(const char *text) {
  std::string s(text);
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Enters the footprint names of the library at path; false when it does
// not load.
bool indexLibrary(const std::string &path) {
  int16_t back = kv::CurrentDb() ? kv::DbCurrent() : 0;
  bool loaded = kv::DbLoadLib(path.c_str()) == 1;
  if (loaded) {
    Db hdr;
    DbGet(&hdr);
    int16_t library = int16_t(g_index.libraries.size());
    for (int16_t s = 1; s <= hdr.symCount; ++s) {
      SymHeader sym;
      SymGetHeader(s, &sym);
      g_index.names.push_back({upper(NameStr(sym.name)), library});
    }
    g_index.libraries.push_back(path);
    kv::DbClose();
  }
  if (back) kv::DbSelect(back);
  return loaded;
}

} // namespace

void FpIndexForget() { g_index = FpIndex{}; }

void FpIndexLoad() {
  WaitCursor();
  FpIndexForget();
  kv::IniTable table;
  kv::ComIniLoadSection("LIBRARY", table);
  // Every library the section lists is indexed: a fixed table would leave
  // the later ones unsearched without a word.
  for (const kv::IniEntry &entry : table.entries) {
    char path[4096];
    if (!SwFindFile(entry.value.c_str(), path, sizeof path)) continue;
    indexLibrary(path);
  }
  kv::ComIniFreeSection(table);
  std::stable_sort(g_index.names.begin(), g_index.names.end(),
                   [](const IndexEntry &a, const IndexEntry &b) { return a.key < b.key; });
}

void FpIndexFind(const char *name, std::string &path) {
  path.clear();
  std::string key = upper(name);
  auto it = std::lower_bound(g_index.names.begin(), g_index.names.end(), key,
                             [](const IndexEntry &e, const std::string &k) { return e.key < k; });
  if (it != g_index.names.end() && it->key == key) path = g_index.libraries[it->library];
}

int16_t FpFindOrLoad(const char *name, bool &loaded) {
  loaded = false;
  if (int16_t sym = SymFind(name)) return sym;
  std::string path;
  FpIndexFind(name, path);
  if (path.empty()) return 0;
  int16_t sym = DbLoadSym(name, path.c_str());
  loaded = sym != 0;
  return sym;
}

int FpIndexLibraries() { return int(g_index.libraries.size()); }
int FpIndexNames() { return int(g_index.names.size()); }

int FpPinCheck(int16_t pack, int16_t sym) {
  FileBStore &b = FileB();
  if (pack < 1 || pack > b.count(b.pack)) ComErrInt(39267, pack);
  if (pack >= int16_t(b.sym.size()) || !b.sym[pack]) return 1;
  const SymB &pins = *b.sym[pack];
  if (!pins.packageFootprint()) ComErrInt(39285, pack);
  if (!b.pack[pack]) return 1;
  const PackB &old = *b.pack[pack];
  auto footprint = std::make_unique<Sym>();
  SymGet(sym, footprint.get());
  // Name texts live in rotating buffers: keep copies of those used twice.
  std::string fpName = NameStr(footprint->hdr.name);
  std::string packName = NameStr(old.hdr.name);

  // Package-footprint pads by name, in order; each is taken once.
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (size_t k = 0; k < pins.pads.size(); ++k)
    byName[NameStr(pins.pads[k].name)].push_back(k);
  std::vector<bool> consumed(pins.pads.size(), false);

  // A new record of the package's defaults: a pad that no package pin
  // names keeps the default pin of its position.
  auto defaults = std::make_unique<Pack>();
  DbDefault(KIND_PACK, defaults.get(), pack);
  PackB fresh;
  fresh.hdr = defaults->hdr;
  fresh.hdr.name = old.hdr.name;
  fresh.hdr.id = old.hdr.id;
  fresh.hdr.flags = old.hdr.flags;
  fresh.hdr.reserved11 = old.hdr.reserved11;
  fresh.hdr.pins = footprint->hdr.pads;
  fresh.pins.assign(defaults->pin + 1, defaults->pin + 1 + footprint->hdr.pads);
  // Every free package-footprint pad of the pad's name is taken by it, the
  // last giving the pin: a package that gives one pad's name to two pins
  // is told so, and neither pin counts as one the footprint lacks.
  for (int i = 1; i <= footprint->hdr.pads; ++i) {
    uint32_t padName = footprint->pad[i].name;
    auto it = byName.find(NameStr(padName));
    int found = 0;
    if (it != byName.end()) {
      for (size_t k : it->second) {
        if (consumed[k]) continue;
        if (found++)
          ListLine("Pin \"%s\" in footprint %s is used more than once by package %s\n",
                   NameStr(padName), fpName.c_str(), packName.c_str());
        if (k < old.pins.size()) fresh.pins[i - 1] = old.pins[k];
        consumed[k] = true;
      }
    }
    if (found == 0)
      ListLine("Pin \"%s\" in footprint %s wasn't defined by package %s\n", NameStr(padName),
               fpName.c_str(), packName.c_str());
  }
  int result = 1;
  for (size_t k = 0; k < pins.pads.size(); ++k) {
    if (consumed[k]) continue;
    BothLines("ERROR: Pin \"%s\" in package %s wasn't defined by footprint %s\n",
              NameStr(pins.pads[k].name), packName.c_str(), fpName.c_str());
    CountError();
    result = 0;
  }
  if (fresh.pins.size() != old.pins.size())
    ListLine("Changing package %s from %d pins to %d pins\n", packName.c_str(),
             int(old.pins.size()), int(fresh.pins.size()));
  b.pack[pack] = std::move(fresh);
  return result;
}

} // namespace eco
