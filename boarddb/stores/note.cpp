// The note store.
#include "boarddb/stores/note.h"

#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/core/records.h"
#include "boarddb/services/error.h"

namespace kv {

void NoteInit() {
  Database &db = RequireDb(5246201);
  db.notes = NoteStore{};
  db.hdr.noteCount = 0;
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t NoteCreate(const char *text) {
  Database &db = RequireDb(5246204);
  const size_t len = std::strlen(text ? text : "");
  if (len >= NOTE_MAX_SIZE) ComErrLong(5246010, int32_t(len));
  // The count is 16 bits wide and must never wrap.
  if (db.notes.notes.size() >= 32767) ComErrLong(5246081, int32_t(db.notes.notes.size()));
  db.notes.notes.emplace_back(text ? text : "");
  db.hdr.noteCount = int16_t(db.notes.notes.size());
  db.hdr.changed = 1;
  return db.hdr.noteCount;
}

void NoteGet(int16_t n, char *buf) {
  Database &db = RequireDb(5246211);
  if (n < 1 || n > db.hdr.noteCount) ComErrInt(5246040, n);
  // A header count above the notes held (a header stored with another
  // count) walks off the end of the list.
  if (size_t(n) > db.notes.notes.size()) ComErrInt(5246073, n);
  const std::string &s = db.notes.notes[size_t(n) - 1];
  std::memcpy(buf, s.c_str(), s.size() + 1);
}

} // extern "C"
