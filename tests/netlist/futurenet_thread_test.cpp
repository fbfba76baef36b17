// futurenetimp with its SIG lists carried out on the record thread, and
// without: the same netlist, log, status lines, error count and result,
// with reports at the points where the reader and the thread meet.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frame/status.h"
#include "platform/processors.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/testutil.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/futurenet_tables.h"
#include "translators/netlist/record_thread.h"
#include "translators/netlist/write_behind.h"

namespace {

struct Written {
  int result = 0;
  std::string bytes, log, err;
  std::vector<std::string> lines;
  int errors = 0;
  // Each component's name, part and the part whose pin names it takes.
  std::vector<std::string> comps;
  // Whether the run took less than the console's interval: standard error
  // holds a line that changes again within it back until it is over, or
  // the run ends, so that what a slower run writes there depends on the
  // clock.
  bool quick = false;
};

class FutureNetThread : public nltest::Run {
protected:
  void TearDown() override {
    futurenet::RecordThreadFrom(from);
    netlist::AllowWriteBehind(true);
    nltest::Run::TearDown();
  }
  // With the thread, its outputs are made by the thread behind it where
  // behind says so.
  Written runWith(bool thread, const std::string &text, bool behind = false) {
    futurenet::RecordThreadFrom(thread ? 0 : UINT64_MAX);
    netlist::AllowWriteBehind(behind);
    std::filesystem::remove(dir / "korvel.log");
    std::filesystem::remove(dir / "out.vkn");
    const auto start = std::chrono::steady_clock::now();
    frame::ResetStatus();
    takeStderr();
    Written w;
    w.result = run(&futurenet::RunFutureNetImport, text);
    w.quick = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(90);
    // On one processor the reader carries out every entry itself.
    EXPECT_EQ(futurenet::RecordThreadRan(), thread && netlist::TwoProcessors());
    EXPECT_FALSE(futurenet::RecordThreadRunning());
    if (futurenet::RecordThreadRan()) {
      EXPECT_EQ(netlist::WriteBehindRan(), behind && platform::UsableProcessors() >= 3);
    }
    EXPECT_FALSE(netlist::WritingBehind());
    w.bytes = testutil::readFile(dir / "out.vkn");
    w.log = testutil::Untimed(log());
    w.err = takeStderr();
    for (int line = 1; line <= 130; ++line)
      w.lines.push_back(frame::StatusText(line));
    w.errors = futurenet::ErrorCount();
    for (const auto &[name, part] : futurenet::ComponentList())
      w.comps.push_back(name + " " + part + " " + futurenet::CompSymbol(name.c_str()));
    return w;
  }
  // Runs text with the thread and without; the log of the run without it
  // holds each of reports.
  // Standard error is compared when both runs were quick: the console
  // writes a changed status line once its interval has passed, so a slow
  // run (a loaded machine, a sanitizer's build) writes more of them.
  void expectSame(const char *name, const std::string &text,
                  const std::vector<std::string> &reports = {}) {
    const Written alone = runWith(false, text);
    for (const std::string &report : reports)
      EXPECT_NE(alone.log.find(report), std::string::npos) << name << ": " << report;
    EXPECT_EQ(alone.result, 1) << name;
    EXPECT_FALSE(alone.bytes.empty()) << name;
    for (bool behind : {false, true}) {
      const Written threaded = runWith(true, text, behind);
      EXPECT_EQ(threaded.result, alone.result) << name << behind;
      EXPECT_EQ(threaded.bytes, alone.bytes) << name << behind;
      EXPECT_EQ(threaded.log, alone.log) << name << behind;
      if (alone.quick && threaded.quick) {
        EXPECT_EQ(threaded.err, alone.err) << name << behind;
      }
      EXPECT_EQ(threaded.lines, alone.lines) << name << behind;
      EXPECT_EQ(threaded.errors, alone.errors) << name << behind;
      EXPECT_EQ(threaded.comps, alone.comps) << name << behind;
    }
  }

