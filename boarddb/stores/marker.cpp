// The error-marker store.
#include "boarddb/stores/marker.h"

#include <string>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/table.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

// Keeps the error markers in a numbered table, with an index from each stored marker's encoded
// bytes to its slot so that duplicates are recognised. A create appends an empty slot, and the
// first put marks it stored and enters it in the index. A delete, or a put that meets a duplicate,
// moves the last marker into the gap, so a marker number kept across either may then name a
// different marker.
ErrorSlot &slotAt(Database &db, int16_t index, int32_t code) {
  return TableAt(db.markers.errors, db.hdr.errorCount, index, code);
}

// The key is computed from the record in the slot, so this must run before that record changes.
// Empty slots have no entry and never count as duplicates.
void indexRemove(Database &db, int16_t index) {
  const ErrorSlot &s = db.markers.errors[size_t(index)];
  if (s.stored) db.markers.errorBytes.Remove(ErrorMarkerBytes(s.rec), index);
}

void indexAdd(Database &db, int16_t index) {
  const ErrorSlot &s = db.markers.errors[size_t(index)];
  if (s.stored) db.markers.errorBytes.Add(ErrorMarkerBytes(s.rec), index);
}

} // namespace

std::string ErrorMarkerBytes(const Error &e) {
  std::string s(ERROR_SIZE, '\0');
  EncodeRecord(KIND_ERROR, &e, reinterpret_cast<uint8_t *>(s.data()));
  return s;
}

void DbErrorInit() {
  Database &db = RequireDb(22011);
  db.markers.errors.clear();
  db.markers.errors.resize(1);
  db.markers.errorBytes.Clear();
  db.hdr.errorCount = 0;
}

bool DbErrorStored(int16_t index) { return slotAt(RequireDb(22014), index, 22049).stored; }

void DbErrorDelete(int16_t index) {
  Database &db = RequireDb(22013);
  slotAt(db, index, 22060);
  // The old count is kept for the swap map: deleting marker 2 of 5 puts marker 5 into slot 2.
  const int16_t last = db.hdr.errorCount;
  EraseSwapping(
      db.markers.errors, index, db.hdr.errorCount, [&](int16_t i) { indexRemove(db, i); },
      [&](int16_t i) { indexAdd(db, i); });
  db.hdr.changed = 1;
  AltRenumber(KIND_ERROR, SwapMap(index, last).data(), last);
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t DbErrorCreate() {
  Database &db = RequireDb(22012);
  if (db.hdr.errorCount >= ERROR_MAX) return 0;
  db.markers.errors.emplace_back();
  db.hdr.changed = 1;
  return ++db.hdr.errorCount;
}

void DbErrorGet(int16_t index, Error *rec) {
  Database &db = RequireDb(22014);
  const ErrorSlot &s = slotAt(db, index, 22049);
  *rec = s.stored ? s.rec : Error{};
}

void DbErrorPut(int16_t index, const Error *rec) {
  Database &db = RequireDb(22017);
  slotAt(db, index, 22050);
  if (rec->ErrKind < 1 || rec->ErrKind > 32) ComErrInt(22051, rec->ErrKind);
  if (rec->L > db.hdr.layerCount) ComErrInt(22056, rec->L);
  const std::string bytes = ErrorMarkerBytes(*rec);
  // Only other slots count, so storing unchanged bytes in their own slot is no duplicate.
  if (db.markers.errorBytes.HeldByOther(bytes, index)) {
    DbErrorDelete(index);
    return;
  }
  // The old bytes leave the index while the slot still holds them; on a first put there is nothing
  // to remove.
  indexRemove(db, index);
  ErrorSlot &s = db.markers.errors[size_t(index)];
  s.stored = true;
  s.rec = *rec;
  db.markers.errorBytes.Add(bytes, index);
  db.hdr.changed = 1;
}

} // extern "C"

// The names are upper-case single words because the interchange reader
// upper-cases a word before it compares it with them.
extern "C" uint16_t ErrorTypeName(int16_t kind) {
  constexpr uint16_t kFirstName = 22401;
  if (kind < 1 || kind > 31) return 0;
  // Kind 1 gives 22401 and kind 31 gives 22431.
  return uint16_t(kFirstName + kind - 1);
}
