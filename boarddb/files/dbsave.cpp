// The board file writer.
//
// The board header, then the kinds in board order (boarddb/files/board_order.h),
// the order the loader reads them in.
#include <cstring>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/board_get.h"
#include "boarddb/files/board_order.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// The writer's buffers: the record being written, its name fields, and the
// board whose names they are.
struct SaveBuffers {
  RecordBuffer rec;
  uint32_t *fields[NAME_FIELDS_MAX];
  const Database *db; // whose names the handles are
  void *get() { return rec.get(); }
};

// Writes the names of rec as name records, then rec with its name fields
// 0: the names travel only as the name records, and a handle means nothing
// outside the board that made it. So a file does not depend on the order
// in which the board's name table took its texts, and a board saved,
// loaded and saved again gives the same bytes.
void writeNamed(SaveBuffers &b, int16_t kind, void *rec) {
  DbWriteNamed(*b.db, kind, rec, b.fields, NameFields(kind, rec, b.fields));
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

// Connections and obstacles made but never stored are left out of the
// file, and the loader numbers what it reads without gaps: the records
// after a gap come back under smaller numbers. The attributes that name
// such records follow them in the written copy, so the board in memory
// keeps its numbers. number[i] is the number record i has in the file, 0
// for one left out.
struct FileNumbers {
  std::vector<int16_t> conn, obs;

  // Only a full save writes connections and obstacles: a strategy file
  // needs no numbers, and its board need not have built those stores.
  FileNumbers(const Db &h, bool full) {
    if (!full) return;
    conn = numbers(h.connCount, [](int16_t i) { return ConnRef(i) != nullptr; });
    obs = numbers(h.obsCount, [](int16_t i) { return ObsGetRef(i).stored; });
  }

  // Whether record i of kind goes into the file.
  bool written(int16_t kind, int i) const {
    if (kind == KIND_CONN) return conn[size_t(i)] != 0;
    if (kind == KIND_OBS) return obs[size_t(i)] != 0;
    return true;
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

// The pin map entries of each component's pads in the order of the
// components and their footprints' pads: an entry whose component has no
// pad of its name is not written.
void writePinMaps(SaveBuffers &b, const Db &h) {
  for (int c = 1; c <= h.compCount; ++c) {
    const Comp &comp = CompRef(int16_t(c));
    if (comp.footprint == 0 || !PinMapHeld(comp.id)) continue;
    const int16_t pads = SymPads(comp.footprint);
    for (int p = 1; p <= pads; ++p) {
      PinMap &m = *static_cast<PinMap *>(b.get());
      if (PinMapGet(comp.id, SymPadRef(comp.footprint, int16_t(p)).name, &m))
        writeNamed(b, KIND_PINMAP, &m);
    }
  }
}

// The records of one kind. A connection or obstacle made but never stored
// holds nothing to save.
void writeKind(SaveBuffers &b, const BoardKind &k, const Db &h, const FileNumbers &numbers) {
  switch (k.walk) {
  case KindWalk::Single:
    BoardRecordGet(k.kind, 0, b.get());
    writeNamed(b, k.kind, b.get());
    return;
  case KindWalk::Indexed: {
    const int first = BoardKindFirst(k.kind), end = first + BoardKindCount(h, k.kind);
    for (int i = first; i < end; ++i) {
      if (!numbers.written(k.kind, i)) continue;
      BoardRecordGet(k.kind, i, b.get());
      writeNamed(b, k.kind, b.get());
    }
    return;
  }
  case KindWalk::SetAttributes:
    return writeAttributes(b, numbers);
  case KindWalk::PinMaps:
    return writePinMaps(b, h);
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
  b.db = &db;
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
  const FileNumbers numbers(db.hdr, full != 0);
  for (const BoardKind &k : kBoardKinds)
    if (full || k.strategyFile) writeKind(b, k, db.hdr, numbers);
  DbWrite(KIND_EOF, b.get());
  if (!DbCloseFile("w")) {
    LogStrStr("Error writing to file:", name);
    return 0;
  }
  if (db.hdr.flags & DB_FLAG_FATAL_SAVE) RaiseFatal(21999, LangStr(21999));
  if (full) LogStrStr(LangStr(21938), name);
  return 1;
}