  uint64_t from = futurenet::RecordThreadFrom(0);
};

const std::string kR1 = "(SYM,#1\nDATA,2,R1\nDATA,3,RES\nDATA,23,1\nDATA,23,2\n)\n";
const std::string kGates = "(SYM,#2\nDATA,2,U1A\nDATA,3,7400\nDATA,23,1\nDATA,23,14\n)\n"
                           "(SYM,#3\nDATA,2,U1B\nDATA,3,7400\nDATA,21,A\nDATA,23,14\n)\n";

TEST_F(FutureNetThread, ReportsKeepTheirPlaceAmongTheThreadsWork) {
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"an undefined component, then a token error in the next list",
       kR1 + "(SIG,,N1\nPIN,1,1,U9,1,1\nPIN,1,1,R1,1,1\n)\n(SIG,,N2\nPIN,1,2,R1,1,,\n)\n"},
      {"an undefined component read token by token, then an error in its own entry",
       kR1 + "(SIG,,N1\nPIN,1,1,U9,1,,\nPIN,1,1,R1,1,2\n)\n(SIG,,N2\nPIN,1,1,R1)\n"},
      {"a stray token and an unknown list between SIG lists",
       kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\nstray\n(FOO,1)\n(SIG,,N2\nPIN,1,2,U7,1,2\n)\n"},
      {"a SYM list after SIG lists, defined after the components were written",
       kR1 + kGates + "(SIG,,VCC\nPIN,1,14,U1A,1,14\nPIN,1,14,U1B,1,14\nPIN,,,U1B,,A\n)\n" +
           "(SYM,#4\nDATA,2,U1C\nDATA,3,7400\n)\n(SYM,#5\nDATA,2,R2\nDATA,3,RES\n)\n" +
           "(SYM,#6\nDATA,2,R1\nDATA,3,RES\n)\n" +
           "(SIG,,N3\nPIN,1,9,U1C,1,9\nPIN,1,1,R2,1,1\nPIN,1,1,R1,1,1\n)\n"},
      {"names longer than an entry holds",
       kR1 + "(SYM,#2\nDATA,2,A_COMPONENT_NAME_OF_FORTY_CHARACTERS_XY\nDATA,3,RES\n)\n" + "(SIG," +
           std::string(80, 'N') + "," + std::string(80, 'M') + "\n" +
           "PIN,1,1,A_COMPONENT_NAME_OF_FORTY_CHARACTERS_XY,1,A_PIN_NAME_LONGER_THAN_THIRTY_TWO_"
           "BYTES\nPIN,1,1,R1,1," +
           std::string(80, '7') + "\n)\n"},
      {"every line end a carriage return and a line feed: every entry token by token",
       std::regex_replace(kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\nPIN,1,1,U3,1,1\n)\n" +
                              "(SIG,,N2\nPIN,1,1,R1,1,2\n)\n",
                          std::regex("\n"), "\r\n")},
      {"a netlist without SIG lists' pins", kR1 + "(SIG,,N1\n)\n(SIG,,N2)\n(SIG)\n"},
  };
  for (const Case &c : cases)
    expectSame(c.name, c.text);
}

// Designators of every length about the room an entry has for a name and
// the head its key compares (1 to 40 bytes), gates among them, defined and
// connected with the thread and without, through entries taken whole and
// token by token, some names differing from others only at their ends.
TEST_F(FutureNetThread, NamesOfEveryLengthAboutAnEntrysRoomAreFound) {
  std::string syms, pins, crlfPins;
  for (size_t n = 1; n <= 40; ++n) {
    const std::string stem(n, char('A' + n % 26));
    for (const std::string &name : {stem, stem.substr(0, n - 1) + "Z"}) {
      syms += "(SYM,#1\nDATA,2," + name + "\nDATA,3,P" + std::to_string(n) + "\nDATA,21,Q\n)\n";
      pins += "PIN,1,1," + name + ",1,1\nPIN,1,1," + name + ",1,Q\n";
      crlfPins += "PIN,1,1," + name + ",1,,\n";
    }
    const std::string base(n, 'G');
    syms += "(SYM,#2\nDATA,2," + base + "A\nDATA,3,7400\n)\n";
    syms += "(SYM,#3\nDATA,2," + base + "B\nDATA,3,7400\n)\n";
    pins += "PIN,1,1," + base + "A,1,14\nPIN,1,1," + base + "B,1,14\nPIN,1,1," + base + ",1,2\n";
  }
  pins += "PIN,1,1," + std::string(41, 'A') + ",1,1\n"; // undefined
  expectSame("names of every length",
             syms + "(SIG,,N1\n" + pins + ")\n(SIG,,N2\n" + crlfPins + ")\n");
}

// Pins that connect 120 of R1's pins: many entries before the next list.
std::string pinHeavySig() {
  std::string text = "(SIG,,BUS\n";
  for (int pin = 1; pin <= 120; ++pin)
    text += "PIN,1,1,R1,1," + std::to_string(pin) + "\n";
  return text + ")\n";
}

