// The record keywords of a foreign format, in a table sorted by their bytes
// and searched by halving.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace tr {

// The entry of table (entries with a word, sorted by it) whose word is
// word; null when none is.
template <class Entry, size_t N>
const Entry *FindKeyword(const Entry (&table)[N], std::string_view word) {
  auto it = std::lower_bound(std::begin(table), std::end(table), word,
                             [](const Entry &e, std::string_view w) { return e.word < w; });
  return it != std::end(table) && word == it->word ? it : nullptr;
}

} // namespace tr
