// Component repair: the passes that give a board's components what older
// or foreign boards leave out. A footprint without a component outline gets
// one drawn around the box of the first component that uses it; a component
// without texts gets its footprint's texts, or failing that a reference
// designator text fitted into its outline.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <cstdint>
#include <vector>

namespace kv {

// Gives every footprint that has no component outline (obstacle type 10)
// one: the box of its first component grown by 15 user units, stored in
// the footprint's frame. Fatal 5230222 without a current board.
void CompCreateOutlines();

// Gives every component without texts its footprint's texts, else an
// "&Comp" reference designator text sized to its outline. Fatal 5230231
// without a current board.
void CompCreateRefDes();

// The texts of each footprint that its components get a copy of, in the
// order of the footprint's chain, found once per footprint: a pass over
// every component of a footprint with many texts walks them once, not once
// per component. Valid while no footprint gains or loses a text.
struct SymTextCopies {
  std::vector<std::vector<int16_t>> of; // by footprint
  std::vector<bool> known;              // whether of[sym] is found yet
};

// Copies the texts of comp's footprint (other than its detail texts) to
// comp, as new texts of one committed change set; known, when given, holds
// the footprint's texts found before. Fatal 5230237 without a current
// board.
void CompCopySymTexts(int16_t comp, SymTextCopies *known = nullptr);

} // namespace kv
