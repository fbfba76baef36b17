// The padstack store.
#include "boarddb/stores/thru.h"

#include <algorithm>
#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/sym.h"

namespace kv {
namespace {

// Stores padstacks, each with one pad per layer, and answers what a pad looks like once it is
// widened to the drill. Numbers up to viaCount are vias, and the others follow them. ThruPut
// normalizes a record and marks pads smaller than the drill layer's pad, but stores their sizes
// unchanged; the growth is applied on reading, by ThruGetLev and ThruPadReader. The drill layer
// therefore has to be set with ThruSetBaseLev before padstacks are put. Two name indexes and a
// mask of used layers are derived from each record and must be renewed whenever it changes.
bool singleSize(uint8_t shape) {
  return shape == PAD_UNDEF || shape == PAD_ROUND || shape == PAD_SQUARE || shape == PAD_THERMAL ||
         shape == PAD_ANNULAR;
}

Thru &recordAt(Database &db, int16_t thru, int32_t indexCode) {
  return TableAt(db.thru.recs, db.hdr.thruCount, thru, indexCode);
}

// Reads the name and pads from the stored record, so it must run after the record is filled in.
void indexAdd(Database &db, int16_t thru) {
  const Thru &t = db.thru.recs[size_t(thru)];
  uint32_t h = t.name;
  db.thru.byName.Add(h, thru);
  db.thru.byFold.Add(FoldCase(NameStr(h)), thru);
  if (db.thru.padLayers.size() <= size_t(thru)) db.thru.padLayers.resize(size_t(thru) + 1);
  db.thru.padLayers[size_t(thru)] = ThruPadLayers(t);
}

// Must run while the record still has its old name, which is the key in both indexes. The layer
// mask is left alone, as the next indexAdd overwrites it.
void indexRemove(Database &db, int16_t thru) {
  uint32_t h = db.thru.recs[size_t(thru)].name;
  db.thru.byName.Remove(h, thru);
  db.thru.byFold.Remove(FoldCase(NameStr(h)), thru);
}

// One pad of ThruPut's validation (slot s, not slot 0).
void validatePad(const Database &db, const Thru &t, int16_t s, PadShape &p, const int32_t min[4],
                 bool drillSet) {
  if (p.flags & PAD_FLAG_BAD) ComErrInt(5225076, s);
  if (t.flags & THRU_FLAG_LGTHERMAL)
    p.flags |= PAD_FLAG_LGTHERMAL;
  else
    p.flags &= uint8_t(~PAD_FLAG_LGTHERMAL);
  // One zero extent makes the whole pad undefined: 40, 40, 0, 40 becomes four zeros below. This
  // comes before the shape check, so such a pad is not refused for its shape number.
  for (int32_t e : p.extent)
    if (e == 0) p.shape = PAD_UNDEF;
  if (p.shape > PAD_ANNULAR) ComErrInt(5225049, p.shape);
  if (p.shape == PAD_UNDEF) {
    for (int32_t &e : p.extent)
      e = 0;
  } else if (singleSize(p.shape)) {
    const int32_t codes[3] = {5225040, 5225041, 5225042};
    for (int i = 1; i < 4; ++i)
      if (p.extent[i] != p.extent[0]) ComErrLong(codes[i - 1], p.extent[i]);
  } else {
    const int32_t codes[4] = {5225044, 5225045, 5225046, 5225051};
    for (int i = 0; i < 4; ++i)
      if (p.extent[i] < 0) ComErrLong(codes[i], p.extent[i]);
  }
  // Pads on these kinds of layer, and the drill layer's own pad, are not marked. Elsewhere one
  // short extent is enough: 20 against a minimum of 30 sets the mark. An undefined pad has zeros
  // and is marked by any positive minimum.
  const uint16_t noGrow = LEV_FLAG_PLANE | LEV_FLAG_DOC | LEV_FLAG_DRILL | LEV_FLAG_UNUSED;
  if (drillSet && s != db.thru.drillLev && !(db.lev.lev[s].flags & noGrow))
    for (int i = 0; i < 4; ++i)
      if (p.extent[i] < min[i]) p.flags |= PAD_FLAG_GROW;
}

} // namespace

void ThruInit() {
  Database &db = RequireDb(5225201);
  db.thru = ThruStore{};
  Db &h = db.hdr;
  if (h.viaCount < 1 || h.viaCount > VIA_MAX) ComErrInt(5225012, h.viaCount);
  if (h.thruCount < h.viaCount || h.thruCount > THRU_MAX) ComErrInt(5225015, h.thruCount);
  db.thru.exists = true;
  db.thru.recs.reserve(size_t(h.thruCount) + 1);
  db.thru.recs.resize(size_t(h.viaCount) + 1);
  // The header's total only sized the reservation. The table starts with the vias alone, and
  // ThruCreate adds the other padstacks and counts them again.
  h.thruCount = h.viaCount;
  for (int i = 1; i <= h.viaCount; ++i) {
    DbDefault(KIND_THRU, &db.thru.recs[size_t(i)], i);
    indexAdd(db, i);
  }
}

// Padstacks already stored are not examined again: their grow marks stay as ThruPut set them,
// while reads take the size from the new drill layer.
void ThruSetBaseLev(int16_t lev) {
  Database &db = RequireDb(5225302);
  if (lev < 1 || lev > LEV_MAX) ComErrInt(5225471, lev);
  db.thru.drillLev = lev;
}

int16_t ThruDrillLev() {
  Database *db = CurrentDb();
  return db ? db->thru.drillLev : 0;
}

const Thru &ThruGetRef(int16_t thru) { return recordAt(RequireDb(5225214), thru, 5225056); }

const PadShape &ThruGetLevRef(int16_t thru, int16_t lev) {
  Database &db = RequireDb(5225234);
  const Thru &t = recordAt(db, thru, 5225681);
  if (lev < 0 || lev > db.hdr.layerCount) ComErrInt(5225682, lev);
  return t.pad[lev];
}

void ThruGetLevRaw(int16_t thru, int16_t lev, PadShape *out) {
  Database &db = RequireDb(5225231);
  const Thru &t = recordAt(db, thru, 5225680);
  if (lev < 0 || lev > db.hdr.layerCount) ComErrInt(5225670, lev);
  *out = t.pad[lev];
}

// Name and id are not compared. Pad flags are, the grow mark included, so rec should be in the
// form ThruPut leaves, or an otherwise equal padstack may not match.
int16_t ThruSame(int16_t thru, const Thru *rec) {
  Database &db = RequireDb(5225276);
  const Thru &t = recordAt(db, thru, 5225277);
  if (t.flags != rec->flags) return 0;
  for (int s = 1; s <= db.hdr.layerCount; ++s) {
    const PadShape &a = t.pad[s];
    const PadShape &b = rec->pad[s];
    if (a.shape != b.shape || a.flags != b.flags || a.reserved16 != b.reserved16 ||
        a.rotation != b.rotation)
      return 0;
    for (int i = 0; i < 4; ++i)
      if (a.extent[i] != b.extent[i]) return 0;
  }
  return 1;
}

int16_t ThruFindSame(const Thru *rec) {
  Database &db = RequireDb(5225279);
  // The search starts after the vias, so a via is never returned. The test i > 0 ends the loop if
  // the 16-bit counter wraps.
  for (int16_t i = int16_t(db.hdr.viaCount + 1); i > 0 && i <= db.hdr.thruCount; ++i)
    if (ThruSame(i, rec)) return i;
  return 0;
}

void ThruReindex() {
  Database &db = RequireDb(5225244);
  db.thru.byName.Clear();
  db.thru.byFold.Clear();
  db.thru.padLayers.assign(db.thru.recs.size(), 0);
  for (int i = 1; i <= db.hdr.thruCount; ++i)
    indexAdd(db, i);
}

namespace {
// The pad of t, padstack thru, on layer lev as ThruGetLev gives it: grown
// to the drill when it is marked to grow.
void grownPadOf(const Thru &t, int16_t thru, int lev, int16_t d, int16_t viaCount, PadShape *out) {
  *out = t.pad[lev];
  // Vias keep their stored size, as does every pad when no drill layer is set.
  if (!(out->flags & PAD_FLAG_GROW) || d == 0 || thru <= viaCount) return;
  int32_t m = t.pad[d].extent[0];
  // With a drill size of 30, a round pad of 20 becomes 30 in all four extents, and an undefined
  // pad becomes a round one of 30.
  if (singleSize(out->shape)) {
    if (out->extent[0] < m) {
      for (int32_t &e : out->extent)
        e = m;
      if (out->shape == PAD_UNDEF) out->shape = PAD_ROUND;
    }
  } else {
    // Here each extent grows by itself: 20, 50, 20, 50 with a drill size of 30 gives 30, 50, 30,
    // 50.
    for (int32_t &e : out->extent)
      if (e < m) e = m;
  }
}

void grownPad(const Database &db, const Thru &t, int16_t thru, int lev, PadShape *out) {
  grownPadOf(t, thru, lev, db.thru.drillLev, db.hdr.viaCount, out);
}

} // namespace

// Bit n stands for layer n and bit 0 stays clear, so pads on layers 1 and 3 give 10. An undefined
// pad marked to grow counts, since reading may turn it into a round one.
uint32_t ThruPadLayers(const Thru &t) {
  static_assert(LEV_MAX < 32);
  uint32_t layers = 0;
  for (int lev = 1; lev <= LEV_MAX; ++lev)
    if (t.pad[lev].shape != PAD_UNDEF || (t.pad[lev].flags & PAD_FLAG_GROW)) layers |= 1u << lev;
  return layers;
}

int ThruDistinctPads(int16_t thru, PadShape *out) {
  return ThruPadReader().DistinctPads(thru, out);
}

// Takes raw pointers and counts once, so a reader must not be used after the padstack table has
// changed; a ThruCreate may move the records.
ThruPadReader::ThruPadReader() {
  const Database &db = RequireDb(5225227);
  recs = db.thru.recs.data();
  recCount = db.thru.recs.size();
  padLayers = db.thru.padLayers.data();
  padLayerCount = db.thru.padLayers.size();
  const int layers = std::min<int>(db.hdr.layerCount, LEV_MAX);
  // Sets bits 1 to layers: for 2 layers, (1 << 3) - 2 is 6. The shift is done in 64 bits because
  // 31 layers would shift by 32.
  layerMask = layers < 1 ? 0u : uint32_t((uint64_t(1) << (layers + 1)) - 2);
  thruCount = db.hdr.thruCount;
  viaCount = db.hdr.viaCount;
  drillLev = db.thru.drillLev;
}

int ThruPadReader::DistinctPads(int16_t thru, PadShape *out) const {
  if (thru < 1 || thru > thruCount || size_t(thru) >= recCount) ComErrInt(5225080, thru);
  const Thru &t = recs[size_t(thru)];
  int n = 0;
  // Only a pad marked to grow can be more than it is; most layers have none.
  uint32_t with = size_t(thru) < padLayerCount ? padLayers[size_t(thru)] : ~0u;
  // Each step clears the lowest set bit, so layers come in rising order: 10 gives layer 1, then 3.
  // The caller's array needs room for one pad per board layer.
  for (with &= layerMask; with != 0; with &= with - 1) {
    const int lev = __builtin_ctz(with);
    const PadShape &stored = t.pad[lev];
    if (stored.shape == PAD_UNDEF && !(stored.flags & PAD_FLAG_GROW)) continue;
    PadShape p;
    grownPadOf(t, thru, lev, drillLev, viaCount, &p);
    // A marked pad can still be undefined after growing, for instance in a via.
    if (p.shape == PAD_UNDEF) continue;
    // Pads are compared byte for byte, flags included, so two of equal size with different flags
    // both appear in the result.
    bool seen = false;
    for (int i = 0; i < n && !seen; ++i)
      seen = std::memcmp(&out[i], &p, sizeof p) == 0;
    if (!seen) out[n++] = p;
  }
  return n;
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t ThruCreate() {
  Database &db = RequireDb(5225204);
  // The count is one limit: a board can only grow to what a load accepts.
  if (db.hdr.thruCount >= THRU_MAX) ComErrInt(5225029, db.hdr.thruCount);
  int16_t n = ++db.hdr.thruCount;
  // This may move the table, which invalidates references from ThruGetRef and ThruGetLevRef.
  db.thru.recs.resize(size_t(n) + 1);
  Thru &t = db.thru.recs[size_t(n)];
  t = Thru{};
  t.name = uint32_t(30001 + n);
  indexAdd(db, n);
  return n;
}

void ThruGet(int16_t thru, Thru *out) { *out = recordAt(RequireDb(5225211), thru, 5225055); }

void ThruPut(int16_t thru, Thru *rec) {
  Database &db = RequireDb(5225221);
  Thru &stored = recordAt(db, thru, 5225057);
  // The drill-layer pad as given is the minimum the other pads grow to; a
  // drill layer without a pad is a minimum of zeros.
  int32_t min[4] = {0, 0, 0, 0};
  // The minimum is copied before the loop, because validatePad may zero the drill layer's pad in
  // rec while later layers still have to be measured against it.
  const bool drillSet = db.thru.drillLev != 0;
  if (drillSet) {
    const PadShape &dp = rec->pad[db.thru.drillLev];
    if (dp.shape != PAD_UNDEF)
      for (int i = 0; i < 4; ++i)
        min[i] = dp.extent[i];
  }
  for (int s = 1; s <= db.hdr.layerCount && s < LEV_SLOTS; ++s)
    validatePad(db, *rec, s, rec->pad[s], min, drillSet);
  if (rec->id == 0) rec->id = DbNewId();
  indexRemove(db, thru);
  stored = *rec;
  indexAdd(db, thru);
  db.hdr.changed = 1;
}

void ThruGetLev(int16_t thru, int16_t lev, PadShape *out) {
  Database &db = RequireDb(5225227);
  const Thru &t = recordAt(db, thru, 5225080);
  if (lev < 0 || lev > db.hdr.layerCount) ComErrInt(5225070, lev);
  grownPad(db, t, thru, lev, out);
}

int16_t ThruIsDefined(int16_t thru, int16_t lev) {
  Database &db = RequireDb(5225241);
  const Thru &t = recordAt(db, thru, 5225060);
  if (lev < 1 || lev > db.hdr.layerCount) ComErrInt(5225072, lev);
  // Judges the stored pad, without growth: an undefined pad marked to grow counts as not defined
  // here.
  const PadShape &p = t.pad[lev];
  return p.shape != PAD_UNDEF && !(p.flags & PAD_FLAG_NOCONNECT) ? 1 : 0;
}

int16_t ThruIsSMT(int16_t comp, int16_t pin) {
  Database &db = RequireDb(5225247);
  if (comp == 0) return 0;
  Comp c;
  CompGet(comp, &c);
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  if (pad.thru < 1 || pad.thru > db.hdr.thruCount) ComErrInt(5225181, pad.thru);
  // Counts the layers with a pad after growth, leaving out documentation layers. Exactly one gives
  // 1; the second ends the search with 0.
  int layers = 0;
  for (int l = 1; l <= db.hdr.layerCount; ++l) {
    if (db.lev.lev[l].flags & LEV_FLAG_DOC) continue;
    PadShape p;
    ThruGetLev(pad.thru, l, &p);
    if (p.shape != PAD_UNDEF && ++layers > 1) return 0;
  }
  return layers == 1 ? 1 : 0;
}

int16_t ThruFind(const char *name) {
  Database &db = RequireDb(5225244);
  const char *s = name ? name : "";
  uint32_t h = *s ? NameFind(s) : 0;
  // A name without a handle gives 0, which must not be looked up as if the name were empty, so it
  // goes straight to the folded index. An exact match wins over one that differs in case.
  if (!*s || h != 0)
    if (int16_t i = db.thru.byName.First(h)) return i;
  return db.thru.byFold.First(FoldCase(s));
}

} // extern "C"
