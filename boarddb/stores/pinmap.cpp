// The pin-map store.
#include "boarddb/stores/pinmap.h"

#include "boarddb/core/database.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

// The uid fills the upper half and the pin the lower, so no two pairs share a key: uid -1 with pin
// 5 gives 0xFFFFFFFF00000005.
uint64_t keyOf(int32_t uid, uint32_t pin) { return uint64_t(uint32_t(uid)) << 32 | pin; }

} // namespace

void PinMapInit() { RequireDb(5267011).markers.pinMaps = PinMapTable{}; }

void PinMapForget(int32_t uid) {
  PinMapTable &t = RequireDb(5267201).markers.pinMaps;
  auto found = t.byUid.find(uid);
  if (found == t.byUid.end()) return;
  // Entries are cleared in place because both indexes hold positions in the list, which an erase
  // would shift.
  for (uint32_t i : found->second)
    t.list[i].OriginUID = t.list[i].OriginPin = 0;
}

bool PinMapHeld(int32_t uid) {
  const PinMapTable &t = RequireDb(5267332).markers.pinMaps;
  auto found = t.byUid.find(uid);
  if (found == t.byUid.end()) return false;
  // A uid stays in the index after PinMapForget, so finding it is not enough: one entry must still
  // have an origin.
  for (uint32_t at : found->second)
    if (t.list[at].OriginUID != 0) return true;
  return false;
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t PinMapGet(int32_t uid, uint32_t pin, PinMap *rec) {
  const PinMapTable &t = RequireDb(5267332).markers.pinMaps;
  auto found = t.byKey.find(keyOf(uid, pin));
  if (found == t.byKey.end() || t.list[found->second].OriginUID == 0) {
    *rec = PinMap{};
    return 0;
  }
  *rec = t.list[found->second];
  return 1;
}

void PinMapPut(const PinMap *rec) {
  Database &db = RequireDb(5267201);
  // Object ids are negative: a key that is none names no component.
  if (rec->DbUID >= 0) ComErrLong(526703, rec->DbUID);
  PinMapTable &t = db.markers.pinMaps;
  // The position offered is the one push_back fills next: with three entries stored, a new key
  // gets 3. A known key keeps its old position, and a cleared entry is revived there.
  auto [it, fresh] = t.byKey.try_emplace(keyOf(rec->DbUID, rec->DbPin), uint32_t(t.list.size()));
  if (fresh) {
    t.list.push_back(*rec);
    t.byUid[rec->DbUID].push_back(it->second);
  } else {
    PinMap &p = t.list[it->second];
    p.OriginUID = rec->OriginUID;
    p.OriginPin = rec->OriginPin;
  }
  db.hdr.changed = 1;
}

} // extern "C"
