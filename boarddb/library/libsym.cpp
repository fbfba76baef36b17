// Library footprints: the footprint lookup across libraries, its name
// index, and the reader that takes one footprint out of a library file.
#include "boarddb/library/libsym.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/library/copy.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int32_t kErrNoDb = 5242403;
constexpr size_t kPendingMax = 4002;

// ---- The footprint names of each library --------------------------------

// A file is the same as when it was indexed while its time and size are.
struct FileStamp {
  std::filesystem::file_time_type time{};
  uintmax_t size = 0;
  bool operator==(const FileStamp &) const = default;
};

struct LibraryNames {
  FileStamp stamp;
  std::unordered_set<std::string> names; // case folded; empty when it does not load
};

std::unordered_map<std::string, LibraryNames> g_libraries;

FileStamp stampOf(const std::string &path) {
  std::error_code ec;
  FileStamp s;
  s.time = std::filesystem::last_write_time(path, ec);
  s.size = std::filesystem::file_size(path, ec);
  return s;
}

void readNames(const std::string &path, LibraryNames &lib) {
  lib.names.clear();
  const int16_t previous = CurrentDb() ? DbCurrent() : 0;
  if (DbLoadLib(path.c_str())) {
    const int16_t count = CurrentDb()->hdr.symCount;
    for (int16_t i = 1; i <= count; ++i) {
      SymHeader h;
      SymGetHeader(i, &h);
      lib.names.insert(FoldCase(NameStr(h.name)));
    }
    DbClose();
  }
  if (previous) DbSelect(previous);
}

// ---- One footprint out of a library file --------------------------------

// The read channel is closed on every way out.
struct ReadGuard {
  bool open = false;
  ~ReadGuard() {
    if (open) DbCloseFile("r");
  }
};

struct SymRead {
  RecordBuffer rec;
  std::string want; // the footprint's name, case folded
  std::vector<std::string> pending;
  uint32_t *fields[NAME_FIELDS_MAX];
  int16_t levSlot = -1;
  int16_t thruRead = 0, fileVias = 0;
  bool haveHeader = false;
  int16_t symRead = 0, compRead = 0; // positions in the file
  int16_t matchedPos = 0;            // the footprint's position in the file
  int16_t newSym = 0;                // and its index in the scratch database
  int16_t matchedComp = 0;           // the last component that uses it
  void *get() { return rec.get(); }
};

// Records before any board header get the default board.
void ensureTables() {
  if (!CurrentDb()->hdr.initialised) DbInit();
}

// Gives the pending names to rec's name fields (missing ones 0) and
// returns how many were pending.
size_t takeNames(SymRead &s, int16_t kind, void *rec) {
  const int n = NameFields(kind, rec, s.fields);
  const size_t have = s.pending.size();
  for (int i = 0; i < n; ++i)
    *s.fields[i] = size_t(i) < have ? NameCreate(s.pending[size_t(i)].c_str()) : 0;
  s.pending.clear();
  return have;
}

void readName(SymRead &s, int32_t size) {
  if (size < 0 || size > int32_t(NAME_MAX_SIZE)) ComErrLong(5243511, size);
  if (s.pending.size() >= kPendingMax) ComErrLong(5243512, int32_t(s.pending.size()));
  s.pending.emplace_back(static_cast<const char *>(s.get()));
}

void readHeader(SymRead &s, int32_t size) {
  if (size != int32_t(DB_SIZE)) ComErrLong(5243502, size);
  if (s.haveHeader || CurrentDb()->hdr.initialised) ComErrVoid(5243503);
  Db &h = *static_cast<Db *>(s.get());
  if (h.layerCount < 1) ComErrInt(5243504, h.layerCount);
  if (h.layerCount > LEV_MAX) ComErrInt(5243505, h.layerCount);
  if (h.DisplayGrid < 0) ComErrLong(5243506, h.DisplayGrid);
  if (h.Grid < 0) ComErrLong(5243507, h.Grid);
  if (h.ViaGrid < 0) ComErrLong(5243508, h.ViaGrid);
  h.initialised = 0;
  h.curSf = 0;
  const bool bulk = h.saveMarker == DB_SAVE_MARKER;
  h.saveMarker = 0;
  // The drill names mean nothing to a footprint.
  for (DrillSize &d : h.drill)
    d.DrlNote = d.DrlTol = 0;
  s.pending.clear();
  s.fileVias = h.viaCount;
  s.haveHeader = true;
  DbPut(&h);
  DbInit();
  if (bulk) DbSetBulk(true);
}

