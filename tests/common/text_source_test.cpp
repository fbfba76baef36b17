// The translators' text source: line ends of every kind, the end of the
// text apart from a read error, the running checksum by each format's rule,
// the echo, and taking characters and lines back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/testutil.h"
#include "translators/common/text_source.h"

namespace {

using tr::TextSource;

// The destructor closes the file before the members go, so the folder is removed with nothing open
// in it.
struct Source {
  testutil::TempDir dir;
  TextSource src;
  // The rule is set before the open so that the first bytes read are already summed by it. A null
  // rule is allowed.
  explicit Source(const std::string &bytes, const tr::ChecksumRule *rule = nullptr) {
    testutil::writeFile(dir / "in.txt", bytes);
    src.sum = rule;
    EXPECT_TRUE(tr::OpenSource(src, (dir / "in.txt").c_str()));
  }
  ~Source() { tr::CloseSource(src); }
  // Reads to the end of the text, so afterwards the source's counters and its eof flag are final.
  // max limits the length of a piece.
  std::vector<std::string> lines(size_t max = SIZE_MAX) {
    std::vector<std::string> all;
    std::string line;
    while (tr::ReadLine(src, line, max))
      all.push_back(line);
    return all;
  }
};

// A line end closes a line and does not open another: "a\nb\n" is two lines, and so is "a\nb".
// What follows Ctrl-Z is not read as text.
TEST(TextSource, EveryLineEndIsOneLineFeed) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"line feeds", "a\nb\n", {"a", "b"}},
      {"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}},
      {"bare carriage returns", "a\rb\r", {"a", "b"}},
      {"an empty line between bare carriage returns", "a\r\rb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a last line without its end", "a\nb", {"a", "b"}},
      {"Ctrl-Z ends the text",
       "a\nb\x1a"
       "c\n",
       {"a", "b"}},
      {"bytes of 128 and above are characters", "\xe9\xff\n", {"\xe9\xff"}},
      {"an empty file has no line", "", {}},
  };
  for (const auto &c : cases) {
    Source s(c.bytes);
    EXPECT_EQ(s.lines(), c.lines) << c.name;
    EXPECT_EQ(s.src.lines, c.lines.size()) << c.name;
    EXPECT_TRUE(s.src.eof) << c.name;
    EXPECT_FALSE(s.src.readError) << c.name;
  }
}

TEST(TextSource, ALineEndSplitAcrossTheBufferIsOneLineEnd) {
  // The carriage return is the last byte of the first read.
  std::string bytes(65535, 'x');
  // The 65535 characters and the carriage return fill 65536 bytes, and the line feed opens the
  // next read. Taken as an end of its own, it would add an empty third line.
  bytes += "\r\ny\r";
  Source s(bytes);
  auto lines = s.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 65535u);
  EXPECT_EQ(lines[1], "y");
}

// Characters taken back form a stack and need not be the ones that were read: after '\n' and then
// 'z', 'z' comes out first. The count of line feeds follows both ways, from 1 to 0 and to 1 again.
TEST(TextSource, CharactersCountTheirLineFeedsAndGoBack) {
  Source s("ab\r\nc");
  EXPECT_EQ(tr::GetChar(s.src), 'a');
  EXPECT_EQ(tr::GetChar(s.src), 'b');
  EXPECT_EQ(tr::GetChar(s.src), '\n');
  EXPECT_EQ(s.src.lineFeeds, 1u);
  tr::UngetChar(s.src, '\n');
  EXPECT_EQ(s.src.lineFeeds, 0u) << "a line feed taken back is uncounted";
  tr::UngetChar(s.src, 'z');
  EXPECT_EQ(tr::GetChar(s.src), 'z') << "the last taken back comes first";
  EXPECT_EQ(tr::GetChar(s.src), '\n');
  EXPECT_EQ(s.src.lineFeeds, 1u);
  EXPECT_EQ(tr::GetChar(s.src), 'c');
  EXPECT_EQ(tr::GetChar(s.src), tr::kEndOfText);
  EXPECT_EQ(tr::GetChar(s.src), tr::kEndOfText) << "so it stays";
  EXPECT_TRUE(s.src.eof);
}

