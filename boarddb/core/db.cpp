// The board header, DbInit, DbRepair, object ids and default records.
#include "boarddb/core/db.h"
#include "boarddb/transform/scale.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/hash.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/reconnect/passes.h"
#include "boarddb/repair/comp_repair.h"
#include "boarddb/repair/stretch.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp_state.h"
#include "boarddb/stores/lev.h"

namespace kv {
namespace {

// Default layer directions of a routing strategy, layers 1 to 30.
constexpr uint8_t kSfDir[LEV_MAX] = {75, 25, 80, 20, 85, 15, 90, 10, 75, 25, 75, 25, 75, 25, 75,
                                     25, 75, 25, 80, 20, 85, 15, 90, 10, 75, 25, 75, 25, 75, 25};

// The number-coded name handle of n: the decimal text of n.
uint32_t numberName(int16_t n) { return uint32_t(30001 + n); }

void defaultSf(Sf &s, int16_t n) {
  s = Sf{};
  std::snprintf(s.N, sizeof s.N, "Sweep %d", int(n));
  s.Diag = 3;
  const uint16_t pass[SF_PASSES] = {0x1012, 0x0001, 0x0012, 0x0012, 0};
  for (int p = 0; p < SF_PASSES; ++p) {
    s.pass[p] = pass[p];
    uint8_t v = p == 4 ? 100 : 50;
    s.Via[p] = s.Retry[p] = s.Limit[p] = v;
    s.Attempts[p] = 50;
  }
  s.layerCount = 2;
  s.enabledCount = 2;
  s.Enabled[1] = s.Enabled[2] = 1;
  for (int l = 1; l < LEV_SLOTS; ++l)
    s.Dir[l] = kSfDir[l - 1];
  for (int l = 0; l < LEV_SLOTS; ++l)
    s.Cost[l] = s.BottleNeck[l] = 50;
  s.BoxWidth = 180;
  s.BoxHeight = 120;
  s.widthPart = 42;
  s.heightPart = 31;
  s.widthPercent = s.heightPercent = 26;
  s.EdgeColor = 16777215;
  s.DirOrder[0] = 1;
  s.DirOrder[1] = 4;
  s.OutlineColor = 16711935;
  s.NameColor = 16777215;
  s.HighlightColor = 16777215;
}

void defaultPs(Ps &p) {
  p = Ps{};
  for (auto &k : p.passKind)
    k = 4;
  p.matrix = 0x100;
}

// Times v must be multiplied by 10 to reach 0.9999; v is above 0.
uint8_t digitsOf(double v) {
  int n = 0;
  while (v < 0.9999 && n < 255) {
    v *= 10;
    ++n;
  }
  return uint8_t(n);
}

// x inch in database units, rounded as the header's repairs round, held
// within the 32-bit range: a header whose inch factor is tiny asks for more
// units than a field holds.
int32_t inchUnits(double inches, double inchFactor) {
  return ClampCoord(inches / inchFactor + 0.4999);
}

// Display scale and the three digit counts (DbPut step 6).
void deriveDisplay(Db &h) {
  switch (h.displayUnit) {
  case DB_UNIT_USER:
    h.displayScale = 1.0 / h.DisplayPrecision;
    break;
  case DB_UNIT_MIL:
    h.displayScale = h.InchFactor * 1000;
    break;
  case DB_UNIT_INCH:
    h.displayScale = h.InchFactor;
    break;
  case DB_UNIT_CM:
    h.displayScale = h.InchFactor * 2.54;
    break;
  case DB_UNIT_MM:
    h.displayScale = h.InchFactor * 25.4;
    break;
  case DB_UNIT_MICRON:
    h.displayScale = h.InchFactor * 25400;
    break;
  case DB_UNIT_DB:
    h.displayScale = 1.0;
    break;
  default:
    ComErrInt(5200084, h.displayUnit);
  }
  double precision = h.DisplayPrecision * h.displayScale;
  if (!(precision > 0)) ComErrVoid(5200086);
  h.precisionDigits = digitsOf(precision);
  if (!(h.displayScale > 0)) ComErrVoid(5200087);
  h.scaleDigits = digitsOf(h.displayScale);
  double inch = (h.flags & DB_FLAG_METRIC) ? h.InchFactor * 2.54 : h.InchFactor;
  if (!(inch > 0)) ComErrVoid(5200088);
  h.inchDigits = digitsOf(inch);
}

// The repair passes DbRepair runs on request, in this order: outlines before
// the reference texts that are fitted into them, connections brought to the
// moved pins before the nets are rebuilt from them.
struct RepairPass {
  uint16_t bit;
  void (*run)();
};
const RepairPass kRepairPasses[] = {
    {DB_FLAG_COMP_INNER_NEED, &CompCreateOutlines}, // component outlines
    {DB_FLAG_REFDES_NEED, &CompCreateRefDes},       // reference texts
    {DB_FLAG_REPAIR, &ConnRepairAll},               // connection repair
    {DB_FLAG_REBUILD_NETS, &NetRebuildAll},         // rebuild every net's connections
    {DB_FLAG_RECONN, &NetReconnAll},                // net reconnection
    {DB_FLAG_JUMPER_REPAIR, &LevJumperRepair},      // jumper repair
};

// The object-id kinds of DbFixIds, in the order it treats them.
struct IdKind {
  int16_t Db::*count;
  int32_t (*idOf)(int16_t);
  void (*renew)(int16_t, int32_t);
};
const IdKind kIdKinds[] = {
    {&Db::compCount, &CompIdOf, &CompRenewId},
    {&Db::netCount, &NetIdOf, &NetRenewId},
    {&Db::obsCount, &ObsIdOf, &ObsRenewId},
    {&Db::textCount, &TextIdOf, &TextRenewId},
};

bool g_fixingIds = false;

// Whether the ids ids[1, n] other than 0 are all different, when that can
// be told from a bitmap over their range: for ids that lie close together,
// as the ids one board hands out do, a bit each costs less than a hash
// table. False when two are the same or the range is too wide to tell.
bool idsDistinct(const std::vector<int32_t> &ids, int n) {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int i = 1; i <= n; ++i) {
    const int32_t id = ids[size_t(i)];
    if (id == 0) continue;
    lo = std::min<int64_t>(lo, id);
    hi = std::max<int64_t>(hi, id);
  }
  if (lo > hi) return true; // no id at all
  const uint64_t range = uint64_t(hi - lo) + 1;
  if (range > 64 * uint64_t(n) + 4096) return false;
  std::vector<uint64_t> bits(size_t(range / 64 + 1), 0);
  for (int i = 1; i <= n; ++i) {
    const int32_t id = ids[size_t(i)];
    if (id == 0) continue;
    const uint64_t at = uint64_t(int64_t(id) - lo);
    uint64_t &word = bits[size_t(at / 64)];
    const uint64_t bit = uint64_t(1) << (at % 64);
    if (word & bit) return false;
    word |= bit;
  }
  return true;
}

} // namespace

