// The dump of a large board is the same whatever number of threads makes
// its lines: to a stream and onto a string, of a board in memory and of a
// file (whole, cut and damaged), and up to a fatal error in the middle of
// the walk, where the batches filled before the failing record are written
// and nothing after them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "boarddb/core/database.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/dump.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/testutil.h"

namespace {

// Worker counts the dump is made with: none (the walk's own thread), one,
// the default and more threads than batches in flight.
constexpr int kWorkerCounts[] = {0, 1, 3, 12};

// What a dump gave: the bytes written to its stream, what was left on out,
// and how it ended.
struct Dumped {
  std::string written, rest;
  int32_t fatal = 0;
  bool ok = true;
  bool operator==(const Dumped &) const = default;
};

std::string readBack(FILE *f) {
  std::fflush(f);
  std::string bytes;
  std::rewind(f);
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  return bytes;
}

// Runs dump(out, stream) with workers threads, with a line on out before it
// (which goes to the stream first) or without a stream.
template <class F> Dumped dumpWith(int workers, bool toStream, F &&dump) {
  const int before = kv::SetDumpWorkers(workers);
  std::unique_ptr<FILE, int (*)(FILE *)> f(toStream ? std::tmpfile() : nullptr, &std::fclose);
  Dumped d;
  d.rest = "first line\n";
  try {
    d.ok = dump(d.rest, f.get());
  } catch (const kv::FatalException &e) {
    d.fatal = e.code;
  }
  if (f) d.written = readBack(f.get());
  kv::SetDumpWorkers(before);
  return d;
}

class DumpThreads : public ::testing::Test {
protected:
  void SetUp() override {
    closeAllBoards();
    ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); // the loader's and saver's texts
    // Enough records for dozens of batches, every kind the walk copies.
    bench::NewBoard([](Db &h) {
      h.layerCount = 4;
      h.compCount = 1500;
      h.netCount = 2000;
      h.connCount = 4000;
      h.obsCount = 4000;
      h.textCount = 3000;
    });
    const int16_t t = bench::RoundPadstack(300, true);
    for (int s = 1; s <= 20; ++s)
      bench::Footprint(("FP" + std::to_string(s)).c_str(), 12, t, [](int i) { return i * 1000; },
                       [](int i) { return (i % 3) * 2000; });
    for (int c = 1; c <= 1500; ++c) {
      const int16_t n = CompCreate();
      Comp rec;
      CompGet(n, &rec);
      rec.name = NameCreate(("U" + std::to_string(c)).c_str());
      rec.footprint = int16_t(1 + c % 20);
      rec.x = (c % 50) * 12000, rec.y = (c / 50) * 9000;
      CompPut(n, &rec);
    }
    for (int i = 1; i <= 2000; ++i) {
      const int16_t n = NetCreate();
      Net rec;
      NetGet(n, &rec);
      rec.name = NameCreate(("NET" + std::to_string(i)).c_str());
      NetPut(n, &rec);
    }
    bench::Connections(4000, 2000, 1500, 12);
    auto o = std::make_unique<Obs>();
    for (int i = 1; i <= 4000; ++i) {
      const int16_t n = ObsCreate();
      bench::SquareObstacle(o.get(), n, i, 1500, ("OBS" + std::to_string(i)).c_str());
      ObsPut(n, o.get());
    }
    Text text;
    for (int i = 1; i <= 3000; ++i) {
      const int16_t n = TextCreate();
      bench::Label(&text, n, i, 1500, ("T" + std::to_string(i)).c_str());
      TextPut(n, &text);
    }
    for (int i = 1; i <= 3; ++i)
      NoteCreate(("note " + std::to_string(i)).c_str());
  }
  void TearDown() override { closeAllBoards(); }

  testutil::SinkGuard sink_;
};

TEST_F(DumpThreads, EveryWorkerCountDumpsTheBoardAlike) {
  const auto board = [](std::string &out, FILE *f) {
    kv::DumpBoard(out, f);
    return true;
  };
  for (bool toStream : {false, true}) {
    SCOPED_TRACE(toStream ? "to a stream" : "onto a string");
    const Dumped one = dumpWith(0, toStream, board);
    const std::string whole = one.written + one.rest;
    // Many batches, and the line that was on out first.
    ASSERT_GT(whole.size(), size_t(3) << 20);
    EXPECT_EQ(whole.rfind("first line\ndb: ", 0), 0u);
    EXPECT_NE(whole.find("\ntext 3000: "), std::string::npos);
    EXPECT_NE(whole.find("\nnote 3: text=\"note 3\"\n"), std::string::npos);
    if (toStream) {
      EXPECT_GT(one.written.size(), size_t(3) << 20) << "written as it grows";
    }
    for (int workers : kWorkerCounts) {
      SCOPED_TRACE(workers);
      EXPECT_TRUE(dumpWith(workers, toStream, board) == one);
    }
  }
}

