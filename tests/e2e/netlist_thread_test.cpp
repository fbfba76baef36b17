// futurenetimp and plimoimp as processes on netlists large enough for their
// record threads, beside the same runs on two processors, where the record
// thread and the file's writer share them, and on one, where the reader
// carries out every entry itself: the same netlist, log and exit status,
// and a fatal error of the reader or a netlist that cannot be written
// leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/plimo_texts.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::Result;
using e2e::run;
using testutil::readFile;
using testutil::TempDir;

const std::string kFutureNet = std::string(KORVEL_BIN_DIR) + "/futurenetimp";
const std::string kPlimo = std::string(KORVEL_BIN_DIR) + "/plimoimp";
const std::string kTaskset = "/usr/bin/taskset";

// Some hundred kilobytes of SIG lists, with an undefined component now and
// then and a reader's error in some lists.
std::string netlist() {
  std::string text;
  for (int c = 1; c <= 300; ++c)
    text += "(SYM,#" + std::to_string(c) + "\nDATA,2,R" + std::to_string(c) +
            "\nDATA,3,RES\nDATA,23,1\nDATA,23,2\n)\n";
  for (int net = 1; net <= 3000; ++net) {
    text += "(SIG,,N" + std::to_string(net) + "\n";
    for (int pin = 0; pin < 4; ++pin) {
      const int comp = (net * 7 + pin * 13) % 310 + 1;
      text += "PIN,1,1," + std::string(comp > 300 ? "U" : "R") + std::to_string(comp) + ",1," +
              std::to_string(pin % 2 + 1) + "\n";
    }
    text += net % 499 == 0 ? "stray\n)\n" : ")\n";
  }
  return text;
}

struct Outcome {
  Result r;
  std::string netlist, log;
  std::vector<std::string> files;
};

// A run of program on text, bound to the processors cpus ("" for all of
// them), its files limited to fileSizeLimit bytes.
Outcome runIn(const std::string &text, const std::string &cpus,
              const std::string &program = kFutureNet, long fileSizeLimit = e2e::kNoFileSizeLimit) {
  TempDir t;
  testutil::writeFile(t / "in.net", text);
  std::vector<std::string> args = {"-b", "in.net", "out.vkn"};
  std::string bin = program;
  if (!cpus.empty()) {
    args.insert(args.begin(), {"-c", cpus, program});
    bin = kTaskset;
  }
  Outcome o;
  o.r = run(bin, args, t.path, baseEnv(), "", fileSizeLimit);
  if (std::filesystem::exists(t / "out.vkn")) o.netlist = readFile(t / "out.vkn");
  o.log = testutil::Untimed(readFile(t / "korvel.log"));
  o.files = testutil::FilesIn(t.path);
  return o;
}

// A netlist run and what it is to end with.
struct RunCase {
  const char *name;
  std::string text;
  int exit;
  std::string said; // the lines standard error holds
};

// Runs text on one processor, on two and on all: each ends with exit and
// says every line of said on standard error (the status lines there are
// written as the clock allows, and a line held back comes out at the end:
// their order is the console's), and leaves the same netlist, log and
// files. The run on one processor and the run on all.
std::pair<Outcome, Outcome> onOneAndMore(const char *name, const std::string &text, int exit,
                                         const std::string &said,
                                         const std::string &program = kFutureNet,
                                         long fileSizeLimit = e2e::kNoFileSizeLimit) {
  Outcome one = runIn(text, "0", program, fileSizeLimit),
          two = runIn(text, "0,1", program, fileSizeLimit),
          more = runIn(text, "", program, fileSizeLimit);
  for (const Outcome *o : {&one, &two, &more}) {
    const std::string &err = o->r.err;
    EXPECT_EQ(o->r.exit, exit) << name << "\n" << err;
    for (size_t at = 0, next; (next = said.find('\n', at)) != std::string::npos; at = next + 1)
      EXPECT_NE(err.find(said.substr(at, next + 1 - at)), std::string::npos) << name << "\n" << err;
  }
  for (const Outcome *o : {&two, &more}) {
    EXPECT_EQ(o->netlist, one.netlist) << name;
    EXPECT_EQ(o->log, one.log) << name;
    EXPECT_EQ(o->files, one.files) << name;
  }
  return {one, more};
}

TEST(FutureNetRecordThread, ALargeNetlistIsTheSameOnOneProcessorAndOnMore) {
  if (!std::filesystem::exists(kTaskset)) GTEST_SKIP() << "no taskset";
  const RunCase cases[] = {
      {"a whole netlist", netlist(), 0, "Netlist extraction finished.\n"},
      {"the file ends inside a SIG head", netlist() + "(SIG,", 6,
       "The file ends in the first field of a SIG list.\n"
       "futurenetimp: Error code 0000.002 (The file ends in the first field of a SIG list.)\n"},
  };
  for (const RunCase &c : cases) {
    const auto [one, more] = onOneAndMore(c.name, c.text, c.exit, c.said);
    EXPECT_NE(one.log.find("Warning: Component \"U301\" in SIG section not defined."),
              std::string::npos)
        << c.name;
    if (c.exit != 0)
      EXPECT_EQ(more.files, (std::vector<std::string>{"in.net", "korvel.log"})) << c.name;
    else
      EXPECT_GT(more.netlist.size(), 100000u) << c.name;
  }
}