void DefaultDb(Db &h) {
  h = Db{};
  std::strcpy(h.name, "Unnamed");
  h.InchFactor = 1.0 / 60000;
  h.UserDiv = 60;
  h.DisplayGrid = 60;
  h.Grid = 1500;
  h.PlaceGrid[0] = h.PlaceGrid[1] = 6000;
  h.BackupInterval = 10;
  h.reserved126 = 26;
  h.layerCount = 26;
  h.viaCount = 1;
  h.thruCount = 100;
  h.symCount = 100;
  h.compCount = 500;
  h.netCount = 1000;
  h.connCount = 5000;
  h.obsCount = 100;
  h.extent[0] = h.extent[1] = COORD_UNSET;
  h.extent[2] = h.extent[3] = -COORD_UNSET;
  for (auto &r : h.Resume)
    r = COORD_UNSET;
  h.BackupSweep = 1;
  h.reserved280 = 1;
  h.DrlChartTextHeight = 6000;
  h.DrlChartLineWidth = 480;
  h.PinTestPoints = 1;
  const int32_t clearance[6] = {1500, 720, 600, 3000, 900, 1200};
  std::memcpy(h.clearance, clearance, sizeof clearance);
}

int32_t DbSize(int16_t kind, const void *rec) {
  if (kind == KIND_HEADER || kind == KIND_NAME || kind == KIND_EOF ||
      (RecordFixedSize(kind) == 0 && kind != KIND_NOTE))
    ComErrInt(21272, kind);
  return int32_t(RecordSize(kind, rec));
}

