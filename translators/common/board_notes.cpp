// The board-notes lookup of the back-annotators.
#include "translators/common/board_notes.h"

#include <cstdlib>

#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/stores/note.h"

namespace tr {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The rest of text after its first word when that word is name.
bool restAfterName(std::string_view text, std::string_view name, std::string_view &rest) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  size_t word = 0;
  while (word < text.size() && !isBlank(text[word]))
    ++word;
  // Whole words are compared, so "CheckSum2 5" is no match for "CheckSum"; a blank note leaves
  // word at 0 and never matches, even against an empty name.
  if (word == 0 || text.substr(0, word) != name) return false;
  text.remove_prefix(word);
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  rest = text;
  return true;
}

} // namespace

bool FindNote(std::string_view name, NoteOrder which, std::string *rest) {
  Db hdr;
  DbGet(&hdr);
  bool found = false;
  char text[NOTE_MAX_SIZE + 1];
  // When noteCount is 32767, ++n wraps to -32768 and the n > 0 test ends the loop.
  for (int16_t n = 1; n > 0 && n <= hdr.noteCount; ++n) {
    NoteGet(n, text);
    text[NOTE_MAX_SIZE] = '\0';
    std::string_view after;
    if (!restAfterName(text, name, after)) continue;
    found = true;
    // With Last the loop runs on and each later match overwrites rest; a null rest only asks
    // whether the note exists.
    if (rest) rest->assign(after);
    if (which == NoteOrder::First) break;
  }
  return found;
}

bool FindNoteInt(std::string_view name, NoteOrder which, int32_t *value) {
  std::string rest;
  if (!FindNote(name, which, &rest)) return false;
  // strtol saturates where atoi would run over.
  long v = std::strtol(rest.c_str(), nullptr, 10);
  // Where long has 64 bits, strtol can pass the int32_t range: 3000000000 becomes 2147483647 here.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = int32_t(v);
  return true;
}

} // namespace tr
