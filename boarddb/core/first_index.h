// An index from a key to the records that carry it, which answers "the
// first record, in index order, with this key" as a scan from index 1 would.
//
// The stores keep one per name lookup, in step with Create and Put. A
// delete that renumbers records rebuilds the index from the store (Clear,
// then Add of every record in index order), which costs what the
// renumbering itself costs.
#pragma once

#ifndef KORVEL_BOARDDB_INTERNAL
#error "this header is inside the board database library; programs use the exported names"
#endif

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

template <class K> struct FirstIndex {
  // For each key, the indexes that carry it, ascending.
  std::unordered_map<K, std::vector<int16_t>> map;

  void Add(const K &key, int16_t index) {
    auto &v = map[key];
    if (v.empty() || v.back() < index) {
      v.push_back(index);
      return;
    }
    auto it = std::lower_bound(v.begin(), v.end(), index);
    if (it == v.end() || *it != index) v.insert(it, index);
  }

  void Remove(const K &key, int16_t index) {
    auto found = map.find(key);
    if (found == map.end()) return;
    auto &v = found->second;
    auto it = std::lower_bound(v.begin(), v.end(), index);
    if (it != v.end() && *it == index) v.erase(it);
    if (v.empty()) map.erase(found);
  }

  // The lowest index with key, 0 when none.
  int16_t First(const K &key) const {
    auto found = map.find(key);
    return found == map.end() || found->second.empty() ? 0 : found->second.front();
  }

  // The lowest index above after with key, 0 when none.
  int16_t Next(const K &key, int16_t after) const {
    auto found = map.find(key);
    if (found == map.end()) return 0;
    auto it = std::upper_bound(found->second.begin(), found->second.end(), after);
    return it == found->second.end() ? 0 : *it;
  }

  // Whether an index other than index carries key: a record that must hold
  // its key alone finds another that holds it too.
  bool HeldByOther(const K &key, int16_t index) const {
    auto found = map.find(key);
    if (found == map.end()) return false;
    const std::vector<int16_t> &v = found->second;
    return v.size() > 1 || (v.size() == 1 && v.front() != index);
  }

  void Clear() { map.clear(); }
};

// The key of a case-blind name lookup: the text with A to Z lowered. Bytes
// of 128 and above are ordinary characters and compare as they are.
inline std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

} // namespace kv
