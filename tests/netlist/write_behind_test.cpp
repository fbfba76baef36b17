// The thread behind a record thread: every call handed over is made once,
// in order, with its numbers and its text whole (texts of every length, a
// NUL within, calls across the ring's end and a ring full many times), the
// same as where each call is made as it is handed over; a drain returns
// once all are made, an abandon ends the thread with calls unmade, and a
// call that fails on the thread ends it, its failure raised on the side
// that hands the calls over.
#include "translators/netlist/write_behind.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processors.h"

namespace {

struct Made {
  int a, b;
  std::string text;
  bool nulAfter; // the text is followed by a NUL where it is made
  bool operator==(const Made &) const = default;
};

// Written by whichever thread makes the calls, read once they are made.
std::vector<Made> g_made;

void record(int a, int b, std::string_view text) {
  g_made.push_back({a, b, std::string(text), text.data()[text.size()] == '\0'});
}

// Call i's text: lengths cycle through every one up to the longest, so that
// calls start and end at every place about the ring's end; some hold a NUL.
std::string textOf(int i) {
  const size_t n = size_t(i * 7) % (netlist::kBehindTextMax + 1);
  std::string text(n, char('a' + i % 26));
  if (n > 2 && i % 5 == 0) text[n / 2] = '\0';
  return text;
}

// Hands calls [first, last) over, each text NUL-terminated where it lies.
void handOver(int first, int last) {
  for (int i = first; i < last; ++i) {
    const std::string text = textOf(i);
    netlist::Behind(&record, i, -i, std::string_view(text.c_str(), text.size()));
  }
}

std::vector<Made> expected(int count) {
  std::vector<Made> made;
  for (int i = 0; i < count; ++i)
    made.push_back({i, -i, textOf(i), true});
  return made;
}

class WriteBehind : public ::testing::Test {
protected:
  void SetUp() override { g_made.clear(); }
  void TearDown() override {
    netlist::AbandonWriteBehind();
    netlist::AllowWriteBehind(true);
  }
  // A feeder that never runs: the test's own thread hands the calls over.
  netlist::RecordThread feeder;
  const bool behind = platform::UsableProcessors() >= 3;
};

// Some megabytes of calls: the ring fills and empties many times over.
constexpr int kCalls = 20000;

TEST_F(WriteBehind, EveryCallIsMadeOnceInOrderWithItsTextWhole) {
  ASSERT_EQ(netlist::StartWriteBehind(feeder), behind);
  EXPECT_EQ(netlist::WritingBehind(), behind);
  handOver(0, kCalls);
  netlist::PublishWriteBehind();
  netlist::StopWriteBehind();
  EXPECT_FALSE(netlist::WritingBehind());
  EXPECT_EQ(g_made, expected(kCalls));
}

TEST_F(WriteBehind, CallsMadeWhereTheyAreHandedAreTheSame) {
  netlist::AllowWriteBehind(false);
  EXPECT_FALSE(netlist::StartWriteBehind(feeder));
  EXPECT_FALSE(netlist::WritingBehind());
  handOver(0, kCalls);
  EXPECT_EQ(g_made.size(), size_t(kCalls)); // made as each was handed
  netlist::StopWriteBehind();
  EXPECT_EQ(g_made, expected(kCalls));
  EXPECT_FALSE(netlist::WriteBehindRan());
}

// A drain, as the reader's before a report of its own, leaves every call
// made and the thread running for more.
TEST_F(WriteBehind, ADrainReturnsOnceEveryCallHandedOverIsMade) {
  ASSERT_EQ(netlist::StartWriteBehind(feeder), behind);
  for (const int upTo : {1, 2, 700, 701, 9000}) {
    handOver(int(g_made.size()), upTo);
    netlist::PublishWriteBehind();
    netlist::DrainWriteBehind();
    EXPECT_EQ(g_made, expected(upTo)) << upTo;
  }
  EXPECT_EQ(netlist::WritingBehind(), behind);
  netlist::StopWriteBehind();
  EXPECT_EQ(g_made, expected(9000));
}

// A run that ends in an error leaves its calls unmade; the next run starts
// afresh.
TEST_F(WriteBehind, AnAbandonedThreadLeavesCallsUnmadeAndANewRunStartsAfresh) {
  ASSERT_EQ(netlist::StartWriteBehind(feeder), behind);
  handOver(0, kCalls);
  netlist::AbandonWriteBehind();
  EXPECT_FALSE(netlist::WritingBehind());
  EXPECT_LE(g_made.size(), size_t(kCalls));
  const std::vector<Made> before = expected(int(g_made.size()));
  EXPECT_EQ(g_made, before); // what was made was made whole and in order
  g_made.clear();
  ASSERT_EQ(netlist::StartWriteBehind(feeder), behind);
  handOver(0, 300);
  netlist::StopWriteBehind();
  EXPECT_EQ(g_made, expected(300));
}

// A call that fails on the thread behind, as one that runs out of memory
// would: every call before it is made, none after it, and the side that
// hands calls over learns of it without hanging, wherever it learns first:
// at a full ring (which then waits for nothing; that failure ends the run,
// which abandons the thread behind), else at the drain or the stop. The
// next run starts afresh.
constexpr int kFailingCall = 1234;
void recordOrFail(int a, int b, std::string_view text) {
  if (a == kFailingCall) throw std::runtime_error("call failed");
  record(a, b, text);
}

TEST_F(WriteBehind, ACallThatFailsEndsTheThreadAndItsFailureIsRaisedOnce) {
  if (!behind) GTEST_SKIP() << "calls are made where they are handed over";
  struct Case {
    const char *name;
    int handed; // calls handed over in all: the ring fills after the failing one, or not
    bool drain; // the failure is looked for by a drain, else by the stop
  } cases[] = {
      {"failing call last, found by the stop", kFailingCall + 1, false},
      {"failing call last, found by a drain", kFailingCall + 1, true},
      {"the ring full many times after it", kCalls, false},
      {"the ring full many times after it, then a drain", kCalls, true},
  };
  for (const auto &c : cases) {
    g_made.clear();
    ASSERT_TRUE(netlist::StartWriteBehind(feeder)) << c.name;
    std::string raised;
    try {
      for (int i = 0; i < c.handed; ++i) {
        const std::string text = textOf(i);
        netlist::Behind(&recordOrFail, i, -i, std::string_view(text.c_str(), text.size()));
      }
      netlist::PublishWriteBehind();
      if (c.drain) netlist::DrainWriteBehind();
      netlist::StopWriteBehind();
    } catch (const std::runtime_error &e) {
      raised = e.what();
    }
    EXPECT_EQ(raised, "call failed") << c.name;
    netlist::AbandonWriteBehind();
    EXPECT_FALSE(netlist::WritingBehind()) << c.name;
    EXPECT_EQ(g_made, expected(kFailingCall)) << c.name;
  }
  g_made.clear();
  ASSERT_TRUE(netlist::StartWriteBehind(feeder));
  handOver(0, 300);
  netlist::StopWriteBehind();
  EXPECT_EQ(g_made, expected(300));
}

} // namespace
