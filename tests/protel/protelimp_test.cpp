// protelimp end to end: Protel files of both versions read into boards whose
// dumps are compared with reviewed golden texts, the real board written by
// another tool, and the inputs a run refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/protel/protel_fixture.h"
#include "tests/testutil.h"

namespace {

using e2e::has;
using e2e::Result;
using protel_test::countLines;
using protel_test::Folder;

TEST(Protelimp, FilesBecomeTheirGoldenBoards) {
  struct Case {
    const char *file, *templ, *golden;
  } cases[] = {
      {"v4_small.pcb", "inch.tpl", "protel/v4_small.dump"},
      {"v6_sub150.pcb", "vias.tpl", "protel/v6_sub150.dump"},
      {"v6_sub210.pcb", "vias.tpl", "protel/v6_sub210.dump"},
      {"v6_sub270.pcb", "vias.tpl", "protel/v6_sub270.dump"},
  };
  for (const auto &c : cases) {
    Folder t;
    Result r = t.extract(std::string(KORVEL_TEST_DATA "/protel/") + c.file, c.templ);
    ASSERT_EQ(r.exit, 0) << c.file << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "Protel extraction finished.")) << r.err;
    golden::expectText(t.dump(), c.golden);
  }
}

// What a golden board shows of the faults a naive reading makes.
TEST(Protelimp, SoundBoardsWhereTheFileInvitesFaults) {
  Folder t;
  Result r = t.extract(KORVEL_TEST_DATA "/protel/v6_sub210.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  // The component fill on KEEPOUT lies on every layer: it names no net.
  EXPECT_EQ(countLines(d, "obs ", {" layer=0 type=1 ", " net=-32767 owner=1 "}), 1) << d;
  EXPECT_TRUE(has(r.err, "This pad number is not a pad of the component.")) << r.err;
  EXPECT_TRUE(has(r.err, "Line #")) << r.err;

  Folder w;
  r = w.extract(KORVEL_TEST_DATA "/protel/v6_sub150.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  // So does the polygon without a net on KEEPOUT.
  EXPECT_EQ(countLines(w.dump(), "obs ", {" layer=0 type=18 ", " net=-32767 "}), 1);

  Folder u;
  r = u.extract(KORVEL_TEST_DATA "/protel/v6_sub270.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d2 = u.dump();
  // The track on the polygon's layer and net, not marked as pour, is copper.
  EXPECT_EQ(countLines(d2, "conn ", {" net=1 "}), 1) << d2;
}

TEST(Protelimp, RunsThatSaveNothing) {
  struct Case {
    const char *name;
    std::string content; // empty: the file does not exist
    const char *said;
  } cases[] = {
      {"a file that cannot be opened stops the run", "", "cannot be opened"},
      {"not a Protel file", "hello world\nCOMP\n", "This is not a Protel PCB file"},
      {"another word than FILE", "PCB BOARD 4\n", "The second word of the header is not FILE."},
      {"a version other than 4 or 6", "PCB FILE 5\n", "The version must be 4 or 6."},
      {"an empty file", "\n", "This is not a Protel PCB file"},
  };
  for (const auto &c : cases) {
    Folder t;
    const std::string in = t / "in.pcb";
    if (!c.content.empty()) testutil::writeFile(in, c.content);
    Result r = t.extract(in, "inch.tpl");
    EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.said)) << c.name << "\n" << r.err;
    EXPECT_FALSE(testutil::fileExists(t / "out.vek")) << c.name;
  }
}

TEST(Protelimp, LargeCountsGrowTheTablesAndLongOutlinesAreCut) {
  Folder t;
  std::string f = "PCB FILE 6 VERSION 1.50\n";
  for (int i = 1; i <= 260; ++i) {
    f += "COMP\nP\n0 0 " + std::to_string(i * 100) + " 0 0 0 0 0 0 0 0\nCS\n";
    f += "0 0 0 0 50 0 0 0 17 0 0 0 0\nC" + std::to_string(i) + "\n";
    for (int pad = 0; pad < 2; ++pad)
      f += "CP\n0 0 " + std::to_string(i * 100 + pad * 50) + " 0 30 30 1 20 0 34 0 0\n" +
           std::to_string(pad + 1) + "\n";
    f += "ENDCOMP\n";
  }
  f += "PG\n1\n0\n0\n0 10\n1200\n";
  for (int i = 0; i < 1200; ++i)
    f += std::to_string(i) + " " + std::to_string(i % 2) + "\n";
  // The first flag, then one per vertex.
  for (int i = 0; i <= 1200; ++i)
    f += i < 1200 ? "0 " : "0\n";
  for (int i = 1; i <= 260; ++i)
    f += "NETDEF\nN" + std::to_string(i) + "\n(\n" + std::to_string(i) + " 1\n" +
         std::to_string(i % 260 + 1) + " 2\n)\n";
  testutil::writeFile(t / "big.pcb", f);
  Result r = t.extract(t / "big.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "A polygon of more than 999 vertices")) << r.err;
  const std::string d = t.dump();
  EXPECT_EQ(countLines(d, "comp "), 260);
  EXPECT_EQ(countLines(d, "net "), 260);
  EXPECT_EQ(countLines(d, "obs ", {" type=18 ", " corners=1000 "}), 1) << "cut at 999 and closed";
  // Net i joins pad 1 of the i-th component with pad 2 of the next.
  EXPECT_EQ(countLines(d, "conn "), 260);
}

// Files that the board library would refuse as they are read: long names,
// pad shapes the padstacks do not know, negative sizes. Each gives a board.
TEST(Protelimp, RecordsTheBoardCannotHoldAsReadAreMadeToFit) {
  const std::string longDesignator(300, 'R'), longPattern(300, 'P'), longPin(300, 'C'),
      longNet(300, 'N');
  const std::string f = "PCB FILE 4\nCOMP\n" + longDesignator + "\n" + longPattern +
                        "\nX\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n1000 1000 0 0 0\n"
                        // shape 5 and 6: the format's other shapes
                        "CP\n1000 1000 60 40 5 30 1 13\n" +
                        longPin +
                        "\nCP\n1100 1000 60 40 6 30 1 13\n2\n"
                        // a negative size
                        "CP\n1200 1000 -60 40 2 30 1 13\n3\n"
                        // a text of negative height, one of negative width
                        "CS\n1 1 -40 0 5 7\nX\nFS\n100 2000 50 0 -10 7\nTITLE\n"
                        "ENDCOMP\nNETDEF\n" +
                        longNet + "\n0\n(\n" + longDesignator + "-2\n)\nNETDEF\n" + longNet +
                        "X\n0\n(\n" + longDesignator + "-3\n)\nENDPCB\n";
  Folder t;
  testutil::writeFile(t / "in.pcb", f);
  Result r = t.extract(t / "in.pcb", "inch.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "A name of more than 255 characters: the rest is left out.")) << r.err;
  const std::string d = t.dump();
  const std::string cut = std::string(255, 'R');
  EXPECT_EQ(countLines(d, "comp ", {("name=\"" + cut + "\"").c_str()}), 1) << d;
  // The footprint's index stays at the end of its cut name.
  EXPECT_EQ(countLines(d, "sym 1: ", {("name=\"" + std::string(254, 'P') + "1\"").c_str()}), 1)
      << d;
  // Both long net names end alike once cut: one net, which the cut
  // designator still finds, joining pins 2 and 3.
  EXPECT_EQ(countLines(d, "net "), 1) << d;
  EXPECT_EQ(countLines(d, "conn ", {" pinA=2 pinB=3 ", " net=1 "}), 1) << d;
  EXPECT_EQ(countLines(d, "sym 1: ", {("pad[1]={name=\"" + std::string(255, 'C') + "\"").c_str()}),
            1);
  // The other shapes keep their copper as rectangles; the negative size
  // leaves the pad without copper on its layers.
  EXPECT_TRUE(has(d, "extent=[1800,1200,1800,1200] reserved16=0 shape=4")) << d;
  EXPECT_FALSE(has(r.err, "Error code")) << r.err;
  EXPECT_FALSE(has(d, "shape=8")) << d;
}

// The grids of the defaults record; a negative one would make a board
// that cannot be stored, and is taken as missing.
TEST(Protelimp, DefaultsGridsAreNeverNegative) {
  struct Case {
    const char *words, *grids;
  } cases[] = {
      {"a b 100 100", "Grid=600 ViaGrid=600 "},
      {"a b -100 -100", "Grid=1500 ViaGrid=0 "},
      {"a b -100 250", "Grid=1500 ViaGrid=1500 "},
  };
  for (const auto &c : cases) {
    Folder t;
    testutil::writeFile(t / "in.pcb",
                        std::string("PCB FILE 6 VERSION 1.50\nCOMP\nP\n0 0 0 0 0 0 0 0 "
                                    "0 0 0\nCS\n0 0 0 0 50 0 0 0 17 0 0 0 0\nC1\n"
                                    "ENDCOMP\nDEFAULTS\n1\n2\n3\n4\n") +
                            c.words + "\nENDPCB\n");
    Result r = t.extract(t / "in.pcb", "inch.tpl");
    ASSERT_EQ(r.exit, 0) << c.words << "\n" << r.err;
    EXPECT_TRUE(has(t.dump(), c.grids)) << c.words;
  }
}

// A plane connection on a template of one via finds no plane padstack and
// would stand on one past the template's vias, which the board refuses.
TEST(Protelimp, ViasStayOnTheTemplatesViaPadstacks) {
  Folder t;
  testutil::writeFile(t / "in.pcb",
                      "PCB FILE 6 VERSION 2.10\nCOMP\nSOT\n0 0 1000000 2000000 0 0 0 0 0 0 0\n"
                      "CS\nCP\n0 0 1000000 2000000 50000 50000 2 0 0 1 1 0\nB\n"
                      "CP\n0 0 1100000 2000000 6002001 20000 3 0 0 1 2 0\nENDCOMP\n"
                      "FP\n0 0 1500000 2000000 60000 60000 1 30000 1 34 2 0\nGP2\n"
                      "FT\n0 0 1100000 2000000 1500000 2000000 8000 1 0 2 0\n"
                      "CP\n0 0 1100000 2000000 60000 20000 3 0 0 1 2 0\nX\nENDPCB\n");
  Result r = t.extract(t / "in.pcb", "inch.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "The template holds too few via padstacks for this via")) << r.err;
  EXPECT_TRUE(testutil::fileExists(t / "out.vek"));
}

// Values far past any board: an arc whose centre lies at the end of the
// 32-bit range once in database units would leave its bounds past that
// range, and a board the library cannot bring into its own.
TEST(Protelimp, ValuesPastTheBoardsRangeStopAtItsEdge) {
  Folder t;
  testutil::writeFile(t / "in.pcb",
                      "PCB FILE 6 VERSION 2.70\nCOMP\nP\n0 0 500000 500000 0 0 0 0 0 0 0 "
                      "90.0 0 0\nCS\n0 0 0 0 50 0 0 0 17 0 0 0 0 0 0\nC1\nENDCOMP\n"
                      "FA\n0 0 1910065408 50000 180 360 10000 1 1 0 0 0 0\n"
                      "FT\n0 0 0 0 -2000000000 0 10000 17 0 0 0 0 0 0\nENDPCB\n");
  Result r = t.extract(t / "in.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "A value too far from the origin for a board")) << r.err;
  EXPECT_EQ(countLines(r.err, "A value too far from the origin"), 2) << "once per line";
}

// Pads far wider than the copper near them: loose copper finds the pads
// it ends on by the corners there are, not by every cell a pad covers, so
// a footprint of such pads is read in a moment.
TEST(Protelimp, LooseCopperOnHugePadsFindsItsNetQuickly) {
  Folder t;
  std::string pcb = "PCB FILE 4\nCOMP\nR1\nRES\n\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n1000 1000 0 0 0\n";
  for (int pin = 1; pin <= 64; ++pin)
    pcb += "CP\n1000 1000 600000 600000 1 30 1 13\n" + std::to_string(pin) + "\n";
  pcb += "ENDCOMP\nCOMP\nR2\nRES\n\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n2000 1000 0 0 0\n"
         "CP\n2000 1000 60 60 1 30 1 13\n1\nENDCOMP\nFT\n1000 1000 2000 1000 12 1\nENDPCB\n";
  testutil::writeFile(t / "in.pcb", pcb);
  const auto start = std::chrono::steady_clock::now();
  Result r = t.extract(t / "in.pcb", "inch.tpl");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  // Every pad of R1 lies under the track's end: one net with all of them.
  EXPECT_EQ(countLines(d, "net ", {"name=\"NET1\""}), 1) << d;
  EXPECT_EQ(countLines(d, "net ", {"name=\"NET2\""}), 0) << d;
  EXPECT_GE(countLines(d, "conn ", {" net=1 "}), 64) << d;
  // Looking up every cell of the 64 pads' boxes one by one took half a minute.
  EXPECT_LT(took, std::chrono::seconds(10));
}

// Copper that reaches pads of a net the file names, off their centres, is
// that net's routing; it makes no second net of the same pins. Copper
// between pads of no net still becomes a net of its own.
TEST(Protelimp, LooseCopperOnTheFilesNetIsThatNets) {
  Folder t;
  Result r = t.extract(std::string(KORVEL_TEST_DATA "/protel/v4_offpad.pcb"), "inch.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  EXPECT_EQ(countLines(d, "net "), 2) << d;
  EXPECT_EQ(countLines(d, "net 1: ", {"name=\"A\""}), 1) << d;
  EXPECT_EQ(countLines(d, "net 2: ", {"name=\"NET1\""}), 1) << d;
  // Net A's one connection runs along its three tracks, not straight.
  EXPECT_EQ(countLines(d, "conn ", {" net=1 "}), 1) << d;
  EXPECT_EQ(countLines(d, "conn ", {" net=1 ", "corners=5 "}), 1) << d;
  EXPECT_EQ(countLines(d, "conn ", {" net=2 ", "corners=4 "}), 1) << d;
}

// The real version 4 board that another tool wrote.
TEST(Protelimp, TheSampleBoardOfAnotherTool) {
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  if (sample.empty()) GTEST_SKIP() << "the shared samples are not beside the source";
  Folder t;
  Result r = t.extract(sample, "inch.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string d = t.dump();
  EXPECT_EQ(countLines(d, "comp "), 10);
  EXPECT_EQ(protel_test::padsOfComponents(d), 224);
  for (const char *note : {"note 1: text=\"CheckSum ", "note 2: text=\"Version 4\"",
                           "note 3: text=\"SubVersion \"", "note 4: text=\"TraceCount 50\""})
    EXPECT_TRUE(has(d, note)) << note;
  EXPECT_EQ(countLines(d, "thru ", {"name=\"VIA 1\""}), 1) << "the vias' padstack";
  // Its copper names no net: tracks that end on pads become the nets of
  // those pads, with every one of its six vias.
  EXPECT_EQ(protel_test::viaCorners(d), 6);
  EXPECT_GT(countLines(d, "conn "), 60);
}

} // namespace