TEST_F(FutureNetThread, SymbolListsReportInTheirPlaceAmongTheThreadsWork) {
  const std::string longRef(40, 'Q'), longPart(70, 'P'), longPin(60, 'X');
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> reports;
  } cases[] = {
      {"a SYM list without a part between SIG lists",
       kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n(SYM,#7\nDATA,2,R5\nDATA,23,1\n)\n" +
           "(SIG,,N2\nPIN,1,1,R5,1,1\nPIN,1,2,R1,1,2\n)\n(SYM,#8\n)\n(SIG,,N3)\n",
       {"Component R5 has no part name", "\"R5\" in SIG section not defined"}},
      {"components defined after the components were written, and second definitions",
       kR1 + kGates + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n" +
           "(SYM,#4\nDATA,2,R9\nDATA,3,RES\n)\n(SYM,#5\nDATA,2,U1\nDATA,3,7400\n)\n" +
           "(SYM,#6\nDATA,2,R1\nDATA,3,CAP\n)\n(SYM,#7\nDATA,2,U1C\nDATA,3,7400\n)\n" +
           "(SIG,,N2\nPIN,1,1,R9,1,1\nPIN,1,1,U1C,1,3\nPIN,1,1,U1,1,4\n)\n",
       {"R9 is defined after the first SIG list", "U1 is defined twice", "R1 is defined twice",
        "Comp U1C renamed to U1"}},
      {"gates renamed, their named pins registered as the part changes",
       "(SYM,#1\nDATA,21,EARLY\nDATA,2,U2A\nDATA,3,7404\nDATA,21,A\nDATA,22,Y\n"
       "DATA,3,7414\nDATA,21,B\n)\n(SYM,#2\nDATA,2,U2B\nDATA,3,7414\nDATA,21,Y\n"
       "DATA,21,A\nDATA,23,7\n)\n(SYM,#3\nDATA,2,U2C\nDATA,3,7404\nDATA,21,Y\n)\n" +
           kGates +
           "(SIG,,N1\nPIN,1,1,U2A,1,A\nPIN,1,1,U2B,1,Y\nPIN,1,1,U2C,1,Y\nPIN,1,1,U1B,1,A\n"
           "PIN,1,1,U2A,1,EARLY\nPIN,1,1,U2B,1,B\n)\n",
       {"Comp U2B renamed to U2", "Comp U1B renamed to U1"}},
      {"a SYM list without named pins after one with them, and one whose part comes last",
       "(SYM,#1\nDATA,2,R1\nDATA,3,RES\nDATA,21,A\n)\n(SYM,#2\nDATA,2,C1\nDATA,3,CAP\n"
       "DATA,23,1\n)\n(SYM,#3\nDATA,2,C2\nDATA,21,A\nDATA,3,CAP\n)\n"
       "(SIG,,N1\nPIN,1,1,C1,1,A\nPIN,1,1,C2,1,A\nPIN,1,1,R1,1,A\n)\n",
       {}},
      {"token errors inside a SYM list right after a pin-heavy SIG list",
       kR1 + pinHeavySig() +
           "(SYM,#9\nDATA,X,1\nDATA,2,3\nDATA,2,R7\n(ATTR,(FONT,2),SIZE)\nDATA,3,RES\n"
           "DATA,,\nDATA,21,A\n)\n" +
           pinHeavySig() + "(SYM,#10\nDATA,2,R8\nstray\nDATA,3,RES\n)\n" +
           "(SIG,,N2\nPIN,1,1,R7,1,A\nPIN,1,1,R8,1,1\n)\n",
       {" near X", "R7 is defined after the first SIG list"}},
      {"designators, parts and pin names longer than an entry holds",
       "(SYM,#1\nDATA,2," + longRef + "\nDATA,3," + longPart + "\nDATA,21," + longPin +
           "\nDATA,21,SHORT\n)\n(SYM,#2\nDATA,2," + longRef + "B\nDATA,3,RES\n)\n" +
           "(SYM,#3\nDATA,2," + longRef + "\nDATA,3," + longPart + "\n)\n" + "(SIG,,N1\nPIN,1,1," +
           longRef + ",1," + longPin + "\nPIN,1,1," + longRef + ",1,SHORT\n)\n" +
           "(SYM,#4\nDATA,2," + longRef + "C\nDATA,3," + longPart + "\n)\n",
       {longRef + " is defined twice", longRef + "C is defined after"}},
  };
  for (const Case &c : cases)
    expectSame(c.name, c.text, c.reports);
}

