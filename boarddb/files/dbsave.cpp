// The board file writer.
//
// Sections are written in the order the loader reads them: header,
// strategies, layers, padstacks, footprints, packages, components, nets,
// connections, obstacles, texts, notes, colours, report definitions,
// apertures, attributes, error markers, pin maps.
#include <cstring>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// The writer's buffers: the record being written and its name fields.
struct SaveBuffers {
  RecordBuffer rec;
  uint32_t *fields[NAME_FIELDS_MAX];
  void *get() { return rec.get(); }
};

// Writes the names of rec as name records, then rec with its name fields
// 0: the names travel only as the name records, and a handle means nothing
// outside the board that made it. So a file does not depend on the order
// in which the board's name table took its texts, and a board saved,
// loaded and saved again gives the same bytes.
void writeNamed(SaveBuffers &b, int16_t kind, void *rec) {
  int n = NameFields(kind, rec, b.fields);
  for (int i = 0; i < n; ++i) {
    char text[NAME_MAX_SIZE];
    NameLoad(*b.fields[i], 255, text);
    DbWrite(KIND_NAME, text);
    *b.fields[i] = 0;
  }
  DbWrite(kind, rec);
}

// The board header as the file carries it: with the save marker, and
// without the rescale mark, which a loader would take for the older header
// format whose clearances lie one place later.
void writeHeader(SaveBuffers &b) {
  Db &h = *static_cast<Db *>(b.get());
  DbGet(&h);
  if (h.drillCount > DRILL_SIZES) ComErrInt(21976, h.drillCount);
  h.saveMarker = DB_SAVE_MARKER;
  h.rescaleMark = 0;
  writeNamed(b, KIND_DB, &h);
}

// The nine routing strategies in their order, then the placement strategy.
void writeStrategies(SaveBuffers &b) {
  for (int16_t n = 0; n < SF_COUNT; ++n) {
    SfGetNumber(n, static_cast<Sf *>(b.get()));
    DbWrite(KIND_SF, b.get());
  }
  PsGet(static_cast<Ps *>(b.get()));
  DbWrite(KIND_PS, b.get());
}

void writeColours(SaveBuffers &b, const Db &h) {
  for (int i = 1; i <= h.colorCount; ++i) {
    DbColorGet(i, static_cast<Color *>(b.get()));
    DbWrite(KIND_COLOR, b.get());
  }
}

void writeLayers(SaveBuffers &b) {
  for (int16_t s = 0; s < LEV_SLOTS; ++s) {
    LevGet(s, static_cast<Lev *>(b.get()));
    writeNamed(b, KIND_LEV, b.get());
  }
}

void writeBoardRecords(SaveBuffers &b, const Db &h) {
  for (int i = 1; i <= h.thruCount; ++i) {
    ThruGet(i, static_cast<Thru *>(b.get()));
    writeNamed(b, KIND_THRU, b.get());
  }
  for (int i = 1; i <= h.symCount; ++i) {
    SymGet(i, static_cast<Sym *>(b.get()));
    writeNamed(b, KIND_SYM, b.get());
  }
  for (int i = 1; i <= h.packCount; ++i) {
    PackGet(i, static_cast<Pack *>(b.get()));
    writeNamed(b, KIND_PACK, b.get());
  }
  for (int i = 1; i <= h.compCount; ++i) {
    CompGet(i, static_cast<Comp *>(b.get()));
    writeNamed(b, KIND_COMP, b.get());
  }
  for (int i = 1; i <= h.netCount; ++i) {
    NetGet(i, static_cast<Net *>(b.get()));
    writeNamed(b, KIND_NET, b.get());
  }
  // A connection or obstacle made but never stored holds nothing to save.
  for (int i = 1; i <= h.connCount; ++i) {
    if (!ConnRef(i)) continue;
    ConnGet(i, static_cast<Conn *>(b.get()));
    DbWrite(KIND_CONN, b.get());
  }
  for (int i = 1; i <= h.obsCount; ++i)
    if (ObsGet(i, static_cast<Obs *>(b.get())) != 0) writeNamed(b, KIND_OBS, b.get());
  for (int i = 1; i <= h.textCount; ++i) {
    TextGet(i, static_cast<Text *>(b.get()));
    writeNamed(b, KIND_TEXT, b.get());
  }
}

// Notes, colours, report definitions and apertures: what follows the
// board's objects and precedes the attributes.
void writeBoardExtras(SaveBuffers &b, const Db &h) {
  for (int i = 1; i <= h.noteCount; ++i) {
    NoteGet(i, static_cast<char *>(b.get()));
    DbWrite(KIND_NOTE, b.get());
  }
  writeColours(b, h);
  for (int i = 1; i <= h.rptCount; ++i) {
    RptGet(i, static_cast<Rpt *>(b.get()));
    writeNamed(b, KIND_RPT, b.get());
  }
  for (int i = 1; i <= h.appCount; ++i) {
    DbAppGet(i, static_cast<App *>(b.get()));
    DbWrite(KIND_APP, b.get());
  }
}

