// The attribute store.
#include "boarddb/stores/attr.h"

#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

bool isSet(const Attr &a) { return a.string != 0 || a.value != 0; }

// A zero filter field matches everything, so a search cannot single out owner 0 or sub-index 0;
// callers must check those in the results.
bool passes(const Attr &a, const Attr &f) {
  return (f.kind == 0 || a.kind == f.kind) && (f.ownerKind == 0 || a.ownerKind == f.ownerKind) &&
         (f.owner == 0 || a.owner == f.owner) && (f.sub == 0 || a.sub == f.sub);
}

} // namespace

void AttrInit() { RequireDb(5223205).attrs = AttrStore{}; }

namespace {

// Keys changed: the index is rebuilt, the newest attribute of a key first.
void reindex(AttrStore &s) {
  s.byKey.clear();
  // Later positions overwrite earlier ones: if renumbering gives positions 2 and 6 the same key,
  // the key finds 6, while 2 stays in the list and AttrNext still returns it if set.
  for (uint32_t i = 0; i < s.list.size(); ++i)
    s.byKey[AttrKey(s.list[i])] = i;
}

} // namespace

void AttrRenumberSub(uint8_t attrKind, uint8_t ownerKind, const int16_t *map, int16_t mapLast,
                     int16_t limit) {
  AttrStore &s = RequireDb(5223221).attrs;
  for (Attr &a : s.list) {
    // Attributes with a second kind are left to AttrRenumber, which maps their sub-index by that
    // kind.
    if (a.kind != attrKind || a.ownerKind != ownerKind || a.secondKind != 0) continue;
    if (a.sub < 0 || a.sub > mapLast) continue;
    int16_t to = map[a.sub];
    if (to > limit) a.string = 0, a.value = 0;
    a.sub = to;
  }
  reindex(s);
}

void AttrRenumber(uint8_t kind, const int16_t *map, int16_t mapLast, int16_t limit) {
  Database &db = RequireDb(5223221);
  AttrStore &s = db.attrs;
  for (Attr &a : s.list) {
    if (a.ownerKind == kind && a.owner >= 0 && a.owner <= mapLast) {
      int16_t to = map[a.owner];
      // Clearing keeps a later record that gets this number from inheriting the attribute:
      // deleting one of 5 connections maps it to 5 with limit 4, and 5 is the next index created.
      if (to > limit) a.string = 0, a.value = 0;
      a.owner = to;
    }
    // Not an else: owner and sub-index may both name records of this kind, and both must follow
    // the move.
    if (a.secondKind == kind && a.sub >= 0 && a.sub <= mapLast) {
      int16_t to = map[a.sub];
      if (to > limit) a.string = 0, a.value = 0;
      a.sub = to;
    }
  }
  reindex(s);
}

int16_t TextMacroCount(int16_t) { return 0; }

void TextMacroGet(int16_t index, int16_t category, char *name, int16_t *number) {
  const int32_t codes[3] = {33221, 33222, 33223};
  if (category >= 0 && category <= 2 && index != 0) ComErrInt(codes[category], index);
  name[0] = 0;
  *number = 0;
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t AttrGet(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub, Attr *out) {
  Database &db = RequireDb(5223212);
  auto it = db.attrs.byKey.find(AttrKey(kind, ownerKind, owner, sub));
  if (it == db.attrs.byKey.end()) {
    *out = Attr{};
    out->kind = kind;
    out->ownerKind = ownerKind;
    out->owner = owner;
    out->sub = sub;
    return 0;
  }
  *out = db.attrs.list[it->second];
  return isSet(*out) ? 1 : 0;
}

void AttrPut(const Attr *rec) {
  Database &db = RequireDb(5223105);
  if (rec->kind == ATTR_WAS) db.hdr.flags |= DB_FLAG_WAS;
  // The size before the push is the position a new attribute will take.
  auto [it, fresh] = db.attrs.byKey.try_emplace(AttrKey(*rec), uint32_t(db.attrs.list.size()));
  if (fresh) {
    db.attrs.list.push_back(*rec);
  } else {
    // A replaced attribute keeps its list position and second kind, so AttrNext orders by first
    // storing, not by latest change.
    Attr &a = db.attrs.list[it->second];
    a.string = rec->string;
    a.value = rec->value;
    a.flag = rec->flag;
  }
  if (rec->ownerKind == KIND_NET) NetAttrChanged(rec->owner);
  db.hdr.changed = 1;
}

// Each database holds one iteration, so a nested search replaces the outer one's filter and
// cursor.
void AttrSearch(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub) {
  Database &db = RequireDb(5223231);
  AttrStore &s = db.attrs;
  s.filter = Attr{};
  s.filter.kind = kind;
  s.filter.ownerKind = ownerKind;
  s.filter.owner = owner;
  s.filter.sub = sub;
  s.searching = true;
  // With 7 stored, AttrNext visits positions 6 down to 0; attributes appended meanwhile lie above
  // the cursor and are not visited.
  s.cursor = s.list.size();
}

int16_t AttrNext(Attr *out) {
  Database &db = RequireDb(5223236);
  AttrStore &s = db.attrs;
  while (s.searching && s.cursor > 0) {
    const Attr &a = s.list[--s.cursor];
    if (isSet(a) && passes(a, s.filter)) {
      *out = a;
      return 1;
    }
  }
  s.searching = false;
  *out = Attr{};
  return 0;
}

} // extern "C"