// More SYM lists than a netlist file holds components: the thread's
// components are counted when they could be too many, and the one too many
// is said where it is read, as on one processor.
TEST(FutureNetRecordThread, ComponentsNearTheMostAFileHoldsAreTheSameOnOneProcessorAndOnMore) {
  if (!std::filesystem::exists(kTaskset)) GTEST_SKIP() << "no taskset";
  // Gates of packages in pairs, n SYM lists, then a net of every package.
  auto gates = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += "(SYM,#\nDATA,2,U" + std::to_string(i / 2) + (i % 2 ? "B" : "A") +
              "\nDATA,3,7400\nDATA,21,A\n)\n";
    text += "(SIG,,N1\n";
    for (int i = 0; i < n / 2; i += 97)
      text += "PIN,1,1,U" + std::to_string(i) + "A,1,A\n";
    return text + ")\n";
  };
  auto distinct = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
      text += "(SYM,#\nDATA,2,R" + std::to_string(i) + "\nDATA,3,R\n)\n";
    return text + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n";
  };
  const RunCase cases[] = {
      {"40000 gates in 20000 packages", gates(40000), 0, "Netlist extraction finished.\n"},
      {"32767 components", distinct(32767), 0, "Netlist extraction finished.\n"},
      {"one component more", distinct(32768), 6,
       "Error: Too many components: a netlist file holds at most 32767.\n"
       "Error on line 131072 near )\n"
       "futurenetimp: Error code 0010.204 (The netlist cannot be read to its end.)\n"},
  };
  for (const RunCase &c : cases) {
    const auto [one, more] = onOneAndMore(c.name, c.text, c.exit, c.said);
    EXPECT_EQ(more.netlist.empty(), c.exit != 0) << c.name;
  }
}

// A Plimo netlist of comps components, each with pins on nets of long and
// short names: some hundred thousand records, many times the rings.
std::string plimoNetlist(int comps) {
  std::string text = "( {}\n";
  for (int c = 1; c <= comps; ++c) {
    const std::string n = std::to_string(c);
    text += "(" + n + " fp" + std::to_string(c % 7) + " U" + n + " value_" + n;
    for (int pin = 1; pin <= c % 9; ++pin) {
      const int net = (c * 31 + pin * 7) % 2003;
      text += " (" + std::to_string(pin) + " " +
              (net % 5 == 0 ? "a_net_whose_name_is_longer_than_an_entry_holds_" : "n") +
              std::to_string(net) + ")";
    }
    text += ")\n";
  }
  return text;
}

TEST(PlimoRecordThread, ALargeNetlistIsTheSameOnOneProcessorOnTwoAndOnMore) {
  if (!std::filesystem::exists(kTaskset)) GTEST_SKIP() << "no taskset";
  using e2e::PlimoCompsWithPins, e2e::PlimoNetsOfOnePart;
  const RunCase cases[] = {
      {"a whole netlist", plimoNetlist(12000) + ")\n", 0, "Netlist extraction finished.\n"},
      {"one component more, after many records with pins", PlimoCompsWithPins(32768), 6,
       "Error: Too many components: a netlist file holds at most 32767.\n"},
      {"32767 nets", PlimoNetsOfOnePart(32767), 0, "Netlist extraction finished.\n"},
      {"one net more", PlimoNetsOfOnePart(32768), 6,
       "Error: Too many nets: a netlist file holds at most 32767.\n"},
  };
  for (const RunCase &c : cases) {
    const auto [one, more] = onOneAndMore(c.name, c.text, c.exit, c.said, kPlimo);
    if (c.exit != 0)
      EXPECT_EQ(more.files, (std::vector<std::string>{"in.net", "korvel.log"})) << c.name;
    else
      EXPECT_GT(more.netlist.size(), 200000u) << c.name;
  }
}

// A netlist that cannot be written whole, as on a full disk, fails the
// same way whichever side writes its records: the writes past a few
// hundred kilobytes fail on the way, and the close says so.
TEST(NetlistRecordThreads, ANetlistThatCannotBeWrittenWholeFailsAlikeOnOneProcessorAndOnMore) {
  if (!std::filesystem::exists(kTaskset)) GTEST_SKIP() << "no taskset";
  constexpr long kLimit = 300 * 1024;
  struct Case {
    const char *name;
    std::string program, text;
  } cases[] = {
      {"Plimo", kPlimo, plimoNetlist(12000) + ")\n"},
      {"FutureNet", kFutureNet, netlist() + netlist()},
  };
  for (const Case &c : cases) {
    const auto [one, more] = onOneAndMore(
        c.name, c.text, 1, "Cannot write the netlist file out.vkn: nothing was written.\n",
        c.program, kLimit);
    EXPECT_NE(more.log.find("Error writing to file:out.vkn"), std::string::npos) << c.name;
    EXPECT_EQ(more.files, (std::vector<std::string>{"in.net", "korvel.log"})) << c.name;
  }
}

} // namespace
