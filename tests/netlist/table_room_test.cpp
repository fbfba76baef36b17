// The large tables' room: zeroed, laid apart on huge pages when large and
// left untouched until the table is written, moved whole.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "translators/netlist/table_room.h"

namespace {

using netlist::TableRoom;

const size_t kPage = size_t(sysconf(_SC_PAGESIZE));

// How many of the pages of [p, p + bytes) are resident.
size_t residentPages(void *p, size_t bytes) {
  std::vector<unsigned char> in((bytes + kPage - 1) / kPage);
  if (mincore(p, bytes, in.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char c : in)
    n += c & 1;
  return n;
}

TEST(TableRoom, ZeroedSmallOrLargeAndMovedWhole) {
  struct Case {
    size_t bytes;
    bool mapped; // whole huge pages of its own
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
    EXPECT_EQ(room.Mapped(), c.mapped) << c.bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(room.data()) % (c.mapped ? TableRoom::kHugePage : 64), 0u)
        << c.bytes;
    auto *p = static_cast<unsigned char *>(room.data());
    if (c.mapped) {
      // Nothing was written to make it: no page is there before the table
      // puts something in it (checked before the reads below map the zero
      // page in).
      EXPECT_EQ(residentPages(p, c.bytes), 0u) << c.bytes;
    }
    for (size_t i = 0; i < c.bytes; ++i)
      ASSERT_EQ(p[i], 0) << c.bytes << " at " << i;
    if (c.bytes > 0) p[c.bytes - 1] = 9;
    TableRoom moved(std::move(room));
    EXPECT_EQ(room.data(), nullptr);
    EXPECT_EQ(room.size(), 0u);
    EXPECT_EQ(moved.data(), p);
    EXPECT_EQ(moved.size(), c.bytes);
    if (c.bytes > 0) {
      EXPECT_EQ(p[c.bytes - 1], 9);
    }
    TableRoom other(64);
    other = std::move(moved); // the room other held is given back
    EXPECT_EQ(other.data(), p);
    EXPECT_EQ(moved.data(), nullptr);
  }
}

} // namespace
