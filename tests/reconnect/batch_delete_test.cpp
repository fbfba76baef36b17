// Deleting many connections in one pass leaves the board exactly as
// deleting them one by one does: numbers, chains, pin lookups and the
// attributes they own.
#include "tests/reconnect/reconnect_fixture.h"

#include "boarddb/files/dump.h"
#include "boarddb/stores/attr.h"

namespace {

// Each test builds the same board twice, deletes one by one on the first and in a batch on the
// second, and compares the two state() texts.
class BatchDelete : public Reconnect {
protected:
  // Three nets whose connections interleave, each owning an attribute.
  void build() {
    int16_t n[3] = {namedNet("A"), namedNet("B"), namedNet("C")};
    std::vector<int16_t> p;
    for (int i = 0; i < 6; ++i)
      p.push_back(part(i * 100, 0, ""));
    const int nets[] = {0, 1, 0, 2, 0, 1, 1, 0, 2, 0};
    for (int i = 0; i < 10; ++i) {
      // The parts form a ring, so connections 6 to 9 of the loop repeat the pin pairs of 0 to 3
      // and several connections share a pin.
      int16_t c = link(n[nets[i]], p[size_t(i % 6)], 1, p[size_t((i + 1) % 6)], 1);
      Attr a{};
      a.kind = ATTR_USER;
      a.ownerKind = uint8_t(KIND_CONN);
      a.owner = c;
      a.value = 100 + i;
      AttrPut(&a);
    }
  }
  // The bounds match build(): nets 1 to 3 and parts 1 to 6 on a fresh board.
  std::string state() {
    std::string out;
    kv::DumpBoard(out);
    for (int16_t net = 1; net <= 3; ++net)
      for (int16_t c : netConns(net))
        out += std::to_string(net) + ":" + std::to_string(c) + " ";
    for (int16_t comp = 1; comp <= 6; ++comp)
      for (int16_t c = ConnFind(comp, 1, 0); c; c = ConnFind(comp, 1, c))
        out += "p" + std::to_string(comp) + ":" + std::to_string(c) + " ";
    return out;
  }
  // onePad_ is cleared first so that no number from the previous board reaches the new one.
  void fresh() {
    onePad_ = 0;
    SetUp();
  }
};

TEST_F(BatchDelete, NetAtOnceEqualsFirstUntilNone) {
  for (int16_t net = 1; net <= 3; ++net) {
    fresh();
    build();
    // The first connection is asked for again after each deletion, so no number is kept across
    // one.
    while (int16_t first = ConnNetFirst(net))
      ConnDelete(first);
    const std::string oneByOne = state();
    fresh();
    build();
    kv::ConnDeleteNet(net);
    EXPECT_EQ(state(), oneByOne) << "net " << net;
    expectConsistent();
  }
}

TEST_F(BatchDelete, ManyAtOnceEqualsHighestFirst) {
  const std::vector<int16_t> doomed = {2, 9, 4, 10, 5};
  fresh();
  build();
  std::vector<int16_t> sorted = doomed;
  // Going from 10 down to 2 keeps the lower numbers valid while higher ones are deleted. The batch
  // call gets the list unsorted.
  std::sort(sorted.rbegin(), sorted.rend());
  for (int16_t c : sorted)
    ConnDelete(c);
  const std::string oneByOne = state();
  fresh();
  build();
  kv::ConnDeleteDescending(doomed);
  EXPECT_EQ(state(), oneByOne);
  expectConsistent();
}

} // namespace
