// Jobs run side by side each run once, a job's failure reaches the caller
// only after every job has ended, and indexes settled side by side answer
// as the same adds settled one after another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boarddb/core/first_index.h"
#include "boarddb/services/side_by_side.h"
#include "platform/processors.h"

namespace {

struct Counted {
  std::atomic<int> runs{0};
  std::atomic<int> *ended = nullptr; // jobs ended, over all of them
  bool throws = false;
};

void countRun(void *arg) {
  auto &c = *static_cast<Counted *>(arg);
  ++c.runs;
  ++*c.ended;
  if (c.throws) throw std::bad_alloc();
}

TEST(SideBySide, EveryWeightedJobRunsOnceAndTheRestNever) {
  struct Case {
    const char *name;
    int jobs;
    int unweightedEvery; // every so many jobs weighs 0; 0 for none
  };
  const Case cases[] = {
      {"no jobs", 0, 0},
      {"one job", 1, 0},
      {"fewer jobs than threads", 3, 0},
      {"many jobs", 40, 0},
      {"some weigh nothing", 12, 3},
      {"all weigh nothing", 5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> ended{0};
    std::vector<Counted> counted(size_t(c.jobs));
    std::vector<kv::SideJob> jobs;
    for (int i = 0; i < c.jobs; ++i) {
      counted[size_t(i)].ended = &ended;
      const bool none = c.unweightedEvery != 0 && i % c.unweightedEvery == 0;
      jobs.push_back(
          {.run = countRun, .arg = &counted[size_t(i)], .weight = none ? 0u : size_t(i + 1)});
    }
    kv::RunSideBySide(jobs, 0);
    int expected = 0;
    for (int i = 0; i < c.jobs; ++i) {
      const bool none = c.unweightedEvery != 0 && i % c.unweightedEvery == 0;
      EXPECT_EQ(counted[size_t(i)].runs.load(), none ? 0 : 1) << "job " << i;
      expected += none ? 0 : 1;
    }
    EXPECT_EQ(ended.load(), expected);
  }
}

TEST(SideBySide, AFailureIsThrownToTheCallerOnceEveryJobHasEnded) {
  std::atomic<int> ended{0};
  std::vector<Counted> counted(9);
  std::vector<kv::SideJob> jobs;
  for (size_t i = 0; i < counted.size(); ++i) {
    counted[i].ended = &ended;
    counted[i].throws = i == 2 || i == 6;
    jobs.push_back({.run = countRun, .arg = &counted[i], .weight = 10 - i});
  }
  EXPECT_THROW(kv::RunSideBySide(jobs, 0), std::bad_alloc);
  EXPECT_EQ(ended.load(), 9);
  for (const Counted &c : counted)
    EXPECT_EQ(c.runs.load(), 1);
}

// Two jobs that each wait, a while at most, for the other to have begun.
struct Meeting {
  std::atomic<int> begun{0};
  std::atomic<int> met{0};
};

void meet(void *arg) {
  auto &m = *static_cast<Meeting *>(arg);
  ++m.begun;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (m.begun.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  if (m.begun.load() == 2) ++m.met;
}

TEST(SideBySide, JobsRunAtOnceWhereProcessorsAllow) {
  if (platform::UsableProcessors() < 2) GTEST_SKIP() << "one processor: the jobs run in turn";
  Meeting m;
  kv::SideJob jobs[] = {{.run = meet, .arg = &m, .weight = 5000},
                        {.run = meet, .arg = &m, .weight = 5000}};
  kv::RunSideBySide(jobs, 0);
  EXPECT_EQ(m.met.load(), 2);
}

void noteThread(void *arg) { *static_cast<std::thread::id *>(arg) = std::this_thread::get_id(); }

TEST(SideBySide, LightJobsStayOnTheCallersThread) {
  std::thread::id where[6];
  std::vector<kv::SideJob> jobs;
  for (std::thread::id &w : where)
    jobs.push_back({.run = noteThread, .arg = &w, .weight = 10});
  kv::RunSideBySide(jobs, 61);
  for (const std::thread::id &w : where)
    EXPECT_EQ(w, std::this_thread::get_id());
}

TEST(SideBySide, UsableProcessorsIsAtLeastOne) { EXPECT_GE(platform::UsableProcessors(), 1); }

template <class K> void settleIndex(void *arg) { static_cast<kv::FirstIndex<K> *>(arg)->Settle(); }

// The same adds, many shared keys among them, into a deferred index and an
// index that enters each at once.
template <class K, class MakeKey>
void fill(kv::FirstIndex<K> &deferred, kv::FirstIndex<K> &direct, uint32_t seed, MakeKey key) {
  std::mt19937 rng(seed);
  deferred.Defer(true);
  for (int i = 1; i <= 20000; ++i) {
    const K k = key(rng() % 3000);
    const int16_t index = int16_t(1 + rng() % 30000);
    deferred.Add(k, index);
    direct.Add(k, index);
  }
}

TEST(SideBySide, IndexesSettledTogetherAnswerAsIfSettledInTurn) {
  kv::FirstIndex<uint32_t> names, namesDirect;
  kv::FirstIndex<int16_t> owners, ownersDirect;
  kv::FirstIndex<std::string> folds, foldsDirect;
  fill(names, namesDirect, 1, [](uint32_t r) { return r * 7919u; });
  fill(owners, ownersDirect, 2, [](uint32_t r) { return int16_t(r % 500); });
  fill(folds, foldsDirect, 3, [](uint32_t r) { return "fp" + std::to_string(r); });
  kv::SideJob jobs[] = {
      {.run = settleIndex<uint32_t>, .arg = &names, .weight = names.Noted()},
      {.run = settleIndex<int16_t>, .arg = &owners, .weight = owners.Noted()},
      {.run = settleIndex<std::string>, .arg = &folds, .weight = folds.Noted()},
  };
  kv::RunSideBySide(jobs, 0);
  EXPECT_EQ(names.Noted() + owners.Noted() + folds.Noted(), 0u);
  EXPECT_TRUE(names == namesDirect);
  EXPECT_TRUE(owners == ownersDirect);
  EXPECT_TRUE(folds == foldsDirect);
  for (uint32_t r = 0; r < 3000; r += 37) {
    EXPECT_EQ(names.First(r * 7919u), namesDirect.First(r * 7919u));
    EXPECT_EQ(folds.Last("fp" + std::to_string(r)), foldsDirect.Last("fp" + std::to_string(r)));
  }
}

// A batch runs each weighted job once while the caller goes on, and its
// failure reaches the caller at Wait, once; on threads or in the caller.
TEST(SideBatch, EveryWeightedJobRunsOnceAndAFailureReachesTheWait) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in the caller" : "on threads");
    kv::SetSideBatchesInPlace(inPlace);
    std::atomic<int> ended{0};
    std::vector<Counted> counted(9);
    std::vector<kv::SideJob> jobs;
    for (size_t i = 0; i < counted.size(); ++i) {
      counted[i].ended = &ended;
      counted[i].throws = i == 4;
      jobs.push_back({.run = countRun, .arg = &counted[i], .weight = i == 7 ? 0 : 10 - i});
    }
    kv::SideBatch batch;
    batch.Start(jobs);
    EXPECT_THROW(batch.Wait(), std::bad_alloc);
    EXPECT_EQ(ended.load(), 8);
    for (size_t i = 0; i < counted.size(); ++i)
      EXPECT_EQ(counted[i].runs.load(), i == 7 ? 0 : 1) << "job " << i;
    EXPECT_NO_THROW(batch.Wait()) << "thrown once";
    // A failure waited for without its throw is dropped.
    batch.Start(jobs);
    batch.Wait(false);
    EXPECT_NO_THROW(batch.Wait());
    EXPECT_EQ(ended.load(), 16);
  }
  kv::SetSideBatchesInPlace(false);
}

// The job of an index that settles away, held until the caller has asked
// the index something: the answer comes only once the job has run.
struct HeldSettle {
  kv::FirstIndex<int16_t> *index = nullptr;
  std::atomic<bool> release{false}, settled{false};
};

void settleWhenReleased(void *arg) {
  auto &h = *static_cast<HeldSettle *>(arg);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!h.release.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  h.index->SettleHere();
  h.settled = true;
}

// Every call on an index that settles in a batch waits for the batch, and
// then answers as an index that took the same adds at once: the first
// answer, and adds and removes made after it.
TEST(SideBatch, AnIndexSettlingAwayAnswersOnlyOnceSettled) {
  if (platform::UsableProcessors() < 2) GTEST_SKIP() << "one processor: the batch runs in turn";
  kv::FirstIndex<int16_t> away, direct;
  fill(away, direct, 4, [](uint32_t r) { return int16_t(r % 500); });
  HeldSettle held;
  held.index = &away;
  kv::SideJob job[] = {{.run = settleWhenReleased, .arg = &held, .weight = away.Noted()}};
  kv::SideBatch batch;
  away.SettleAway(&batch);
  batch.Start(job);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held.release = true;
  });
  const int16_t first = away.First(17);
  EXPECT_TRUE(held.settled.load()) << "the answer waited for the settle";
  releaser.join();
  EXPECT_EQ(first, direct.First(17));
  away.Add(17, 1), direct.Add(17, 1);
  away.Remove(int16_t(3), 2), direct.Remove(int16_t(3), 2);
  away.Defer(false), direct.Defer(false);
  EXPECT_TRUE(away == direct);
  for (int16_t k = 0; k < 500; k += 7)
    EXPECT_EQ(away.Last(k), direct.Last(k)) << k;
}

} // namespace
