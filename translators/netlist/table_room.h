// Room for the extractors' large flat tables, zeroed, with its pages made
// ready off the reader's path.
//
// A table of a few megabytes sized from the file's length is allocated
// before the first list is read, and its every page would otherwise be
// faulted in (and zeroed, and for huge pages compacted) by the first thread
// that writes it, on the run's critical path. A short-lived helper thread
// faults the pages in instead while the reader goes on; a page the reader
// reaches first it faults in itself, as it would have anyway, so nothing
// ever waits for the helper but the table's release.
#pragma once

#include <cstddef>
#include <thread>

namespace netlist {

// How PopulatePages made the pages ready.
enum class Populated {
  kNothing, // no pages
  kAdvice,  // the system faulted them in at once
  kTouched, // the system could not: a byte of each page was touched
};

// The call that asks the system to fault pages in ready to be written; the
// tests stand in a failing one. Returns 0 on success, as madvise does.
using PopulateCall = int (*)(void *p, size_t bytes);

// Faults in every page of [p, p + bytes) ready to be written, leaving their
// contents as they are: through the system's advice where it has it, else
// by adding nothing, atomically, to a byte of every page, so that another
// thread may write the table meanwhile.
Populated PopulatePages(void *p, size_t bytes, PopulateCall call = nullptr);

// One zeroed table's room; moves, never copies. Tables of a huge page or
// more are mapped whole huge pages, advised onto huge pages, and populated
// by a helper where the process has two processors; smaller ones are the
// heap's.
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
  // Whether a helper was started for this room and not yet waited for.
  bool Helped() const { return helper_.joinable(); }
  // Waits until the helper, if any, is done.
  void WaitPopulated() {
    if (helper_.joinable()) helper_.join();
  }

  // The smallest table laid on huge pages.
  static constexpr size_t kHugePage = size_t(2) << 20;

private:
  void release();
  void take(TableRoom &other) {
    p_ = other.p_;
    bytes_ = other.bytes_;
    mapped_ = other.mapped_;
    helper_ = std::move(other.helper_);
    other.p_ = nullptr;
    other.bytes_ = other.mapped_ = 0;
  }

  void *p_ = nullptr;
  size_t bytes_ = 0;
  size_t mapped_ = 0; // 0: the heap's
  std::thread helper_;
};

} // namespace netlist
