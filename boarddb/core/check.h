// The board's invariants, checked as a whole: every count agrees with its
// table, every reference between records names a record that exists (or
// none), every lookup index agrees with the records it indexes, and every
// chain holds exactly the records that belong to it. A sound board gives
// no problem at all, whatever was created, stored, loaded or deleted.
//
// Tests of the stores, the deletes, the loader and the translators run it
// on the boards they build; a developer may run it in debug sessions.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <string>
#include <vector>

namespace kv {

// One line per broken invariant of the current board ("comp 3: footprint
// 9 above the count 8"); empty when the board is consistent. Fatal without
// a current board.
std::vector<std::string> DbCheck();

} // namespace kv