// Many more entries than the ring holds, so that the reader waits for room
// and the thread for entries, with reports of both sides all along.
TEST_F(FutureNetThread, ALongRunWithReportsAllAlongIsTheSame) {
  std::string text = kR1 + kGates;
  for (int c = 2; c <= 400; ++c)
    text += "(SYM,#" + std::to_string(c + 10) + "\nDATA,2,R" + std::to_string(c) +
            "\nDATA,3,RES\nDATA,23,1\nDATA,23,2\n)\n";
  for (int net = 1; net <= 600; ++net) {
    text += "(SIG,,N" + std::to_string(net) + "\n";
    for (int pin = 0; pin < 8; ++pin) {
      const int comp = (net * 7 + pin * 13) % 420 + 1;
      const std::string name = comp > 400 ? "U" + std::to_string(comp) : "R" + std::to_string(comp);
      if ((net + pin) % 53 == 0)
        text += "PIN,1,1," + name + ",1,,\n"; // an empty pin field: token by token
      else if ((net + pin) % 31 == 0)
        text += "PIN,1,1,U1B,1,A\n";
      else
        text += "PIN,1,1," + name + ",1," + std::to_string(pin % 2 + 1) + "\n";
    }
    text += net % 97 == 0 ? "stray\n)\n" : ")\n";
    if (net % 150 == 0)
      text += "(SYM,#" + std::to_string(1000 + net) + "\nDATA,2,L" + std::to_string(net) +
              "\nDATA,3,RES\n)\n";
  }
  expectSame("a long run", text);
}

// The reader hands entries over in batches and makes room for a batch at a
// time: runs of pins that end at every place about a batch's end, the
// ring's and the room made for a batch (the ring less a batch and the
// places fetched ahead), each end met by a report of the reader's, a
// counted error of the thread's just before it, or the file's end inside
// the list, where the thread is handed a partial batch.
TEST_F(FutureNetThread, RunsOfPinsEndingAboutEveryBatchEdgeAreTheSame) {
  // Entries before the pins: the component, the component records, the net.
  constexpr int kBefore = 3;
  std::vector<int> ends;
  for (const int edge : {64, 128, 944, 1024, 2048})
    for (int d = -2; d <= 2; ++d)
      ends.push_back(edge + d - kBefore);
  for (const int pins : ends) {
    std::string run = kR1 + "(SIG,,N1\n";
    for (int p = 0; p < pins; ++p)
      run += "PIN,1,1,R1,1," + std::to_string(p % 2 + 1) + "\n";
    const std::string n = std::to_string(pins) + " pins, ";
    expectSame((n + "then a report of the reader").c_str(),
               run + "PIN,1,1,R1,1,,\n)\n(SIG,,N2\nPIN,1,1,R1,1,1\n)\n");
    expectSame((n + "the last undefined, then a report of the reader").c_str(),
               run + "PIN,1,1,U9,1,1\nPIN,1,1,R1,1,,\n)\n");
    expectSame((n + "then the file's end").c_str(), run);
  }
}

} // namespace