void readLayer(SymRead &s, int32_t size) {
  if (size != int32_t(LEV_SIZE)) ComErrLong(5243501, size);
  ensureTables();
  Lev &l = *static_cast<Lev *>(s.get());
  takeNames(s, KIND_LEV, &l);
  LevPut(++s.levSlot, &l);
}

void readThru(SymRead &s, int32_t size) {
  if (size != int32_t(THRU_SIZE)) ComErrLong(5243521, size);
  ensureTables();
  Thru &t = *static_cast<Thru *>(s.get());
  if (s.pending.size() != 1) ComErrExpect(5243522);
  takeNames(s, KIND_THRU, &t);
  const int16_t index = ++s.thruRead <= s.fileVias ? s.thruRead : ThruCreate();
  ThruPut(index, &t);
}

void readSym(SymRead &s) {
  ensureTables();
  Sym &f = *static_cast<Sym *>(s.get());
  if (s.pending.size() != size_t(f.hdr.pads) + 1) ComErrInt(5243524, f.hdr.pads);
  ++s.symRead;
  // The first footprint of the name is the one; later namesakes are not.
  if (s.matchedPos || FoldCase(s.pending[0]) != s.want) {
    s.pending.clear();
    return;
  }
  takeNames(s, KIND_SYM, &f);
  f.hdr.id = 0;
  s.newSym = SymCreate();
  SymPut(s.newSym, &f);
  s.matchedPos = s.symRead;
}

void readComp(SymRead &s) {
  const Comp &c = *static_cast<const Comp *>(s.get());
  const size_t names = s.pending.size();
  if (names < 1 || names > 3) ComErrLong(5243525, int32_t(names));
  s.pending.clear();
  ++s.compRead;
  if (s.matchedPos && c.footprint == s.matchedPos) s.matchedComp = s.compRead;
}

// An item of the footprint, or of the component remembered, becomes the
// new footprint's.
template <class T> bool ownedByFootprint(const SymRead &s, const T &item) {
  if (!s.matchedPos) return false;
  return item.owner == s.matchedPos || (s.matchedComp && item.owner == -s.matchedComp);
}

void readObs(SymRead &s) {
  Obs &o = *static_cast<Obs *>(s.get());
  if (s.pending.size() != 1) ComErrExpect(5243526);
  if (!ownedByFootprint(s, o)) {
    s.pending.clear();
    return;
  }
  takeNames(s, KIND_OBS, &o);
  o.owner = s.newSym;
  if (o.net > 0) o.net = OBS_NO_NET;
  ObsPut(ObsCreate(), &o);
}

void readText(SymRead &s) {
  Text &t = *static_cast<Text *>(s.get());
  if (s.pending.size() != 1) ComErrExpect(5243528);
  if (!ownedByFootprint(s, t)) {
    s.pending.clear();
    return;
  }
  takeNames(s, KIND_TEXT, &t);
  t.owner = s.newSym;
  TextPut(TextCreate(), &t);
}

