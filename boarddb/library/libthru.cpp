// Library padstacks and parts. A padstack is copied out of a library loaded
// whole into a context of its own; the name index spares that load for the
// libraries that do not hold the name.
#include "boarddb/library/libthru.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "boarddb/core/database.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/copy.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

struct LibraryThrus {
  std::filesystem::file_time_type time{};
  uintmax_t size = 0;
  std::unordered_map<std::string, int16_t> names; // case folded -> first padstack
};

std::unordered_map<std::string, LibraryThrus> g_thruIndex;

// The padstack names of the library at path, read again when its file has
// changed since. A library that does not load holds none.
const LibraryThrus &thrusOf(const std::string &path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  const auto size = std::filesystem::file_size(path, ec);
  auto [entry, fresh] = g_thruIndex.try_emplace(path);
  LibraryThrus &lib = entry->second;
  if (!fresh && lib.time == time && lib.size == size) return lib;
  lib.time = time, lib.size = size;
  lib.names.clear();
  const int16_t caller = DbCurrent();
  if (DbLoadLib(path.c_str())) {
    for (int16_t i = CurrentDb()->hdr.thruCount; i >= 1; --i) {
      Thru t;
      ThruGet(i, &t);
      lib.names[FoldCase(NameStr(t.name))] = i; // the first of a name wins
    }
    DbClose();
  }
  DbSelect(caller);
  return lib;
}

// Copies padstack thru of the library at path into database dst.
int16_t copyFromLibrary(const std::string &path, int16_t thru, int16_t dst) {
  if (!DbLoadLib(path.c_str())) {
    DbSelect(dst);
    return 0;
  }
  const int16_t lib = DbCurrent();
  int16_t result = 0;
  if (thru <= CurrentDb()->hdr.thruCount) {
    Thru t;
    ThruGet(thru, &t);
    result = ThruCopyTo(lib, t, dst, 1);
  }
  DbSelect(lib);
  DbClose();
  DbSelect(dst);
  return result;
}

} // namespace

void LibThruIndexForget() { g_thruIndex.clear(); }

} // namespace kv

extern "C" int16_t DbLoadThru(const char *name) {
  using namespace kv;
  const int16_t caller = RequireDb(5242404).id;
  if (!name || !*name) return 0;
  const std::string want = FoldCase(name);
  IniTable section;
  ComIniLoadSection("LIBRARY", section);
  int16_t result = 0;
  for (const IniEntry &e : section.entries) {
    char path[kPathBufSize];
    if (!SwFindFile(e.value.c_str(), path, sizeof path)) continue;
    const LibraryThrus &lib = thrusOf(path);
    auto it = lib.names.find(want);
    if (it == lib.names.end()) continue;
    result = copyFromLibrary(path, it->second, caller);
    break;
  }
  ComIniFreeSection(section);
  DbSelect(caller);
  return result;
}

extern "C" int16_t DbLoadPart(int16_t, Comp *rec) {
  using namespace kv;
  RequireDb(5242405);
  if (!rec || rec->partName == 0) return 0;
  const std::string part = NameStr(rec->partName);
  std::string footprint;
  if (part.empty() || PrtFindFootprint(part.c_str(), footprint) != 1 || footprint.empty()) return 0;
  int16_t sym = SymFind(footprint.c_str());
  if (sym == 0) sym = DbLoadSym(footprint.c_str(), "");
  if (sym <= 0) return 0;
  rec->footprint = sym;
  return 1;
}
