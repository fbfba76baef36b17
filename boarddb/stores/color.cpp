// The colour store.
#include "boarddb/stores/color.h"

#include <algorithm>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

// The table grows by this many records when it is full.
constexpr int32_t GROWTH = 10;
// The count is 16 bits wide and must never wrap.
constexpr int32_t COLOR_MAX = 32767;

// Default colour of layer slots 0 to 15; every higher slot gets kHighSlot.
constexpr uint32_t kLayerDefault[16] = {4259839,  16711680, 255,      16776960, 16711935, 65280,
                                        16777215, 16728128, 4210943,  16728319, 16639,    65535,
                                        4095,     1048320,  15732495, 16711935};
constexpr uint32_t kHighSlot = 4026531840u;

// The sort order of a layer byte: 255 (all layers) before every slot.
int layerRank(uint8_t L) { return L == COLOR_ALL_LAYERS ? -1 : L; }

bool before(const Color &a, const Color &b) {
  if (a.cls != b.cls) return a.cls < b.cls;
  if (a.subKind != b.subKind) return a.subKind < b.subKind;
  return layerRank(a.L) < layerRank(b.L);
}

bool sameKey(const Color &a, const Color &b) { return ColorKey(a) == ColorKey(b); }

Color &recordAt(Database &db, int16_t index, int32_t code) {
  return TableAt(db.color.recs, db.hdr.colorCount, index, code);
}

void reindex(Database &db) {
  db.color.byKey.Clear();
  for (int i = 1; i <= db.hdr.colorCount; ++i)
    db.color.byKey.Add(ColorKey(db.color.recs[size_t(i)]), i);
}

} // namespace

void DbColorInit() {
  Database &db = RequireDb(5232101);
  db.color = ColorStore{};
  db.color.exists = true;
  db.color.capacity = std::clamp<int32_t>(db.hdr.colorCount, 0, COLOR_MAX);
  db.color.recs.reserve(size_t(db.color.capacity) + 1);
  db.color.recs.resize(1);
  db.hdr.colorCount = 0;
}

void DbColorDelete(int16_t index) {
  Database &db = RequireDb(5232118);
  recordAt(db, index, 5232037);
  const int16_t last = db.hdr.colorCount;
  auto &recs = db.color.recs;
  EraseSwapping(
      recs, index, db.hdr.colorCount,
      [&](int16_t i) { db.color.byKey.Remove(ColorKey(recs[size_t(i)]), i); },
      [&](int16_t i) { db.color.byKey.Add(ColorKey(recs[size_t(i)]), i); });
  db.hdr.changed = 1;
  // A pending change to the moved colour must follow it to its new index.
  AltRenumber(KIND_COLOR, SwapMap(index, last).data(), last);
}

void DbColorSort() {
  Database &db = RequireDb(5232126);
  if (db.color.capacity == 0) DbColorDefaults();
  auto &recs = db.color.recs;
  // A stable sort gives the order that exchanging neighbours until nothing
  // moves gives: records with equal keys keep their order.
  std::stable_sort(recs.begin() + 1, recs.end(), before);
  for (size_t i = 2; i < recs.size(); ++i)
    if (sameKey(recs[i - 1], recs[i])) ComErrExpect(5232071);
  reindex(db);
}

void DbColorDefaults() {
  Database &db = RequireDb(5232123);
  for (int l = 0; l <= db.hdr.layerCount && l < LEV_SLOTS; ++l) {
    Color c{};
    c.cls = COLOR_DEFAULT;
    c.L = uint8_t(l);
    c.Value = l < 16 ? kLayerDefault[l] : kHighSlot;
    DbColorPut(DbColorCreate(), &c);
  }
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t DbColorCreate() {
  Database &db = RequireDb(5232115);
  const int32_t n = db.hdr.colorCount + 1;
  if (n > COLOR_MAX) ComErrLong(5232032, n);
  // Running out of room is no shortage of memory: the table simply grows.
  if (n > db.color.capacity) db.color.capacity = std::min(db.color.capacity + GROWTH, COLOR_MAX);
  db.color.recs.emplace_back();
  db.hdr.colorCount = int16_t(n);
  db.color.byKey.Add(ColorKey(db.color.recs.back()), int16_t(n));
  db.hdr.changed = 1;
  return int16_t(n);
}

int16_t DbColorFind(const Color *rec) {
  Database &db = RequireDb(5232121);
  return db.color.byKey.Last(ColorKey(*rec));
}

void DbColorGet(int16_t index, Color *rec) {
  Database &db = RequireDb(5232214);
  *rec = recordAt(db, index, 5232040);
}

void DbColorPut(int16_t index, const Color *rec) {
  Database &db = RequireDb(5232108);
  Color &stored = recordAt(db, index, 5232042);
  db.color.byKey.Remove(ColorKey(stored), index);
  stored = *rec;
  db.color.byKey.Add(ColorKey(stored), index);
  db.hdr.changed = 1;
}

} // extern "C"
