// The hand-off between a reader and a writer thread: an entry handed over
// is emptied whatever the thresholds say, so that neither side can wait
// for the other for ever, and the emptier sees every entry's contents.
#include "translators/netlist/handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// An emptier that copies entry i of the ring into seen[i] and publishes as
// it goes, every `batch` entries and before each wait.
struct Emptier {
  netlist::Handoff &hand;
  const std::vector<uint32_t> &ring;
  std::vector<uint32_t> seen;
  uint32_t batch;

  void run() {
    uint32_t done = 0, filled = 0;
    for (;;) {
      if (done == filled) {
        hand.Empty(done);
        filled = hand.WaitFilled(done);
        if (done == filled || hand.Abandoned()) break;
      }
      seen.push_back(ring[done % ring.size()]);
      if (++done % batch == 0) hand.Empty(done);
    }
    hand.Empty(done);
    hand.End();
  }
};

TEST(Handoff, EveryEntryIsEmptiedInOrderWhateverTheThresholds) {
  struct Case {
    uint32_t ring, wakeEmptierAt, wakeFillerAt, batch, entries;
  };
  const Case cases[] = {
      {8, 1, 0, 1, 1000},     // wake at once
      {64, 32, 32, 16, 5000}, // half the ring, as plimoimp
      {64, 64, 0, 16, 3},     // never reaches the threshold: the drain wakes it
      {16, 1000, 0, 4, 2000}, // a threshold above the ring: the full ring's wait wakes it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "ring " << c.ring << " wake at " << c.wakeEmptierAt);
    netlist::Handoff hand;
    hand.Reset(0, c.wakeEmptierAt, c.wakeFillerAt);
    std::vector<uint32_t> ring(c.ring);
    Emptier emptier{hand, ring, {}, c.batch};
    std::thread thread([&] { emptier.run(); });
    uint32_t emptied = 0;
    for (uint32_t i = 0; i < c.entries; ++i) {
      while (i - emptied == c.ring) {
        hand.Fill(i);
        emptied = hand.WaitEmptied(emptied);
      }
      ring[i % c.ring] = i * 7 + 1;
      if ((i + 1) % c.batch == 0) hand.Fill(i + 1);
    }
    hand.Fill(c.entries);
    hand.Quit(netlist::Handoff::kDrain);
    thread.join();
    ASSERT_EQ(emptier.seen.size(), c.entries);
    for (uint32_t i = 0; i < c.entries; ++i)
      ASSERT_EQ(emptier.seen[i], i * 7 + 1) << i;
    EXPECT_EQ(hand.Emptied(), c.entries);
  }
}

// The filler waiting for room below the emptier's threshold still gets it:
// its wait wakes the emptier.
TEST(Handoff, AFillerThatWaitsWakesTheEmptier) {
  netlist::Handoff hand;
  hand.Reset(0, 1000, 0);
  std::vector<uint32_t> ring(4);
  Emptier emptier{hand, ring, {}, 1};
  std::thread thread([&] { emptier.run(); });
  // Let the emptier fall asleep on an empty ring.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ring[0] = 1;
  hand.Fill(1); // below the threshold: no wake-up
  uint32_t emptied = 0;
  while (emptied != 1)
    emptied = hand.WaitEmptied(emptied);
  hand.Quit(netlist::Handoff::kDrain);
  thread.join();
  EXPECT_EQ(emptier.seen, std::vector<uint32_t>{1});
}

} // namespace
