// The component store.
#include "boarddb/stores/comp.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/table.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

Comp &recordAt(Database &db, int16_t comp, int32_t indexCode) {
  return TableAt(db.comp.recs, db.hdr.compCount, comp, indexCode);
}

// Whether c's box widens the board: a box that is no more than the
// component's own point (its pads reach nowhere, or it is unplaced) and an
// empty one widen nothing, whether the box was just computed or loaded.
bool WidensBoard(const Comp &c) {
  if (c.xmin > c.xmax || c.ymin > c.ymax) return false;
  return !(c.xmin == c.x && c.xmax == c.x && c.ymin == c.y && c.ymax == c.y);
}

// The box over the pads of c's footprint on every layer (CompPut step 4).
void computeBox(Comp &c) {
  int32_t box[4] = {COORD_UNSET, COORD_UNSET, -COORD_UNSET, -COORD_UNSET};
  const int16_t pads = SymPads(c.footprint);
  const std::span<const SymPad> stored = SymPadsOf(&c);
  // The pads of one padstack, turned with the component, reach as far from
  // every pin that uses it, and footprints mostly use a few padstacks for
  // many pins: a padstack's reach is worked out on a pin and kept, in a
  // few entries by padstack number, for this component's next pins.
  struct Reach {
    int16_t thru = 0; // 0: none yet
    bool any = false; // whether the padstack has a pad on any layer
    int64_t r[4] = {0, 0, 0, 0};
  };
  constexpr size_t kReaches = 8;
  Reach reaches[kReaches];
  PadShape shapes[LEV_SLOTS];
  PadReacher reacher(c.rotation);
  // The least and most of the pads' unbounded boxes.
  int64_t far[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  const SymPlacer placer(c);
  const ThruPadReader padstacks;
  for (int i = 1; i <= pads; ++i) {
    if (size_t(i) > stored.size()) ComErrInt(5226074, int16_t(i));
    SymPad pad = stored[size_t(i - 1)];
    placer.Place(pad.x, pad.y, &pad.x, &pad.y);
    Reach &reach = reaches[uint16_t(pad.thru) % kReaches];
    if (reach.thru != pad.thru || pad.thru == 0) {
      const int count = padstacks.DistinctPads(pad.thru, shapes);
      reach.thru = pad.thru;
      reach.any = count > 0;
      // Most padstacks have one pad, or the same pad on every layer.
      if (count == 1) {
        reacher.Reach(shapes[0], reach.r);
      } else {
        reach.r[0] = reach.r[1] = INT64_MAX;
        reach.r[2] = reach.r[3] = INT64_MIN;
        for (int j = 0; j < count; ++j) {
          int64_t r[4];
          reacher.Reach(shapes[j], r);
          reach.r[0] = std::min(reach.r[0], r[0]);
          reach.r[1] = std::min(reach.r[1], r[1]);
          reach.r[2] = std::max(reach.r[2], r[2]);
          reach.r[3] = std::max(reach.r[3], r[3]);
        }
      }
    }
    if (!reach.any) continue;
    far[0] = std::min(far[0], pad.x + reach.r[0]);
    far[1] = std::min(far[1], pad.y + reach.r[1]);
    far[2] = std::max(far[2], pad.x + reach.r[2]);
    far[3] = std::max(far[3], pad.y + reach.r[3]);
  }
  // Bounding each pad's box to 32 bits, as PadReachBox does, and then
  // taking the least and the most, gives what bounding the least and the
  // most gives: the bound keeps order.
  int32_t b[4];
  PadReachBox(0, 0, far, b);
  box[0] = std::min(box[0], b[0]);
  box[1] = std::min(box[1], b[1]);
  box[2] = std::max(box[2], b[2]);
  box[3] = std::max(box[3], b[3]);
  if (box[2] < box[0]) {
    c.xmin = c.xmax = c.x;
    c.ymin = c.ymax = c.y;
    return;
  }
  c.xmin = box[0];
  c.ymin = box[1];
  c.xmax = box[2];
  c.ymax = box[3];
  if (!WidensBoard(c)) return;
  DbExtend(c.xmin, c.ymin);
  DbExtend(c.xmax, c.ymax);
}

} // namespace

void CompInit() {
  Database &db = RequireDb(214101);
  if (db.comp.exists && db.comp.recs.size() > 1) ComErrVoid(21400);
  db.comp = CompStore{};
  db.comp.exists = true;
  db.comp.recs.reserve(size_t(std::clamp<int>(db.hdr.compCount, 0, COMP_MAX)) + 1);
  db.comp.byName.Reserve(db.comp.recs.capacity());
  // A board's components use at most as many footprints.
  db.comp.bySym.Reserve(db.comp.recs.capacity());
  db.comp.recs.resize(1);
  db.hdr.compCount = 0;
}

const Comp &CompRef(int16_t comp) { return recordAt(RequireDb(214108), comp, 21424); }

int16_t CompSymNext(int16_t after, int16_t sym) {
  Database &db = RequireDb(214131);
  if (after < 0) ComErrInt(21493, after);
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(21494, sym);
  return db.comp.bySym.Next(sym, after);
}

void CompReindex() {
  Database &db = RequireDb(214115);
  db.comp.byName.Clear();
  db.comp.bySym.Clear();
  for (int i = 1; i <= db.hdr.compCount; ++i) {
    db.comp.byName.Add(db.comp.recs[size_t(i)].name, i);
    db.comp.bySym.Add(db.comp.recs[size_t(i)].footprint, i);
  }
}

int32_t CompIdOf(int16_t comp) { return CompRef(comp).id; }

void CompRenewId(int16_t comp, int32_t id) {
  Comp c;
  CompGet(comp, &c);
  c.id = id;
  CompPut(comp, &c);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t CompCreate() {
  Database &db = RequireDb(214103);
  if (db.hdr.compCount >= COMP_MAX) RaiseFatal(21412, LangStr(21412));
  db.hdr.changed = 1;
  int16_t n = ++db.hdr.compCount;
  db.comp.recs.emplace_back();
  db.comp.byName.Add(0, n);
  db.comp.bySym.Add(0, n);
  return n;
}

int16_t CompFind(const char *name) {
  Database &db = RequireDb(214115);
  uint32_t h = NameFind(name);
  return h == 0 ? 0 : db.comp.byName.First(h);
}

void CompGet(int16_t comp, Comp *out) { *out = recordAt(RequireDb(214107), comp, 21420); }

void CompPut(int16_t comp, Comp *rec) {
  Database &db = RequireDb(214111);
  Comp &stored = recordAt(db, comp, 21427);
  if (rec->footprint < 0 || rec->footprint > db.hdr.symCount) ComErrInt(21434, rec->footprint);
  if (rec->Cluster < 0 || rec->Cluster > COMP_MAX) ComErrInt(21435, rec->Cluster);
  rec->rotation = ReduceAngle(rec->rotation);
  if (db.bulk) {
    // The stored box widens the board as a computed one would: only a
    // component with a footprint has one.
    if (rec->footprint != 0 && WidensBoard(*rec)) {
      DbExtend(rec->xmin, rec->ymin);
      DbExtend(rec->xmax, rec->ymax);
    }
  } else if (rec->footprint != 0) {
    computeBox(*rec);
  }
  if (rec->id == 0) rec->id = DbNewId();
  db.hdr.changed = 1;
  db.comp.byName.Remove(stored.name, comp);
  db.comp.bySym.Remove(stored.footprint, comp);
  stored = *rec;
  db.comp.byName.Add(stored.name, comp);
  db.comp.bySym.Add(stored.footprint, comp);
}

} // extern "C"
