// The package store.
#include "boarddb/stores/pack.h"

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"

namespace kv {
namespace {

PackEntry &entryAt(Database &db, int16_t pack, int32_t indexCode) {
  return TableAt(db.pack.recs, db.hdr.packCount, pack, indexCode);
}

} // namespace

void PackInit() {
  Database &db = RequireDb(5227201);
  db.pack = PackStore{};
  db.pack.exists = true;
  // The old header count sizes the reservation, so it must be read before it is set to 0 below.
  // PackCreate then counts up again from there.
  db.pack.recs.reserve(size_t(std::max<int16_t>(db.hdr.packCount, 0)) + 1);
  db.pack.recs.resize(1);
  db.hdr.packCount = 0;
}

void PackGetPin(int16_t pack, int16_t pin, PackPin *out) {
  Database &db = RequireDb(5227241);
  const PackEntry &e = entryAt(db, pack, 5227028);
  // A pin number outside the package is no error: asking for pin 3 of a two-pin package gives
  // zeros.
  if (!e.hasPins || pin < 1 || pin > e.hdr.pins || size_t(pin) > e.pins.size())
    *out = PackPin{};
  else
    *out = e.pins[size_t(pin - 1)];
}

uint8_t PackPinType(int16_t comp, int16_t pin) {
  Database &db = RequireDb(5227261);
  if (comp == 0) return 0;
  if (comp < 1 || comp > db.hdr.compCount) ComErrInt(5227088, comp);
  Comp c;
  CompGet(comp, &c);
  if (c.package == 0) return 0;
  PackPin p;
  PackGetPin(c.package, pin, &p);
  return p.pinClass;
}

void PackDelete(int16_t pack) {
  Database &db = RequireDb(5227211);
  entryAt(db, pack, 5227047);
  ComErrInt(5227048, pack);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t PackCreate() {
  Database &db = RequireDb(5227204);
  if (!db.pack.exists) ComErrVoid(5227022);
  // A hard limit: the 16-bit count must never wrap.
  if (db.hdr.packCount >= PACK_MAX) ComErrInt(5227015, db.hdr.packCount);
  int16_t n = ++db.hdr.packCount;
  db.hdr.changed = 1;
  db.pack.recs.emplace_back();
  // The new package is filed under name 0, the name its header holds, so that the first PackPut
  // can remove it from there.
  db.pack.byName.Add(0, n);
  return n;
}

int16_t PackFind(const char *name) {
  Database &db = RequireDb(5227251);
  uint32_t h = NameFind(name);
  // Handle 0 means the name is not known. Looking it up would find a package that has no name yet.
  return h == 0 ? 0 : db.pack.byName.First(h);
}

void PackGet(int16_t pack, Pack *out) {
  Database &db = RequireDb(5227221);
  const PackEntry &e = entryAt(db, pack, 5227020);
  if (!e.hasPins) {
    DbDefault(KIND_PACK, out, pack);
    return;
  }
  out->hdr = e.hdr;
  out->hdr.reserved12 = 0;
  // Only pins 1 to the count are written; the other pin slots of out keep what the caller had
  // there.
  for (int i = 1; i <= e.hdr.pins; ++i)
    out->pin[i] = e.pins[size_t(i - 1)];
}

void PackGetHeader(int16_t pack, PackHeader *out) {
  Database &db = RequireDb(5227227);
  *out = entryAt(db, pack, 5227023).hdr;
  out->reserved12 = 0;
}

void PackPut(int16_t pack, Pack *rec) {
  Database &db = RequireDb(5227224);
  PackEntry &e = entryAt(db, pack, 5227021);
  const int16_t n = rec->hdr.pins;
  if (n < 0 || n > PACK_MAX_PINS) ComErrInt(5227052, n);
  // Every pin is checked before anything is stored, so a fatal error here leaves the old package
  // whole.
  for (int i = 1; i <= n; ++i) {
    if (rec->pin[i].name == 0) ComErrInt(5227054, i);
    if (rec->pin[i].pinClass & 0x80) ComErrInt(5227055, i);
  }
  if (rec->hdr.id == 0) rec->hdr.id = DbNewId();
  // With no pins the old list stays in place, but the new header's count of 0 keeps readers from
  // reaching it.
  if (n > 0) {
    e.pins.assign(&rec->pin[1], &rec->pin[1] + n);
    e.hasPins = true;
  }
  // The removal needs the old name, so it comes before the header is overwritten; otherwise the
  // old name would still lead to this package.
  db.pack.byName.Remove(e.hdr.name, pack);
  e.hdr = rec->hdr;
  e.hdr.reserved12 = 0;
  db.pack.byName.Add(e.hdr.name, pack);
  db.hdr.changed = 1;
}

} // extern "C"
