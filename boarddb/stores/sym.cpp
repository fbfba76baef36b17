// The footprint store.
#include "boarddb/stores/sym.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"

namespace kv {
namespace {

// Keeps the footprint records in a vector indexed by footprint number and works out where their
// pads lie on the board. Indexes are checked against the header's count before a record is
// touched, so that count and the vector have to grow and shrink together. Names are found through
// a separate index of case-folded text, which the put functions update around each header change.
// A pad request runs from SymGetPad through SymGetPadWith to a SymPlacer, which holds the
// component's position and angle.
SymEntry &entryAt(Database &db, int16_t sym, int32_t indexCode, int32_t tableCode) {
  if (!db.sym.exists) ComErrVoid(tableCode);
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(indexCode, sym);
  return db.sym.recs[size_t(sym)];
}

std::string foldedName(uint32_t h) {
  char coded[16];
  return FoldCase(NameText(h, coded));
}

// The pad of a footprint for SymGetPad and its family: the footprint
// record's own pad, placed.
void placedPad(const Comp &c, const SymPad &p, SymPad *out) {
  *out = p;
  SymPlacePoint(c, p.x, p.y, &out->x, &out->y);
}

} // namespace

// The count found in the header serves only as a size hint: 40 reserves 41 slots, and a negative
// count reserves one. It then restarts at 0, and SymCreate counts the footprints up again as they
// are added.
void SymInit() {
  Database &db = RequireDb(5226201);
  db.sym = SymStore{};
  db.sym.exists = true;
  db.sym.recs.reserve(size_t(std::max<int16_t>(db.hdr.symCount, 0)) + 1);
  // Footprints mostly have names of their own, a footprint copy's made of
  // its source's and its component's: room for a key each.
  db.sym.byFold.Reserve(db.sym.recs.capacity());
  db.sym.recs.resize(1);
  db.hdr.symCount = 0;
}

void SymPlacePoint(const Comp &c, int32_t px, int32_t py, int32_t *x, int32_t *y) {
  SymPlacer(c).Place(px, py, x, y);
}

// Angles are in sixtieths of a degree, so 5400 is a quarter turn and 10800 a half. The mask folds
// whole turns and negative angles: 16200 gives 3, and -5400 gives -1 & 3, also 3. Quarter turns
// are placed with integers alone and need no sine or cosine.
SymPlacer::SymPlacer(const Comp &c)
    : X(c.x), Y(c.y), rotation(c.rotation),
      quarter(c.rotation % 5400 == 0 ? (c.rotation / 5400) & 3 : -1) {
  if (quarter >= 0) return;
  const double a = rotation * M_PI / 10800;
  cosA = std::cos(a);
  sinA = std::sin(a);
}

void SymGetPadAlt(const Comp *comp, int16_t pin, SymPad *out) {
  Database &db = RequireDb(5226554);
  if (!AltIsOpen()) {
    SymGetPad(comp, pin, out);
    return;
  }
  // The footprint number is checked against the board's count even though the record comes from
  // the alternates. That record has room for the full pad array, so it is held on the heap.
  int16_t sym = comp->footprint;
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(5226571, sym);
  auto rec = std::make_unique<Sym>();
  AltRead(KIND_SYM, sym, rec.get());
  if (pin < 1 || pin > rec->hdr.pads) ComErrInt(5226574, pin);
  placedPad(*comp, rec->pad[pin], out);
}

void SymGetPadComp(int16_t comp, int16_t pin, SymPad *out) {
  RequireDb(5226257);
  Comp c;
  CompGet(comp, &c);
  SymGetPad(&c, pin, out);
}

void SymCompPads(const Comp *comp, Sym *out) {
  Database &db = RequireDb(5226261);
  if (!db.sym.exists) ComErrVoid(5226040);
  int16_t sym = comp->footprint;
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(5226171, sym);
  const SymEntry &e = db.sym.recs[size_t(sym)];
  const SymPlacer placer(*comp);
  for (int i = 1; i <= e.hdr.pads && size_t(i) <= e.pads.size(); ++i) {
    out->pad[i] = e.pads[size_t(i - 1)];
    // Place takes the coordinates by value, so the same fields can be its input and its output.
    placer.Place(out->pad[i].x, out->pad[i].y, &out->pad[i].x, &out->pad[i].y);
  }
}

// The pads are overwritten with board positions, so a second call on the same record would turn
// and move them again.
void SymPlacePads(const Comp *comp, Sym *sym) {
  const SymPlacer placer(*comp);
  for (int i = 1; i <= sym->hdr.pads && i <= SYM_MAX_PADS; ++i)
    placer.Place(sym->pad[i].x, sym->pad[i].y, &sym->pad[i].x, &sym->pad[i].y);
}

int16_t SymPadFind(int16_t sym, uint32_t handle) {
  Database &db = RequireDb(5226277);
  const SymEntry &e = entryAt(db, sym, 5226386, 5226387);
  if (!e.hasPads) return 0;
  for (int i = 1; i <= e.hdr.pads && size_t(i) <= e.pads.size(); ++i)
    if (e.pads[size_t(i - 1)].name == handle) return i;
  return 0;
}

// The reference points into the footprint's pad vector; a SymPut of that footprint, or a SymCreate
// that makes the record vector grow, can leave it dangling.
const SymPad &SymPadRef(int16_t sym, int16_t pin) {
  Database &db = RequireDb(5226224);
  const SymEntry &e = entryAt(db, sym, 5226026, 5226036);
  if (!e.hasPads) ComErrInt(5226037, sym);
  if (pin < 1 || pin > e.hdr.pads || size_t(pin) > e.pads.size()) ComErrInt(5226038, pin);
  return e.pads[size_t(pin - 1)];
}

int16_t SymPadThru(int16_t sym, int16_t pin) {
  Database &db = RequireDb(5226281);
  const SymEntry &e = entryAt(db, sym, 5226091, 5226093);
  if (pin < 1 || pin > e.hdr.pads || size_t(pin) > e.pads.size()) ComErrInt(5226094, pin);
  int16_t t = e.pads[size_t(pin - 1)].thru;
  if (t < 1 || t > db.hdr.thruCount) ComErrInt(5226095, t);
  return t;
}

// Walks 1..symCount, so the records must be moved and the count lowered before this is called.
void SymReindex() {
  Database &db = RequireDb(5226274);
  db.sym.byFold.Clear();
  for (int i = 1; i <= db.hdr.symCount; ++i)
    db.sym.byFold.Add(foldedName(db.sym.recs[size_t(i)].hdr.name), i);
}

std::span<const SymPad> SymPadsOf(const Comp *comp) {
  Database &db = RequireDb(5226254);
  if (!db.sym.exists) ComErrVoid(5226035);
  int16_t sym = comp->footprint;
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(5226071, sym);
  const SymEntry &e = db.sym.recs[size_t(sym)];
  // The header's count limits the view, because the vector can still hold pads of an earlier
  // SymPut: a count of 0 over 5 held pads gives an empty span.
  return std::span<const SymPad>(e.pads).first(
      std::min(e.pads.size(), size_t(std::max<int16_t>(e.hdr.pads, 0))));
}

void SymGetPadWith(const SymPlacer &placer, const Comp *comp, int16_t pin, SymPad *out) {
  Database &db = RequireDb(5226254);
  if (!db.sym.exists) ComErrVoid(5226035);
  int16_t sym = comp->footprint;
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(5226071, sym);
  const SymEntry &e = db.sym.recs[size_t(sym)];
  if (pin < 1 || pin > e.hdr.pads || size_t(pin) > e.pads.size()) ComErrInt(5226074, pin);
  *out = e.pads[size_t(pin - 1)];
  placer.Place(out->x, out->y, &out->x, &out->y);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t SymCreate() {
  Database &db = RequireDb(5226204);
  if (!db.sym.exists) ComErrVoid(5226022);
  // A hard limit: the 16-bit count must never wrap.
  if (db.hdr.symCount >= SYM_MAX) ComErrInt(5226015, db.hdr.symCount);
  // The vector holds symCount + 1 entries, so the appended record lands at index n.
  int16_t n = ++db.hdr.symCount;
  db.hdr.changed = 1;
  db.sym.recs.emplace_back();
  db.sym.byFold.Add(std::string(), n);
  return n;
}

int16_t SymFind(const char *name) {
  Database &db = RequireDb(5226274);
  if (!db.sym.exists) ComErrVoid(5226037);
  // Null is looked up as the empty text, under which SymCreate enters new footprints, so the
  // answer can be a footprint without a name.
  return db.sym.byFold.First(FoldCase(name ? name : ""));
}

void SymGet(int16_t sym, Sym *out) {
  Database &db = RequireDb(5226221);
  const SymEntry &e = entryAt(db, sym, 5226020, 5226033);
  // A header stored by SymPutHeader alone does not show here; SymGetHeader returns it.
  if (!e.hasPads) {
    DbDefault(KIND_SYM, out, sym);
    return;
  }
  out->hdr = e.hdr;
  for (int i = 1; i <= e.hdr.pads; ++i)
    out->pad[i] = e.pads[size_t(i - 1)];
}

void SymGetHeader(int16_t sym, SymHeader *out) {
  Database &db = RequireDb(5226241);
  *out = entryAt(db, sym, 5226028, 5226028).hdr;
}

void SymPutHeader(int16_t sym, const SymHeader *hdr) {
  Database &db = RequireDb(5226231);
  SymEntry &e = entryAt(db, sym, 5226021, 5226034);
  // The index key is made from the stored name, so the entry must go before the header is
  // overwritten; afterwards the old key would be lost.
  db.sym.byFold.Remove(foldedName(e.hdr.name), sym);
  int16_t pads = e.hdr.pads;
  e.hdr = *hdr;
  e.hdr.pads = pads; // the pads travel with SymPut only
  db.sym.byFold.Add(foldedName(e.hdr.name), sym);
  db.hdr.changed = 1;
}

void SymPut(int16_t sym, Sym *rec) {
  Database &db = RequireDb(5226231);
  SymEntry &e = entryAt(db, sym, 5226021, 5226034);
  // The count is checked first because it bounds the loop over the caller's pad array. All pads
  // are checked before anything is stored.
  const int16_t n = rec->hdr.pads;
  if (n < 0 || n > SYM_MAX_PADS) ComErrInt(5226052, n);
  // Bulk mode skips the checks of a pad's own fields, never that of the
  // padstack index it refers to.
  for (int i = 1; i <= n; ++i) {
    const SymPad &p = rec->pad[i];
    if (p.thru < 1 || p.thru > db.hdr.thruCount) ComErrInt(5226053, p.thru);
    if (db.bulk) continue;
    if (p.name == 0) ComErrInt(5226054, i);
    if (p.options & SYMPAD_OPT_BAD) ComErrInt(5226055, i);
  }
  if (rec->hdr.id == 0) rec->hdr.id = DbNewId();
  // With no pads the old vector stays, hidden by the new count of 0; hasPads also keeps its value.
  if (n > 0) {
    e.pads.assign(&rec->pad[1], &rec->pad[1] + n);
    e.hasPads = true;
  }
  db.sym.byFold.Remove(foldedName(e.hdr.name), sym);
  e.hdr = rec->hdr;
  db.sym.byFold.Add(foldedName(e.hdr.name), sym);
  db.hdr.changed = 1;
}

int16_t SymPads(int16_t sym) {
  Database &db = RequireDb(5226251);
  return entryAt(db, sym, 5226024, 5226036).hdr.pads;
}

void SymGetPad(const Comp *comp, int16_t pin, SymPad *out) {
  SymGetPadWith(SymPlacer(*comp), comp, pin, out);
}

} // extern "C"