// TakePlainBytes hands out only bytes already in the buffer and stops before a marked one. Line
// ends, Ctrl-Z, refills and characters taken back remain GetChar's work, so a caller has to
// alternate the two.
TEST(TextSource, PlainBytesAreTakenAsGetCharWouldGiveThem) {
  bool stops[256] = {};
  for (int c : {int(' '), int('\r'), int('\n'), tr::kCtrlZ})
    stops[c] = true;
  Source s("abc def\r\nghijk\x1a"
           "z");
  // An empty result does not mean the end of the text: nothing has been read yet, and the next
  // GetChar fills the buffer.
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "") << "only bytes read already";
  EXPECT_EQ(tr::GetChar(s.src), 'a');
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "bc");
  EXPECT_EQ(tr::GetChar(s.src), ' ');
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 2), "de") << "no more than asked for";
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "f");
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "") << "a carriage return is GetChar's";
  EXPECT_EQ(tr::GetChar(s.src), '\n');
  EXPECT_EQ(s.src.lineFeeds, 1u);
  tr::UngetChar(s.src, 'x');
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "") << "a character taken back comes first";
  EXPECT_EQ(tr::GetChar(s.src), 'x');
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "ghijk");
  EXPECT_EQ(tr::GetChar(s.src), tr::kEndOfText) << "Ctrl-Z ends the text";
  EXPECT_EQ(tr::TakePlainBytes(s.src, stops, 100), "") << "nothing after the end";
}

// The source keeps its buffer from one file to the next: what a longer file
// left in it never shows past the end of a shorter one, nor in the slack
// after what was read.
TEST(TextSource, AShortFileAfterALongOneEndsAtItsOwnEnd) {
  // The stop table here leaves out the blank but keeps the line ends and Ctrl-Z, which GetChar has
  // to handle.
  bool stops[256] = {};
  stops[int('\n')] = stops[int('\r')] = stops[tr::kCtrlZ] = true;
  testutil::TempDir dir;
  testutil::writeFile(dir / "long.txt", std::string(70000, 'L'));
  testutil::writeFile(dir / "short.txt", "ab");
  TextSource src;
  ASSERT_TRUE(tr::OpenSource(src, (dir / "long.txt").c_str()));
  std::string line;
  while (tr::ReadLine(src, line))
    ;
  // The same source is opened again without a CloseSource, after its first file was read to the
  // end.
  ASSERT_TRUE(tr::OpenSource(src, (dir / "short.txt").c_str()));
  EXPECT_EQ(tr::GetChar(src), 'a');
  EXPECT_EQ(tr::TakePlainBytes(src, stops, 100), "b");
  // Both bytes of the short file have been taken, so pos is at its end. The kReadSlack bytes from
  // there must be zero, not the 'L' the longer file left in the buffer.
  const char *slack = src.buffer.data() + src.pos;
  EXPECT_EQ(std::string(slack, tr::kReadSlack), std::string(tr::kReadSlack, '\0'));
  EXPECT_EQ(tr::GetChar(src), tr::kEndOfText);
  tr::CloseSource(src);
}

TEST(TextSource, AReadErrorIsToldApartFromTheEnd) {
  testutil::TempDir dir;
  TextSource src;
  // A folder is no text at all: it is not opened.
  platform::InputRefusal why = platform::InputRefusal::None;
  EXPECT_FALSE(tr::OpenSource(src, dir.path.c_str(), &why));
  EXPECT_EQ(why, platform::InputRefusal::NotAFile);
  // A plain file whose first read fails: the process's own memory at
  // address 0, which is never mapped.
  ASSERT_TRUE(tr::OpenSource(src, "/proc/self/mem"));
  std::string line;
  EXPECT_FALSE(tr::ReadLine(src, line));
  // A failed read sets eof as well, so a caller that looks only at eof would take a broken file
  // for a complete one.
  EXPECT_TRUE(src.eof);
  EXPECT_TRUE(src.readError);
  EXPECT_TRUE(tr::CloseSource(src));
  EXPECT_FALSE(tr::CloseSource(src)) << "nothing open";
  EXPECT_FALSE(tr::OpenSource(src, (dir / "none.txt").c_str()));
}

// With a limit of 510, 600 characters make pieces of 510 and 90. The line end closes the second
// piece and adds no empty one.
TEST(TextSource, LongLinesComeInPieces) {
  Source s(std::string(600, 'x') + "\nend\n");
  auto lines = s.lines(510);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 510u);
  EXPECT_EQ(lines[1].size(), 90u);
  EXPECT_EQ(lines[2], "end");
  EXPECT_EQ(s.src.lines, 3u) << "each piece counts as a line";
}

