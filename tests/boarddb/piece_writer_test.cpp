// The piece writer's output: pieces of every size, handed faster than they
// are written so that several go in one call, come out in the order handed
// and after what the stream held before; a file that refuses part way has
// exactly the bytes before the refusal, and the stream says it failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "boarddb/core/record_codec.h"
#include "boarddb/files/piece_writer.h"
#include "tests/boarddb/file_bytes.h"

namespace {

using StreamPtr = std::unique_ptr<FILE, int (*)(FILE *)>;

std::string readBack(FILE *f) {
  std::fflush(f);
  std::rewind(f);
  std::string bytes;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  return bytes;
}

// The i-th piece: sizes from nothing to some hundred kilobytes.
std::string pieceText(int i) {
  const size_t sizes[] = {0, 1, 4095, 4096, 70001, 300000, 17};
  return std::string(sizes[i % 7], char('a' + i % 26));
}

// Hands 120 pieces to a writer of depth pieces on f, every tenth as bytes
// written at once, after a line put on the stream itself: what the stream
// should hold, and whether Finish said every write was taken.
std::pair<std::string, bool> handPieces(FILE *f, int depth) {
  std::string expected = "put on the stream first\n";
  std::fputs(expected.c_str(), f);
  kv::PieceWriter writer(f, depth);
  kv::RecordText piece;
  for (int i = 0; i < 120; ++i) {
    const std::string text = pieceText(i);
    expected += text;
    if (i % 10 == 9) {
      writer.Hand(text.data(), text.size());
      continue;
    }
    piece.used = 0;
    if (!text.empty()) piece.Put(text.data(), text.size());
    writer.Hand(piece);
  }
  return {expected, writer.Finish()};
}

TEST(PieceWriter, PiecesComeOutInTheirOrderWhateverTheDepth) {
  for (int depth : {1, 2, kv::PieceWriter::kDepthMax}) {
    SCOPED_TRACE(depth);
    StreamPtr f(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(f);
    const auto [expected, whole] = handPieces(f.get(), depth);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(std::ferror(f.get()));
    const std::string bytes = readBack(f.get());
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
  }
}

TEST(PieceWriter, AFileRefusedPartWayHoldsTheBytesBeforeAndTheStreamFails) {
  struct Case {
    const char *what;
    rlim_t limit;
  } cases[] = {
      {"refused within the first pieces", 5000},
      {"refused in the middle of a piece", 1234567},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StreamPtr f(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(f);
    std::string expected;
    bool whole = true;
    {
      std::optional<filebytes::FileSizeLimit> limit(std::in_place, c.limit);
      std::tie(expected, whole) = handPieces(f.get(), kv::PieceWriter::kDepthMax);
      // What the stream still holds meets the refusal too, as at its close.
      std::fflush(f.get());
    }
    EXPECT_FALSE(whole);
    // Whoever checks the stream itself learns of the refusal too.
    EXPECT_TRUE(std::ferror(f.get()));
    std::clearerr(f.get());
    const std::string bytes = readBack(f.get());
    ASSERT_EQ(bytes.size(), size_t(c.limit));
    EXPECT_TRUE(bytes == expected.substr(0, c.limit));
  }
}

} // namespace
