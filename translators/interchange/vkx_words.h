// The words that name values in VKX records where the element tables do
// not place them: the bare words of attribute records and error markers,
// the shape elements of padstack pads, footprint pads' exit rules and the
// words of a routing strategy. Each list is one table that the writer
// names values from and the reader takes words back by, so a word the
// writer writes is always one the reader knows.
#pragma once

namespace xchg {

enum class WordList : int {
  AttrOwnerKind,  // an attribute's owner kind: Ioerr 0 ... Count 22
  AttrSecondKind, // an attribute's second kind: IoErr 0 ... Pin 23
  AttrKind,       // an attribute's kind: Err 0 ... SourceModeAttr 27
  ErrObjectKind,  // an error marker's object kinds: Comp 10, Conn 12, Obs 13
  PadShape,       // a padstack pad's shape element: UNDEF 0 ... Annular 7 (Other 8 written only)
  ExitRule,       // a footprint pad's exit rule: "Std" 0, "Any" 1, "Long" 2
  Direction,      // a routing direction: UP 1, DOWN 2, LEFT 4, RIGHT 8, NEXT 16
  Diag,           // a strategy's diagonal mode: Off 0, On 1, Max 3
};

// The word the writer writes for value; null when the list has none (the
// writer then writes Error and counts it).
const char *WordOf(WordList list, int value);

// The value of word as the reader takes it, -1 when the list lacks it.
// Attribute and marker words are compared with the list's upper-case words
// exactly (a bare word arrives upper-cased); exit rules exactly as written;
// directions and diagonal modes without regard to case.
int ValueOf(WordList list, const char *word);

// The pad shape of a shape element's keyword code, -1 for none (Other is
// written but not read).
int PadShapeOf(int code);

} // namespace xchg