// Adding "abc" to 99 gives 101 and not 99 again, so the sum depends on what came before, and an
// empty text leaves it unchanged.
TEST(Checksum, TheRunningRule) {
  EXPECT_EQ(tr::ChecksumAdd(tr::kChecksumStart, "abc"), 99);
  EXPECT_EQ(tr::ChecksumAdd(99, "abc"), 101);
  // A byte above 127 is summed negative: (1 & 0x13) - 23.
  EXPECT_EQ(tr::ChecksumAdd(1, "\xe9"), uint16_t(-22));
  EXPECT_EQ(tr::ChecksumAdd(7, ""), 7);
}

TEST(Checksum, EachFormatsLinesSumAsItsRuleSays) {
  // Five lines: one with blanks at both ends, one with high bytes at both ends, one of blanks
  // only, an empty one, and a last one without a line end.
  const std::string text = "  abc \t\n\xe9 abc\xff\n \t \n\nabc";
  struct Case {
    const char *name;
    const tr::ChecksumRule *rule;
    // The trimming rules drop high bytes like blanks, so 0xFF goes under both, while 0xE9 stays
    // where only the end is trimmed. Under the rule for every byte, the last "abc" gets no line
    // feed because the text has none there.
    std::vector<std::string> parts; // what the rule sums, line by line
  } cases[] = {
      {"both ends trimmed", &tr::kSumTrimmedLine, {"abc", "abc", "", "", "abc"}},
      {"the end trimmed, empty lines left out",
       &tr::kSumLineEndTrimmed,
       {"  abc", "\xe9 abc", "abc"}},
      {"every byte with its line end",
       &tr::kSumEveryByte,
       {"  abc \t\n", "\xe9 abc\xff\n", " \t \n", "\n", "abc"}},
  };
  for (const auto &c : cases) {
    Source s(text, c.rule);
    s.lines();
    // The expected sum is carried from part to part as the source does it, so a part left out or
    // split differently shows in the total.
    uint16_t expected = tr::kChecksumStart;
    for (const auto &p : c.parts)
      expected = tr::ChecksumAdd(expected, p);
    EXPECT_EQ(s.src.checksum, expected) << c.name;
    // The count does not depend on the rule: lines left out of the sum are still counted.
    EXPECT_EQ(s.src.lines, 5u) << c.name;
  }
}

// A line taken back has already been counted and summed, so reading it again must do neither. 99
// is the sum after "abc", and only "def" is added to it.
TEST(TextSource, ALineTakenBackIsReadAgainOnce) {
  Source s("abc\ndef\n", &tr::kSumTrimmedLine);
  std::string line;
  ASSERT_TRUE(tr::ReadLine(s.src, line));
  tr::UnreadLine(s.src, line);
  ASSERT_TRUE(tr::ReadLine(s.src, line));
  EXPECT_EQ(line, "abc");
  ASSERT_TRUE(tr::ReadLine(s.src, line));
  EXPECT_EQ(line, "def");
  EXPECT_FALSE(tr::ReadLine(s.src, line));
  EXPECT_EQ(s.src.lines, 2u) << "not counted twice";
  EXPECT_EQ(s.src.checksum, tr::ChecksumAdd(99, "def")) << "not summed twice";
}

TEST(TextSource, EchoCopiesEveryLineOnce) {
  testutil::TempDir dir;
  testutil::writeFile(dir / "in.txt", "one\r\ntwo\rthree");
  FILE *echo = std::fopen((dir / "echo.txt").c_str(), "wb");
  ASSERT_TRUE(echo);
  TextSource src;
  // The echo is set before the open so that no line is missed. It stays the caller's file: the
  // test closes it itself after CloseSource.
  src.echo = echo;
  ASSERT_TRUE(tr::OpenSource(src, (dir / "in.txt").c_str()));
  std::string line;
  ASSERT_TRUE(tr::ReadLine(src, line));
  // The line taken back has been echoed once already, and reading it again must not write it a
  // second time.
  tr::UnreadLine(src, line);
  while (tr::ReadLine(src, line)) {
  }
  tr::CloseSource(src);
  // The stream is buffered, so it has to be closed before the file is read. Each line is echoed
  // with one line feed, even "three", which had no line end.
  std::fclose(echo);
  EXPECT_EQ(testutil::readFile(dir / "echo.txt"), "one\ntwo\nthree\n");
}

} // namespace