void DbExtend(int32_t x, int32_t y) {
  Db &h = RequireDb(5200110).hdr;
  if (x < h.extent[0]) h.extent[0] = x;
  if (y < h.extent[1]) h.extent[1] = y;
  if (x > h.extent[2]) h.extent[2] = x;
  if (y > h.extent[3]) h.extent[3] = y;
}

int32_t DbNewId() {
  Db &h = RequireDb(5200111).hdr;
  // A file may set the counter (or an id in use) to the lowest value; the
  // count down then wraps as a 32-bit number would, never by chance.
  h.idCounter = int32_t(uint32_t(h.idCounter) - 1u);
  return h.idCounter;
}

void DbFixIds() {
  Database *db = CurrentDb();
  if (!db) return;
  if (g_fixingIds) ComErrVoid(5200505);
  // Cleared however the walk ends, so a caught fatal error does not leave
  // the operation looking nested.
  struct Running {
    Running() { g_fixingIds = true; }
    ~Running() { g_fixingIds = false; }
  } running;
  // New ids must not collide with any id in use. The walks count in int: a
  // kind may hold 32767 records, the last number an int16_t reaches.
  // The first walk keeps the ids it reads for the second, which reads them
  // afresh only once an id has been renewed: a record stored again may
  // change what others hold.
  std::vector<int32_t> ids[std::size(kIdKinds)];
  for (size_t k = 0; k < std::size(kIdKinds); ++k) {
    const int n = db->hdr.*kIdKinds[k].count;
    ids[k].resize(size_t(std::max(n, 0)) + 1);
    for (int i = 1; i <= n; ++i) {
      ids[k][size_t(i)] = kIdKinds[k].idOf(int16_t(i));
      db->hdr.idCounter = std::min(db->hdr.idCounter, ids[k][size_t(i)]);
    }
  }
  bool renewed = false;
  // The ids of one kind seen so far, in a table of twice the kind's count
  // (id 0 marks an empty slot: such a record has no id to compare).
  std::vector<int32_t> seen;
  for (size_t kind = 0; kind < std::size(kIdKinds); ++kind) {
    const IdKind &k = kIdKinds[kind];
    const int n = db->hdr.*k.count;
    // Ids as read, all different: the walk below would renew none.
    if (!renewed && idsDistinct(ids[kind], n)) continue;
    size_t size = 16;
    while (size < 2 * size_t(std::max(n, 0)))
      size *= 2;
    seen.assign(size, 0);
    // Every id of the kind: a renewed id must be none of them. The counter
    // lies below them all unless it wrapped past the lowest id.
    auto idAt = [&](int i) { return renewed ? k.idOf(int16_t(i)) : ids[kind][size_t(i)]; };
    std::unordered_set<int32_t> inUse;
    for (int i = 1; i <= n; ++i)
      inUse.insert(idAt(i));
    for (int i = 1; i <= n; ++i) {
      const int32_t id = idAt(i);
      if (id == 0) continue; // never stored: no id yet
      size_t at = size_t(HashMix(uint32_t(id))) & (size - 1);
      while (seen[at] != 0 && seen[at] != id)
        at = (at + 1) & (size - 1);
      if (seen[at] == id) {
        int32_t fresh = DbNewId();
        while (fresh == 0 || !inUse.insert(fresh).second)
          fresh = DbNewId();
        k.renew(int16_t(i), fresh);
        renewed = true;
      } else
        seen[at] = id;
    }
  }
}

} // namespace kv

using namespace kv;

