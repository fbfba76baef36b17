// The VKX round trip through xchgback and xchgimp: a board written as VKX,
// read back and written again gives the same text, and the boards read
// from the two texts dump alike, under each switch set of the writer. A
// hand-written file is at rest once it has been read: what its first
// reading settles (defaults the format does not carry, routes rebuilt from
// pieces) stays as it is from then on.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::Result;
using e2e::run;
using testutil::readFile;

const std::string kBin = KORVEL_BIN_DIR;

struct Switches {
  const char *name;
  std::vector<std::string> args;
};
const Switches kNone{"none", {}}, kN{"n", {"-n"}}, kT{"t", {"-t"}}, kV{"v", {"-v"}},
    kNT{"n+t", {"-n", "-t"}};
const Switches kEverySet[] = {kNone, kN, kT, kV, kNT};

// The first line where two texts differ, both versions; empty when equal.
std::string firstDifference(const std::string &a, const std::string &b) {
  if (a == b) return "";
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(ia, la)), moreB = bool(std::getline(ib, lb));
    if (!moreA && !moreB) return "texts differ in their line ends";
    if (la != lb || moreA != moreB)
      return "line " + std::to_string(line) + ":\n  " + la.substr(0, 300) + "\n  " +
             lb.substr(0, 300);
  }
}

// The objects of a dump: components, nets, connections, obstacles, texts.
int objects(const std::string &dump) {
  int n = 0;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    for (const char *kind : {"comp ", "net ", "conn ", "obs ", "text "})
      if (line.rfind(kind, 0) == 0) ++n;
  return n;
}

class VkxRoundTrip : public ::testing::Test {
protected:
  void SetUp() override { testutil::writeFile(dir / "std.sf", ""); }

  void back(const std::string &board, const std::string &vkx, const Switches &s) {
    std::vector<std::string> args{"-b"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    args.push_back(board);
    args.push_back(vkx);
    Result r = run(kBin + "/xchgback", args, dir.path, baseEnv());
    ASSERT_EQ(r.exit, 0) << board << "\n" << r.err;
  }
  void read(const std::string &vkx, const std::string &board) {
    Result r = run(kBin + "/xchgimp", {"-b", vkx, board}, dir.path, baseEnv());
    ASSERT_EQ(r.exit, 0) << vkx << "\n" << r.err;
    EXPECT_FALSE(e2e::has(r.err, "Warning")) << vkx << "\n" << r.err;
  }
  std::string dump(const std::string &board) {
    Result r = run(kBin + "/vekdump", {board}, dir.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.out;
  }
  std::string text(const std::string &name) { return readFile(dir / name); }

  // board -> VKX -> board -> VKX gives the same text, and the two boards
  // read from it dump alike.
  void expectAtRest(const std::string &board, const Switches &s) {
    SCOPED_TRACE(board + " under switches " + s.name);
    back(board, "first.vkx", s);
    read("first.vkx", "first.vek");
    back("first.vek", "second.vkx", s);
    read("second.vkx", "second.vek");
    EXPECT_EQ(firstDifference(text("first.vkx"), text("second.vkx")), "");
    EXPECT_EQ(firstDifference(dump("first.vek"), dump("second.vek")), "");
  }

  testutil::TempDir dir;
};

TEST_F(VkxRoundTrip, TheTemplatesAndTheLibraryAreAtRestUnderEverySwitchSet) {
  for (const char *board : {"inch.tpl", "metric.tpl", "standard.llb"})
    for (const Switches &s : kEverySet)
      expectAtRest(kBin + "/" + board, s);
}

// The demo's board: the blinker's netlist merged into the inch template.
// Every component there has its own footprint copy, which carries the
// outline that the component repair drew; read back, the board holds the
// objects it held, not one copy of each outline more.
TEST_F(VkxRoundTrip, TheMergedDemoBoardKeepsItsObjects) {
  testutil::writeFile(dir / "korvel.ini", readFile(KORVEL_SOURCE_DIR "/data/korvel.ini") +
                                              "\n[LIBRARY]\nstandard.llb = " + kBin +
                                              "/standard.llb\n");
  testutil::writeFile(dir / "user.prt", readFile(KORVEL_SOURCE_DIR "/data/blinker.prt"));
  testutil::writeFile(dir / "inch.tpl", readFile(kBin + "/inch.tpl"));
  Result r = run(kBin + "/futurenetimp",
                 {"-b", KORVEL_SOURCE_DIR "/data/blinker.net", "blinker.vkn"}, dir.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  r = run(kBin + "/ecomerge", {"-b", "inch.tpl", "merged", "blinker.vkn"}, dir.path, baseEnv());
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string merged = dump("merged.vek");
  ASSERT_GT(objects(merged), 0);
  for (const Switches &s : kEverySet) {
    expectAtRest(dir / "merged.vek", s);
    EXPECT_EQ(objects(dump("first.vek")), objects(merged)) << s.name;
  }
}

// A file the writer wrote reads into a board that writes the same file.
TEST_F(VkxRoundTrip, AWrittenFileReadsBackToTheSameBoard) {
  for (const char *file : {"inch-tpl.vkx", "standard-llb-n.vkx"})
    for (const Switches &s : kEverySet) {
      SCOPED_TRACE(std::string(file) + " under switches " + s.name);
      read(std::string(KORVEL_TEST_DATA "/vkx/") + file, "read.vek");
      back("read.vek", "written.vkx", s);
      read("written.vkx", "again.vek");
      EXPECT_EQ(firstDifference(dump("read.vek"), dump("again.vek")), "");
    }
}

// Hand-written files: every record kind (the blinker), connection ends by
// place, a file without a Header. Under t the reader rebuilds the nets from
// the pieces, and the first rebuild settles the routes (a via between two
// tracks of one layer is not kept, a track runs the way the rebuild walks
// it); from then on the board is at rest too.
TEST_F(VkxRoundTrip, AHandWrittenFileIsAtRestOnceRead) {
  for (const std::string file :
       {KORVEL_SOURCE_DIR "/data/blinker.vkx", KORVEL_TEST_DATA "/vkx/reader_ends.vkx",
        KORVEL_TEST_DATA "/vkx/reader_noheader.vkx"}) {
    Result r = run(kBin + "/xchgimp", {"-b", file, "start.vek"}, dir.path, baseEnv());
    ASSERT_EQ(r.exit, 0) << file << "\n" << r.err;
    for (const Switches &s : kEverySet) {
      std::string start = dir / "start.vek";
      if (!s.args.empty() && s.args.back() == "-t") {
        back(start, "settling.vkx", s);
        read("settling.vkx", "settled.vek");
        start = dir / "settled.vek";
      }
      expectAtRest(start, s);
    }
  }
}

} // namespace