namespace {

// SYM and SIG lists in turn, many more entries than the ring holds, with
// every kind of report of a SYM list all along: the ring wraps with
// components, named pins and nets in it.
TEST_F(FutureNetThread, SymbolListsBetweenSigListsAllAlongAreTheSame) {
  std::string text;
  for (int round = 0; round < 40; ++round) {
    const std::string r = std::to_string(round);
    for (int c = 0; c < 30; ++c) {
      const std::string ref = "R" + r + "_" + std::to_string(c);
      text += "(SYM,#" + r + "\nDATA,2," + ref + "\n";
      if (c % 17 != 5) text += "DATA,3,RES" + std::to_string(c % 3) + "\n";
      text += "DATA,21,A\nDATA,21,B\nDATA,23,9\nDATA,21,C" + std::to_string(c % 4) + "\n";
      if (c % 23 == 7) text += "DATA,X,1\n";
      text += ")\n";
      if (c % 29 == 3) text += "(SYM,#\nDATA,2,R0_1\nDATA,3,RES1\n)\n"; // defined twice
      // Gates: U<round>A and U<round>B merge.
      if (c < 2) text += "(SYM,#\nDATA,2,U" + r + (c ? "B" : "A") + "\nDATA,3,7400\nDATA,21,A\n)\n";
    }
    for (int net = 0; net < 12; ++net) {
      text += "(SIG,,N" + r + "_" + std::to_string(net) + "\n";
      for (int pin = 0; pin < 9; ++pin) {
        const int from = (round * 5 + net + pin) % (round + 1);
        const std::string ref =
            "R" + std::to_string(from) + "_" + std::to_string((net * 7 + pin) % 31);
        static const char *const kPins[] = {"A", "B", "C1", "9", "10"};
        text += "PIN,1,1," + ref + ",1," + kPins[pin % 5] + "\n";
      }
      if (net == 4) text += "PIN,1,1,U" + r + "B,1,A\nPIN,1,1,U" + r + "A,1,A\n";
      text += ")\n";
    }
  }
  expectSame("SYM and SIG lists in turn", text);
}

// PIN entries taken from a plain line in one look at its head and commas,
// handed to the thread in place, and lines that look like them but are not:
// other heads, five or seven fields, empty fields, names about the 16 bytes
// of a key's head, numbers for names, blanks, a NUL, carriage returns and
// a Ctrl-Z that ends the file. With the thread and the buffer's end at
// every byte of the lists, they come out as the reader alone makes them,
// token by token where it must.
TEST_F(FutureNetThread, PlainPinLinesAtEveryBufferEdgeAreTheSame) {
  using namespace std::string_literals;
  const std::string n15(15, 'F'), n16(16, 'S'), n17(17, 'T');
  std::string text;
  for (const std::string &ref : {"R1"s, "U1A"s, "U1B"s, n15, n16, n17})
    text += "(SYM,#1\nDATA,2," + ref + "\nDATA,3,P" + std::to_string(ref.size()) +
            "\nDATA,21,A\nDATA,23,2\n)\n";
  text += "(SIG,,N1\nPIN,1,1,R1,1,1\nPIN,1,2,U1A,1,A\nPIN,12,345,U1B,6,2\nPIN,1,1," + n15 +
          ",1,A\nPIN,1,1," + n16 + ",1,A\nPIN,1,1," + n17 + ",1,2\nPIN,1,1,U9,1,1\n" +
          "PIN,1,1,R1,1,007\nPIN,1,1,R1,1,99999999999\nPIN,1,1,R1,1,B7\nPIN,A,B,R1,C,1\n" +
          "PIN,1,1,R1,1,1\n)\n";
  text += "(SIG,,N2\nPIN,1,1,42,1,1\nPIN,1,1,R1,1,2,X\nPIN,1,1,R1,1\nPIN,1,1,R1,1,2\n"
          "PIN,1,,R1,1,1\nPIN,,1,R1,1,2\nPIN,1,1,R1,,1\nPIN,1,1,R1,1,,\nPINS,1,1,R1,1,1\n"
          "PIN1,1,R1,1,1\n  PIN,1,1,U1A,1,A\nPIN,1,1,R 1,1,1\nPIN,1,1,R1,1,\t2\n"
          "PIN,1,1,R1\0,1,1\nPIN,1,1,U1B,1,A\r\nPIN,1,1,R1,1,2\r\nPIN,1,1,U1A,1,2\n)\n"s;
  text += "(SIG,,N3\nPIN,1,1,R1,1,1\nPIN,1,1,U1B,1,2\x1aPIN,1,1,R1,1,2\n)\n";
  const Written alone = runWith(false, text);
  EXPECT_NE(alone.log.find("Component \"U9\""), std::string::npos) << alone.log;
  EXPECT_FALSE(alone.bytes.empty());
  const size_t edge = 65536;
  for (size_t blanks = edge - text.size() - 8; blanks <= edge; ++blanks) {
    const Written threaded = runWith(true, std::string(blanks, ' ') + text);
    ASSERT_EQ(threaded.result, alone.result) << blanks << " blanks";
    ASSERT_EQ(threaded.bytes, alone.bytes) << blanks << " blanks";
    ASSERT_EQ(threaded.log, alone.log) << blanks << " blanks";
    ASSERT_EQ(threaded.lines, alone.lines) << blanks << " blanks";
    ASSERT_EQ(threaded.errors, alone.errors) << blanks << " blanks";
    ASSERT_EQ(threaded.comps, alone.comps) << blanks << " blanks";
  }
}

} // namespace
