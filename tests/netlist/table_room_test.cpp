// The large tables' room: zeroed, laid on huge pages when large, and its
// pages faulted in by a helper without changing a byte the table's own
// thread writes meanwhile.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "translators/netlist/record_thread.h"
#include "translators/netlist/table_room.h"

namespace {

using netlist::Populated;
using netlist::PopulatePages;
using netlist::TableRoom;

const size_t kPage = size_t(sysconf(_SC_PAGESIZE));

// How many of the pages of [p, p + bytes) are resident.
size_t residentPages(void *p, size_t bytes) {
  std::vector<unsigned char> in((bytes + kPage - 1) / kPage);
  if (mincore(p, bytes, in.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : in)
    n += c & 1;
  return n;
}

int refuses(void *, size_t) {
  errno = EINVAL;
  return -1;
}

// A mapping of its own, so that what is resident is this test's doing.
struct Mapping {
  size_t bytes;
  unsigned char *p;
  explicit Mapping(size_t n)
      : bytes(n), p(static_cast<unsigned char *>(mmap(nullptr, n, PROT_READ | PROT_WRITE,
                                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~Mapping() { munmap(p, bytes); }
};

TEST(PopulatePages, FaultsEveryPageInAndKeepsWhatWasWritten) {
  struct Case {
    const char *name;
    size_t pages;
    bool writtenBefore; // some pages hold data already
    netlist::PopulateCall call;
    Populated way;
  } cases[] = {
      {"fresh pages, the system's advice", 64, false, nullptr, Populated::kAdvice},
      {"a table partly written already", 64, true, nullptr, Populated::kAdvice},
      {"one page", 1, false, nullptr, Populated::kAdvice},
      {"the advice refused: every page touched", 64, false, refuses, Populated::kTouched},
      {"refused, on written pages", 64, true, refuses, Populated::kTouched},
  };
  for (const Case &c : cases) {
    Mapping m(c.pages * kPage);
    ASSERT_NE(m.p, MAP_FAILED) << c.name;
    if (c.writtenBefore)
      for (size_t i = 0; i < m.bytes; i += 3 * kPage + 17)
        m.p[i] = static_cast<unsigned char>(i / kPage + 1);
    // Checked before the copy, whose reads map the zero page in.
    if (!c.writtenBefore) {
      ASSERT_EQ(residentPages(m.p, m.bytes), 0u) << c.name;
    }
    std::vector<unsigned char> before(m.p, m.p + m.bytes);
    const Populated way = PopulatePages(m.p, m.bytes, c.call);
    if (c.call == nullptr && way == Populated::kTouched) {
      // A kernel without the advice takes the same way as a refusal.
    } else {
      EXPECT_EQ(way, c.way) << c.name;
    }
    EXPECT_EQ(residentPages(m.p, m.bytes), c.pages) << c.name;
    EXPECT_EQ(std::memcmp(before.data(), m.p, m.bytes), 0) << c.name;
  }
  EXPECT_EQ(PopulatePages(nullptr, 100), Populated::kNothing);
  unsigned char one = 7;
  EXPECT_EQ(PopulatePages(&one, 0), Populated::kNothing);
  // A span that starts and ends inside a page, through the touching way.
  Mapping m(4 * kPage);
  EXPECT_EQ(PopulatePages(m.p + 100, 2 * kPage, refuses), Populated::kTouched);
  EXPECT_EQ(residentPages(m.p, 4 * kPage), 3u);
}

// The helper's touches and the owner's writes to the same pages at the
// same time: every byte the owner writes stays written.
TEST(PopulatePages, WritesMeanwhileAreKept) {
  for (netlist::PopulateCall call : {netlist::PopulateCall(nullptr), &refuses}) {
    Mapping m(512 * kPage);
    std::thread helper([&] { PopulatePages(m.p, m.bytes, call); });
    for (size_t i = 0; i < m.bytes; i += 61)
      m.p[i] = static_cast<unsigned char>(i % 251 + 1);
    helper.join();
    for (size_t i = 0; i < m.bytes; ++i)
      ASSERT_EQ(m.p[i], i % 61 == 0 ? static_cast<unsigned char>(i % 251 + 1) : 0) << i;
  }
}

TEST(TableRoom, ZeroedSmallOrLargeAndMovedWhole) {
  struct Case {
    size_t bytes;
    bool huge; // mapped on whole huge pages, with a helper
  } cases[] = {{0, false},
               {40, false},
               {4096, false},
               {TableRoom::kHugePage - 32, false},
               {TableRoom::kHugePage, true},
               {3 * TableRoom::kHugePage + 4096, true}};
  for (const Case &c : cases) {
    TableRoom room(c.bytes);
    ASSERT_NE(room.data(), nullptr) << c.bytes;
    EXPECT_EQ(room.size(), c.bytes);
    EXPECT_EQ(room.Helped(), c.huge && netlist::TwoProcessors()) << c.bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(room.data()) % (c.huge ? TableRoom::kHugePage : 64), 0u);
    auto *p = static_cast<unsigned char *>(room.data());
    for (size_t i = 0; i < c.bytes; ++i)
      ASSERT_EQ(p[i], 0) << c.bytes << " at " << i;
    if (c.bytes > 0) p[c.bytes - 1] = 9;
    TableRoom moved(std::move(room));
    EXPECT_EQ(room.data(), nullptr);
    EXPECT_EQ(room.size(), 0u);
    EXPECT_EQ(moved.data(), p);
    moved.WaitPopulated();
    EXPECT_FALSE(moved.Helped());
    if (c.bytes > 0) {
      EXPECT_EQ(p[c.bytes - 1], 9);
      if (c.huge) {
        EXPECT_EQ(residentPages(p, c.bytes), (c.bytes + kPage - 1) / kPage);
      }
    }
    TableRoom other(64);
    other = std::move(moved); // the room other held is given back
    EXPECT_EQ(other.data(), p);
  }
}

} // namespace
