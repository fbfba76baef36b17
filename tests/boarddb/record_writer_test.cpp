// The write channel's blocks written by a thread of their own: files of
// many blocks come out byte for byte as hand-made frames and as the blocks
// written in place, a write the file refuses late is reported by the close,
// and an output abandoned or ended by a fatal error leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/piece_writer.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "tests/boarddb/file_bytes.h"
#include "tests/testutil.h"

namespace {

using filebytes::File;

// The text of the i-th name of a long file: lengths 0 to 60, so frames of
// every size cross the blocks' edges.
std::string nameText(int i) { return std::string(size_t(i % 61), char('A' + i % 26)); }

constexpr int kNames = 70000; // some 2.4 MB: dozens of blocks

// The size of the file of kNames names: its header, names and end.
size_t namesFileSize() {
  size_t n = 48 + 48;
  for (int i = 0; i < kNames; ++i)
    n += 5 + nameText(i).size();
  return n;
}

// The bytes of that file, frame by frame as laid by hand.
std::string namesFile() {
  File f;
  f.header(KIND_HEADER, kv::FILE_VERSION, kv::FILE_SUBVERSION, kv::FILE_SIGNATURE);
  for (int i = 0; i < kNames; ++i)
    f.name(nameText(i));
  f.header(KIND_EOF, kv::FILE_VERSION, kv::FILE_SUBVERSION, kv::FILE_SIGNATURE);
  return f.b;
}

class RecordWriter : public ::testing::Test {
protected:
  void TearDown() override {
    kv::SetPieceWritersInPlace(false);
    kv::DbAbandonWrite();
  }
  // Writes the header, kNames names and the end record to path: whether
  // every write and the close succeeded.
  bool writeNames(const std::string &path) {
    kv::RecordBuffer h;
    if (DbOpenFile(path.c_str(), "w") != 1) return false;
    int failed = DbWrite(KIND_HEADER, h.get()) == 0;
    for (int i = 0; i < kNames; ++i) {
      const std::string s = nameText(i);
      // Both ways of laying a name, taking turns.
      failed += (i % 2 ? kv::DbWriteName(s) : DbWriteText(KIND_NAME, s.data(), s.size())) == 0;
    }
    failed += DbWrite(KIND_EOF, h.get()) == 0;
    return DbCloseFile("w") == 1 && failed == 0;
  }
  size_t entries() const {
    return size_t(std::distance(std::filesystem::directory_iterator(dir.path),
                                std::filesystem::directory_iterator()));
  }
  testutil::TempDir dir;
  testutil::SinkGuard sink;
};

TEST_F(RecordWriter, ManyBlocksAreTheFramesInTheirOrderWithOrWithoutTheThread) {
  File expected;
  expected.b = namesFile();
  ASSERT_EQ(expected.b.size(), namesFileSize());
  ASSERT_GT(expected.b.size(), size_t(2) << 20);

  struct Case {
    const char *what;
    bool inPlace;
  } cases[] = {{"blocks written by the thread", false}, {"blocks written in place", true}};
  for (const Case &c : cases) {
    kv::SetPieceWritersInPlace(c.inPlace);
    const std::string path = dir / (std::string(c.what) + ".vek");
    ASSERT_TRUE(writeNames(path)) << c.what;
    const std::string bytes = testutil::readFile(path);
    ASSERT_EQ(bytes.size(), expected.b.size()) << c.what;
    EXPECT_TRUE(bytes == expected.b) << c.what;
  }
  // The channel writes a file again after either.
  kv::SetPieceWritersInPlace(false);
  ASSERT_TRUE(writeNames(dir / "again.vek"));
  EXPECT_TRUE(testutil::readFile(dir / "again.vek") == expected.b);
}

// A block refused after the first: a later write reports it, the close
// discards the output, and the file the name held stays as it was.
TEST_F(RecordWriter, ABlockRefusedLateIsReportedAndTheOldFileKept) {
  struct Case {
    const char *what;
    rlim_t limit;
  } cases[] = {
      {"refused in the second block", 150000},
      {"refused in the last blocks", namesFileSize() - 100000},
  };
  for (const Case &c : cases) {
    const std::string path = dir / "old.vek";
    testutil::writeFile(path, "the old file");
    std::optional<filebytes::FileSizeLimit> limit(std::in_place, c.limit);
    EXPECT_FALSE(writeNames(path)) << c.what;
    EXPECT_FALSE(kv::DbFileIsOpen('w')) << c.what;
    limit.reset();
    EXPECT_EQ(testutil::readFile(path), "the old file") << c.what;
    EXPECT_EQ(entries(), 1u) << c.what << ": no temporary is left";
  }
  // Every write of a file refused early after some blocks fails from a few
  // blocks on: not only the close says so.
  std::optional<filebytes::FileSizeLimit> limit(std::in_place, 150000);
  ASSERT_EQ(DbOpenFile((dir / "new.vek").c_str(), "w"), 1);
  int first = -1;
  for (int i = 0; i < kNames && first < 0; ++i)
    if (kv::DbWriteName(nameText(i)) == 0) first = i;
  ASSERT_GE(first, 0) << "a write reports the refusal";
  EXPECT_EQ(DbCloseFile("w"), 0);
  limit.reset();
  EXPECT_FALSE(testutil::fileExists(dir / "new.vek"));
  EXPECT_EQ(entries(), 1u);
}

// An output abandoned with blocks still being written, or left by a fatal
// error, leaves nothing; the channel then writes the next file whole.
TEST_F(RecordWriter, AnAbandonedOutputLeavesNothing) {
  const std::string path = dir / "board.vek";
  testutil::writeFile(path, "the old file");
  // Frames of 64 bytes: the last of these writes hands a block on (the
  // first at 64 KB, each later one at 256 KB), so the thread is still at
  // work when the output is dropped.
  const std::string text(59, 'N');
  const int writes = ((1 << 16) + 5 * (1 << 18)) / 64 + 1;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
    for (int i = 0; i < writes; ++i)
      ASSERT_EQ(kv::DbWriteName(text), 1);
    if (round == 1) {
      // A kind no record has ends the writing where it stands.
      kv::RecordBuffer r;
      EXPECT_EQ(testutil::catchFatal([&] { DbWrite(999, r.get()); }).code, 21197);
      EXPECT_TRUE(kv::DbFileIsOpen('w'));
    }
    kv::DbAbandonWrite();
    EXPECT_FALSE(kv::DbFileIsOpen('w'));
    EXPECT_EQ(testutil::readFile(path), "the old file");
    EXPECT_EQ(entries(), 1u) << "no temporary is left";
  }
  // The next output, opened at once, holds its own bytes alone.
  ASSERT_TRUE(writeNames(path));
  EXPECT_TRUE(testutil::readFile(path) == namesFile());
}

// A fatal error that ends the process while the thread writes: the process
// ends with the fatal code, not in a crash, and the temporary is removed.
TEST_F(RecordWriter, AFatalErrorWhileBlocksAreWrittenEndsTheProcessCleanly) {
  const std::string path = dir / "board.vek";
  testutil::writeFile(path, "the old file");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kv::SetFatalSink(nullptr); // the programs' own end: exit code 6
    if (DbOpenFile(path.c_str(), "w") != 1) ::_exit(90);
    for (int i = 0; i < kNames; ++i)
      if (kv::DbWriteName(nameText(i)) != 1) ::_exit(91);
    kv::RecordBuffer r;
    DbWrite(999, r.get());
    ::_exit(92);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 6);
  EXPECT_EQ(testutil::readFile(path), "the old file");
  EXPECT_EQ(entries(), 1u) << "no temporary is left";
}

} // namespace