extern "C" {

void DbInit() {
  Database &db = RequireDb(5200021);
  if (db.hdr.initialised) ComErrVoid(5200022);
  NameInit();
  AttrInit();
  SfInit();
  PsInit();
  NoteInit();
  LevInit();
  ThruInit();
  PackInit();
  SymInit();
  CompInit();
  NetInit();
  ConnInit();
  ObsInit();
  TextInit();
  DbColorInit();
  RptInit();
  DbAppInit();
  DbErrorInit();
  PinMapInit();
  // Each store sized its table from its count; from now on the counts are
  // the numbers of records, none yet.
  Db &h = db.hdr;
  for (int16_t Db::*count : {&Db::noteCount, &Db::symCount, &Db::compCount, &Db::netCount,
                             &Db::connCount, &Db::obsCount, &Db::textCount, &Db::packCount,
                             &Db::colorCount, &Db::rptCount, &Db::errorCount, &Db::appCount})
    h.*count = 0;
  h.thruCount = h.viaCount;
  h.initialised = 1;
  h.changed = 0;
}

void DbGet(Db *hdr) {
  if (Database *db = CurrentDb())
    *hdr = db->hdr;
  else
    DefaultDb(*hdr);
}

void DbPut(Db *hdr) {
  Database &db = RequireDb(5200107);
  Db &h = *hdr;
  const Db &stored = db.hdr;
  if (stored.initialised) {
    if (h.layerCount != stored.layerCount) ComErrInt(5200020, h.layerCount);
    if (h.viaCount != stored.viaCount) ComErrInt(5200022, h.viaCount);
  }
  if (h.initialised) {
    if (h.curSf > 8) ComErrInt(5200024, h.curSf);
    if (h.ViaGrid < 0) ComErrLong(5200025, h.ViaGrid);
    if (h.DisplayGrid < 1) ComErrLong(5200026, h.DisplayGrid);
    if (h.UserDiv < 1) ComErrLong(5200027, h.UserDiv);
  }
  if (h.BackupInterval < 0) h.BackupInterval = 10;
  if (h.UserDiv < 1) h.UserDiv = 1;
  if (h.DisplayGrid < 1) h.DisplayGrid = h.UserDiv;
  if (h.DisplayPrecision < 1) h.DisplayPrecision = h.UserDiv;
  if (!(h.InchFactor > 0)) h.InchFactor = 1.0;
  if (h.UserDiv % 60 == 0)
    h.flags &= uint16_t(~DB_FLAG_METRIC);
  else if (h.UserDiv % 100 == 0)
    h.flags |= DB_FLAG_METRIC;
  bool same = h.DisplayPrecision == stored.DisplayPrecision &&
              h.displayUnit == stored.displayUnit && h.InchFactor == stored.InchFactor &&
              h.displayScale == stored.displayScale && stored.displayScale != 0;
  if (!same) deriveDisplay(h);
  db.hdr = h;
}

void DbRepair() {
  Database &db = RequireDb(5200127);
  if (!db.hdr.initialised) ComErrVoid(5200016);
  if (AltIsOpen() || db.hdr.curSf != 0) return;
  const bool wasChanged = db.hdr.changed != 0;
  for (const RepairPass &p : kRepairPasses) {
    if (!(db.hdr.flags & p.bit)) continue;
    db.bulk = false;
    p.run();
    db.hdr.flags &= uint16_t(~p.bit);
  }
  DbNormalize();
  Db &h = db.hdr;
  if (h.DrlChartTextHeight > ClampCoord(1.0 / h.InchFactor) || h.DrlChartTextHeight <= 0)
    h.DrlChartTextHeight = inchUnits(0.1, h.InchFactor);
  if (h.DrlChartLineWidth > inchUnits(0.5, h.InchFactor) || h.DrlChartLineWidth <= 0)
    h.DrlChartLineWidth = inchUnits(0.01, h.InchFactor);
  if (!(h.state & DB_STATE_NET_COLOURS)) {
    NetRepairColours();
    db.hdr.state |= DB_STATE_NET_COLOURS;
  }
  const double inches[6] = {0.02, 0.012, 0.01, 0.05, 0.015, 0.02};
  for (int i = 0; i < 6; ++i)
    if (db.hdr.clearance[i] == 0) db.hdr.clearance[i] = inchUnits(inches[i], db.hdr.InchFactor);
  if (!wasChanged) db.hdr.changed = 0;
}

uint32_t DbDefault(int16_t kind, void *rec, int16_t n) {
  const uint32_t name = numberName(n);
  switch (kind) {
  case KIND_DB:
    DefaultDb(*static_cast<Db *>(rec));
    return 0;
  case KIND_SF:
    defaultSf(*static_cast<Sf *>(rec), n);
    return 0;
  case KIND_PS:
    defaultPs(*static_cast<Ps *>(rec));
    return 0;
  case KIND_LEV: {
    Lev &l = *static_cast<Lev *>(rec);
    l = Lev{};
    l.name = l.nickname = l.libName = name;
    l.PP = l.TP = l.TT = l.VV = l.VP = l.TV = l.Stair = 600;
    return name;
  }
  case KIND_THRU:
    *static_cast<Thru *>(rec) = Thru{};
    static_cast<Thru *>(rec)->name = name;
    return name;
  case KIND_SYM: {
    Sym &s = *static_cast<Sym *>(rec);
    std::memset(&s, 0, sizeof s);
    s.hdr.name = name;
    for (int i = 1; i <= SYM_MAX_PADS; ++i)
      s.pad[i].name = numberName(int16_t(i));
    return name;
  }
  case KIND_PACK: {
    Pack &p = *static_cast<Pack *>(rec);
    std::memset(&p, 0, sizeof p);
    p.hdr.name = name;
    for (int i = 1; i <= PACK_MAX_PINS; ++i)
      p.pin[i].name = numberName(int16_t(i));
    return name;
  }
  case KIND_COMP:
    *static_cast<Comp *>(rec) = Comp{};
    static_cast<Comp *>(rec)->name = name;
    return name;
  case KIND_NET: {
    Net &t = *static_cast<Net *>(rec);
    t = Net{};
    t.name = name;
    t.Color = 32639;
    t.layerMask = 0xFFFFFFFFu;
    t.minWidth = t.W = t.maxWidth = 10;
    t.Weight = 50;
    t.Reconn = RECONN_STD;
    return name;
  }
  case KIND_CONN:
    std::memset(rec, 0, sizeof(Conn));
    return 0;
  case KIND_OBS: {
    Obs &o = *static_cast<Obs *>(rec);
    std::memset(&o, 0, sizeof o);
    o.name = name;
    o.net = OBS_NO_NET;
    return name;
  }
  case KIND_TEXT: {
    Text &t = *static_cast<Text *>(rec);
    t = Text{};
    t.name = name;
    t.W = 600;
    t.H = 4500;
    t.Aspect = 100;
    return 0;
  }
  case KIND_NOTE: {
    Note &t = *static_cast<Note *>(rec);
    std::memset(&t, 0, sizeof t);
    std::snprintf(t.text, sizeof t.text, "Note %d", int(n));
    return 0;
  }
  case KIND_COLOR:
    *static_cast<Color *>(rec) = Color{};
    return 0;
  case KIND_ATTR:
    *static_cast<Attr *>(rec) = Attr{};
    return 0;
  case KIND_RPT:
    *static_cast<Rpt *>(rec) = Rpt{};
    static_cast<Rpt *>(rec)->Output = name;
    return name;
  case KIND_ERROR:
    *static_cast<Error *>(rec) = Error{};
    return 0;
  case KIND_APP:
    *static_cast<App *>(rec) = App{};
    return 0;
  case KIND_PINMAP:
    *static_cast<PinMap *>(rec) = PinMap{};
    return 0;
  default:
    ComErrInt(ERR_DEFAULT_KIND, kind);
  }
}

int16_t DbVersion(char *buf) {
  // This platform is none of the processors and systems the text names, so
  // both stay empty; the version is the kernel's.
  int major = 0, minor = 0;
  struct utsname u;
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
  std::snprintf(buf, 256, "Korvelon Version 7.00 on a %s with %s v%d.%d", "", "", major, minor);
  return INTERFACE_VERSION;
}

} // extern "C"