// Error markers, then the pin map entries of each component's pads in the
// order of the components and their footprints' pads: an entry whose
// component has no pad of its name is not written.
void writeMarkersAndPinMaps(SaveBuffers &b, const Db &h) {
  for (int i = 1; i <= h.errorCount; ++i) {
    DbErrorGet(i, static_cast<Error *>(b.get()));
    DbWrite(KIND_ERROR, b.get());
  }
  for (int c = 1; c <= h.compCount; ++c) {
    const Comp &comp = CompRef(c);
    if (comp.footprint == 0) continue;
    const int16_t pads = SymPads(comp.footprint);
    for (int p = 1; p <= pads; ++p) {
      PinMap &m = *static_cast<PinMap *>(b.get());
      if (PinMapGet(comp.id, SymPadRef(comp.footprint, p).name, &m)) writeNamed(b, KIND_PINMAP, &m);
    }
  }
}

// Connections and obstacles made but never stored are left out of the
// file, and the loader numbers what it reads without gaps: the records
// after a gap come back under smaller numbers. The attributes that name
// such records follow them in the written copy, so the board in memory
// keeps its numbers. number[i] is the number record i has in the file, 0
// for one left out.
struct FileNumbers {
  std::vector<int16_t> conn, obs;

  explicit FileNumbers(const Db &h) {
    conn = numbers(h.connCount, [](int16_t i) { return ConnRef(i) != nullptr; });
    obs = numbers(h.obsCount, [](int16_t i) { return ObsGetRef(i).stored; });
  }

  // Follows a reference to a record of kind; false when it names a record
  // that is left out, whose attributes a delete would clear as well. A
  // reference outside the table is no record's and stays as it is.
  bool follow(uint8_t kind, int16_t &ref) const {
    const std::vector<int16_t> *map = kind == KIND_CONN ? &conn : kind == KIND_OBS ? &obs : nullptr;
    if (!map || ref < 1 || size_t(ref) >= map->size()) return true;
    ref = (*map)[size_t(ref)];
    return ref != 0;
  }

private:
  template <class Stored> static std::vector<int16_t> numbers(int16_t count, Stored stored) {
    std::vector<int16_t> map(size_t(count < 0 ? 0 : count) + 1, 0);
    int16_t next = 0;
    // An int: a count may be the last 16-bit index.
    for (int i = 1; i <= count; ++i)
      if (stored(int16_t(i))) map[size_t(i)] = ++next;
    return map;
  }
};

// Every set attribute, oldest first: the loader stores them in file order,
// each as the newest, so the board it loads lists them as this one does.
void writeAttributes(SaveBuffers &b, const FileNumbers &numbers) {
  for (const Attr &a : RequireDb(21901).attrs.list) {
    if (a.string == 0 && a.value == 0) continue;
    Attr &copy = *static_cast<Attr *>(b.get());
    copy = a;
    if (!numbers.follow(copy.ownerKind, copy.owner) || !numbers.follow(copy.secondKind, copy.sub))
      continue;
    writeNamed(b, KIND_ATTR, b.get());
  }
}

// Layers and padstacks that were never stored (the defaults a new board
// starts with) get their ids before they are written, as every stored
// record has: otherwise the next load would give them ids, and the board
// saved again would differ from the file it was loaded from. Giving ids
// does not mark the board changed.
void giveIds(Database &db) {
  const uint16_t changed = db.hdr.changed;
  for (int16_t l = 0; l < LEV_SLOTS; ++l) {
    Lev lev;
    LevGet(l, &lev);
    if (lev.id == 0) LevPut(l, &lev);
  }
  for (int t = 1; t <= db.hdr.thruCount; ++t) {
    Thru thru;
    ThruGet(t, &thru);
    if (thru.id == 0) ThruPut(t, &thru);
  }
  db.hdr.changed = changed;
}

// A save left by a fatal error leaves no file behind.
struct WriteGuard {
  ~WriteGuard() { DbAbandonWrite(); }
};

} // namespace
} // namespace kv

using namespace kv;

extern "C" int16_t DbSave(const char *name, int16_t full) {
  Database &db = RequireDb(21901);
  SaveBuffers b;
  DbRepair();
  DbFixIds();
  giveIds(db);
  if (!DbOpenFile(name, "w")) {
    LogStrStr("Error opening file:", name);
    return 0;
  }
  WriteGuard guard;
  DbWrite(KIND_HEADER, b.get());
  if (full) writeHeader(b);
  writeStrategies(b);
  writeLayers(b);
  if (full) {
    writeBoardRecords(b, db.hdr);
    writeBoardExtras(b, db.hdr);
    writeAttributes(b, FileNumbers(db.hdr));
    writeMarkersAndPinMaps(b, db.hdr);
  } else {
    writeColours(b, db.hdr);
  }
  DbWrite(KIND_EOF, b.get());
  if (!DbCloseFile("w")) {
    LogStrStr("Error writing to file:", name);
    return 0;
  }
  if (db.hdr.flags & DB_FLAG_FATAL_SAVE) RaiseFatal(21999, LangStr(21999));
  if (full) LogStrStr(LangStr(21938), name);
  return 1;
}
