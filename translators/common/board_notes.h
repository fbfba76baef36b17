// The board notes through which an extractor hands values to its
// back-annotator ("CheckSum 1234", "Version 6", "SubVersion 2.55", ...):
// a note is named by its first word, and its value is the rest.
//
// A name may occur in several notes (a board extracted twice, a note the
// user added); each back-annotator says whether the first or the last note
// of a name holds, so the lookup takes the choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tr {

enum class NoteOrder { First, Last };

// The note of the current board whose first word is exactly name (blanks
// before the word skipped), the first or the last of them. True when there
// is one: rest then holds what follows the word and the blanks after it.
bool FindNote(std::string_view name, NoteOrder which, std::string *rest);
// The note's value as a number: the leading digits of its rest, with a
// sign, as atoi reads them (0 when there are none). False when there is no
// such note; value is then untouched.
bool FindNoteInt(std::string_view name, NoteOrder which, int32_t *value);

} // namespace tr