TEST_F(DumpThreads, AFileWholeCutOrDamagedDumpsAlike) {
  testutil::TempDir dir;
  const std::string path = dir / "board.vek";
  ASSERT_EQ(DbSave(path.c_str(), 1), 1);
  closeAllBoards();
  std::string bytes;
  {
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    bytes = readBack(f.get());
  }
  std::string damaged = bytes;
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
    damaged[i] = char(0xA5);
  struct Case {
    const char *name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"whole", bytes, true},
      {"cut in the middle", bytes.substr(0, bytes.size() / 2), false},
      {"cut before its end record", bytes.substr(0, bytes.size() - 10), false},
      {"damaged in the middle", damaged, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / "case.vek";
    testutil::writeFile(file, c.bytes);
    const auto dump = [&](std::string &out, FILE *f) { return kv::DumpFile(file.c_str(), out, f); };
    const Dumped one = dumpWith(0, true, dump);
    for (int workers : kWorkerCounts) {
      SCOPED_TRACE(workers);
      EXPECT_TRUE(dumpWith(workers, true, dump) == one);
    }
    EXPECT_EQ(one.ok, c.loads);
    if (one.ok) {
      EXPECT_GT(one.written.size(), size_t(3) << 20);
    } else {
      // The loader's reason as the last line, and nothing of the board.
      EXPECT_EQ(one.written, "");
      EXPECT_EQ(one.rest.rfind("first line\nerror ", 0), 0u) << one.rest;
    }
    EXPECT_EQ(kv::CurrentDb(), nullptr) << "the dump's board is closed";
  }
}

// A header that counts one note more than the board holds: the walk's Get
// of that note is fatal, after every other kind has been walked.
TEST_F(DumpThreads, AFatalErrorMidWalkWritesTheBatchesBeforeItWhatever) {
  const auto board = [](std::string &out, FILE *f) {
    kv::DumpBoard(out, f);
    return true;
  };
  const Dumped sound = dumpWith(0, true, board);
  const std::string full = sound.written + sound.rest;
  ++kv::CurrentDb()->hdr.noteCount;
  for (bool toStream : {true, false}) {
    SCOPED_TRACE(toStream ? "to a stream" : "onto a string");
    const Dumped one = dumpWith(0, toStream, board);
    EXPECT_EQ(one.fatal, 5246073);
    const std::string got = toStream ? one.written : one.rest;
    // Whole lines of the records before the note, from many batches: the
    // board header's line alone differs from the sound board's.
    ASSERT_GT(got.size(), size_t(2) << 20);
    EXPECT_EQ(got.back(), '\n');
    const size_t head = got.find("\nsf 0: "), fullHead = full.find("\nsf 0: ");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(full.compare(fullHead, got.size() - head, got, head), 0);
    EXPECT_EQ(got.find("\nnote "), std::string::npos);
    for (int workers : kWorkerCounts) {
      SCOPED_TRACE(workers);
      EXPECT_TRUE(dumpWith(workers, toStream, board) == one);
    }
  }
  // A sink that ends the process, as a program's does: the stream holds the
  // same bytes when the process is gone.
  const Dumped thrown = dumpWith(0, true, board);
  for (int workers : kWorkerCounts) {
    SCOPED_TRACE(workers);
    testutil::TempDir dir;
    const std::string path = dir / "dump.txt";
    EXPECT_EXIT(
        {
          kv::SetFatalSink([](int32_t code, const char *) {
            std::fprintf(stderr, "fatal %d\n", int(code));
            std::exit(6);
          });
          kv::SetDumpWorkers(workers);
          std::string out = "first line\n";
          kv::DumpBoard(out, std::fopen(path.c_str(), "wb"));
        },
        testing::ExitedWithCode(6), "^fatal 5246073\n$");
    EXPECT_TRUE(testutil::readFile(path) == thrown.written);
  }
  // The walk's own sink is gone again, and the board dumps once it is sound.
  EXPECT_EQ(kv::SetFatalSink(&kv::ThrowingFatalSink), &kv::ThrowingFatalSink);
  --kv::CurrentDb()->hdr.noteCount;
  EXPECT_TRUE(dumpWith(3, true, board) == sound);
}

} // namespace