// One record; false when the reading ends (the end record).
bool readRecord(SymRead &s, int16_t kind, int32_t size) {
  switch (kind) {
  case KIND_NAME:
    readName(s, size);
    break;
  case KIND_DB:
    readHeader(s, size);
    break;
  case KIND_LEV:
    readLayer(s, size);
    break;
  case KIND_THRU:
    readThru(s, size);
    break;
  case KIND_SYM:
    readSym(s);
    break;
  case KIND_COMP:
    readComp(s);
    break;
  case KIND_OBS:
    readObs(s);
    break;
  case KIND_TEXT:
    readText(s);
    break;
  case KIND_EOF:
    return false;
  case KIND_SF:
  case KIND_PS:
  case KIND_PACK:
  case KIND_NET:
  case KIND_CONN:
  case KIND_NOTE:
  case KIND_COLOR:
  case KIND_ATTR:
  case KIND_RPT:
  case KIND_ERROR:
  case KIND_APP:
  case KIND_PINMAP:
    s.pending.clear();
    break;
  default: // file headers inside the file, the owner-only kinds, unknown kinds
    ComErrInt(5243530, kind);
  }
  return true;
}

// Reads the open file into the current (scratch) database: false when it
// does not begin with a file header or a record cannot be read.
bool readLibrary(SymRead &s) {
  int16_t kind = 0;
  DbRead(&kind, s.get());
  if (kind != KIND_HEADER) return false;
  for (;;) {
    DbRead(&kind, s.get());
    if (kind == 0) return false;
    if (!readRecord(s, kind, DbLastFrame().length)) return true;
  }
}

void closeDatabase(int16_t id) {
  DbSelect(id);
  DbClose();
}

// Frees the section table on every way out.
struct SectionGuard {
  IniTable table;
  ~SectionGuard() { ComIniFreeSection(table); }
};

} // namespace

bool LibHasFootprint(const char *path, const char *name) {
  const FileStamp stamp = stampOf(path);
  auto [entry, fresh] = g_libraries.try_emplace(path);
  if (fresh || !(entry->second.stamp == stamp)) {
    entry->second.stamp = stamp;
    readNames(path, entry->second);
  }
  return entry->second.names.count(FoldCase(name)) != 0;
}

void LibIndexForget() { g_libraries.clear(); }

int16_t DbLoadSymToNewDatabase(const char *name, const char *path) {
  const int16_t caller = RequireDb(kErrNoDb).id;
  ReadGuard file;
  file.open = DbOpenFile(path, "r") != 0;
  if (!file.open) return 0;
  while (const int16_t earlier = DbFindByName(kLibScratchName)) {
    if (earlier == caller) break; // the caller's own board is not closed under it
    closeDatabase(earlier);
    DbSelect(caller);
  }
  CreateDatabase(kLibScratchName);
  const int16_t scratch = DbCurrent();
  auto s = std::make_unique<SymRead>();
  s->want = FoldCase(name);
  const bool ok = readLibrary(*s);
  DbSetBulk(false);
  if (ok) ensureTables();
  // A library without the footprint gives no database that the caller
  // would take it from.
  if (!ok || !s->newSym) {
    closeDatabase(scratch);
    DbSelect(caller);
    return 0;
  }
  DbSelect(caller);
  return scratch;
}

} // namespace kv

extern "C" int16_t DbLoadSym(const char *name, const char *library) {
  using namespace kv;
  const int16_t caller = RequireDb(kErrNoDb).id;
  int16_t scratch = 0;
  // True when the library holds the footprint: the search ends there, even
  // when its reading then fails.
  auto tryLibrary = [&](const char *lib) {
    char path[kPathBufSize];
    if (!SwFindFile(lib, path, sizeof path)) return false;
    if (!LibHasFootprint(path, name)) return false;
    DbSelect(caller);
    scratch = DbLoadSymToNewDatabase(name, path);
    return true;
  };
  if (library && *library) {
    tryLibrary(library);
  } else {
    SectionGuard section;
    ComIniLoadSection("LIBRARY", section.table);
    for (const IniEntry &e : section.table.entries)
      if (tryLibrary(e.value.c_str())) break;
  }
  DbSelect(caller);
  if (!scratch) return 0;
  DbSelect(scratch);
  if (CurrentDb()->hdr.symCount < 1 || SymFind(name) != 1) ComErrVoid(kErrNoDb);
  const int16_t result = DbCopySym(scratch, 1, caller, 0);
  closeDatabase(scratch);
  DbSelect(caller);
  return result;
}
