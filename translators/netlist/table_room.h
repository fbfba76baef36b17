// Room for the extractors' large flat tables, handed over zeroed.
//
// A table of a few megabytes sized from the file's length is allocated
// before the first list is read. Filled with its free marks there, its
// every page would be faulted in (zeroed, and for huge pages compacted) and
// written once more by the reader before the record thread starts. A table
// whose free slot is all zero takes its room as the system hands it over:
// a page is faulted in where the run first puts a name, as the names come.
// (Faulting the pages in ahead from a helper thread was measured slower:
// the reader reaches the same huge pages at once, so such a helper only
// contends with it and with the record thread's start.)
#pragma once

#include <cstddef>

namespace netlist {

// One zeroed table's room; moves, never copies. Tables of a huge page or
// more are mapped whole huge pages and advised onto them; smaller ones are
// the heap's, aligned to a cache line.
class TableRoom {
public:
  TableRoom() = default;
  explicit TableRoom(size_t bytes);
  ~TableRoom() { release(); }
  TableRoom(TableRoom &&other) noexcept { take(other); }
  TableRoom &operator=(TableRoom &&other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  TableRoom(const TableRoom &) = delete;
  TableRoom &operator=(const TableRoom &) = delete;

  void *data() const { return p_; }
  size_t size() const { return bytes_; }
  // Whether the room was mapped apart from the heap.
  bool Mapped() const { return mapped_ != 0; }

  // The smallest table laid on huge pages.
  static constexpr size_t kHugePage = size_t(2) << 20;

private:
  void release();
  void take(TableRoom &other) {
    p_ = other.p_;
    bytes_ = other.bytes_;
    mapped_ = other.mapped_;
    other.p_ = nullptr;
    other.bytes_ = other.mapped_ = 0;
  }

  void *p_ = nullptr;
  size_t bytes_ = 0;
  size_t mapped_ = 0; // 0: the heap's
};

} // namespace netlist
