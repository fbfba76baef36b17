// vekdump run as a program: the dump of a board, a netlist and a raw
// frame stream, and its exit status for a file it cannot read to the end
// and for a wrong command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/boarddb/board_bytes.h"
#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"
namespace {

using e2e::Result;

// Runs vekdump with args in folder cwd.
Result vekdump(const std::vector<std::string> &args, const std::string &cwd) {
  return e2e::run(KORVEL_BIN_DIR "/vekdump", args, cwd, e2e::baseEnv());
}

TEST(Vekdump, DumpsABoardAsTheLibraryDoes) {
  testutil::TempDir dir;
  testutil::writeFile(dir / "board.vek", boardbytes::board());
  Result r = vekdump({"board.vek"}, dir.path);
  EXPECT_EQ(r.exit, 0);
  golden::expectText(r.out, "dump/hand-board.txt");
}

TEST(Vekdump, ExitStatusSaysWhetherTheWholeFileWasRead) {
  testutil::TempDir dir;
  const std::string board = boardbytes::board();
  testutil::writeFile(dir / "cut.vek", board.substr(0, board.size() - 10));
  testutil::writeFile(dir / "board.vek", board);
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char *lastLine; // the end of the output
  } cases[] = {
      {{"cut.vek"}, 1, "error 21188\n"},
      {{"--raw", "cut.vek"}, 1, ": kind 20 length 44\n"},
      {{"--raw", "board.vek"}, 0, "subVersion=49\n"},
      {{"missing.vek"}, 1, "error 1\n"},
      {{}, 2, ""},
      {{"--raw"}, 2, ""},
      {{"-x", "board.vek"}, 2, ""},
      {{"board.vek", "board.vek"}, 2, ""},
  };
  for (const Case &c : cases) {
    std::string line;
    for (const auto &a : c.args)
      line += (line.empty() ? "" : " ") + a;
    SCOPED_TRACE(line);
    Result r = vekdump(c.args, dir.path);
    EXPECT_EQ(r.exit, c.exit);
    const std::string tail = c.lastLine;
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  }
}

} // namespace

namespace {

// A netlist file's records carry name handles of the board that wrote it;
// one that no name record fills and that names no text here shows as its
// number.
TEST(Vekdump, AHandleThatNamesNothingShowsAsItsNumber) {
  testutil::TempDir dir;
  filebytes::File netlist;
  netlist.header().frame(2, std::string(1054, '\0'));
  netlist.frame(10, filebytes::Rec(60).u32(0, 65536 + 4000).b); // no name record before it
  netlist.name("GND").frame(11, filebytes::Rec(44).u32(0, 65536 + 7).b);
  testutil::writeFile(dir / "handles.vkn", netlist.eof().b);
  Result r = vekdump({"handles.vkn"}, dir.path);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(e2e::has(r.out, "comp 1: name=69536 ")) << r.out;
  EXPECT_TRUE(e2e::has(r.out, "net 1: name=\"GND\" ")) << r.out;
}

} // namespace
