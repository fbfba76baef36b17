// The string operations that the ViewLogic extractor carries beyond the
// library's: an order of names in which the numbers in them count by value,
// a wildcard match, a copy without leading blanks, and the next name of a
// series (U9, U10; AZ, AAA).
#pragma once

#include <cstddef>

namespace viewlogic {

// Negative, 0 or positive as a sorts before, with or after b. Runs of
// digits compare by their value (A9 before A10, A15 before A1000); runs of
// one value but more leading zeros sort after (A1 before A01); anything
// else compares by its bytes.
int NaturalCompare(const char *a, const char *b);

// 1 when text matches pattern: letters without regard to case, "?" any one
// character, "*" as the pattern's last character the rest of the text (a
// "*" elsewhere only itself). Where the text ends, the "?" and "*" left
// over are passed over and the pattern must end there too. Else 0.
int WildMatch(const char *text, const char *pattern);

// Copies src without its leading blanks and tabs into dst, as far as dst
// holds; the length of the copy.
size_t TrimCopy(char *dst, size_t dstSize, const char *src);

// The next name of a series, in place in name (a buffer of limit + 1 bytes
// at least): a name that ends in digits counts up in decimal (A9 is A10,
// 99 is 100); one that ends in Z (or byte 255, which has no next one) turns
// it into A and takes one more A (AZ is AAA); any other last character
// becomes the next one (A1B is A1C); an empty name becomes A. A name longer
// than limit is first cut to it, and the result never passes it: what would
// is cut at limit. The position of the character that changed. A limit
// above 100 is fatal (5221078, value 551).
int NameIncrementLetter(char *name, int limit);

} // namespace viewlogic
