// futurenetimp with its SIG lists carried out on the record thread, and
// without: the same netlist, log, status lines, error count and result,
// with reports at the points where the reader and the thread meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/record_thread.h"

namespace {

struct Written {
  int result = 0;
  std::string bytes, log, err;
  std::vector<std::string> lines;
  int errors = 0;
};

// The log's lines without the time each begins with.
std::string untimed(const std::string &log) {
  static const std::regex kTime("(^|\n)[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} ");
  return std::regex_replace(log, kTime, "$1");
}

class FutureNetThread : public nltest::Run {
protected:
  void TearDown() override {
    futurenet::RecordThreadFrom(from);
    nltest::Run::TearDown();
  }
  Written runWith(bool thread, const std::string &text) {
    futurenet::RecordThreadFrom(thread ? 0 : UINT64_MAX);
    std::filesystem::remove(dir / "korvel.log");
    std::filesystem::remove(dir / "out.vkn");
    frame::ResetStatus();
    takeStderr();
    Written w;
    w.result = run(&futurenet::RunFutureNetImport, text);
    if (netlist::TwoProcessors()) {
      EXPECT_EQ(futurenet::RecordThreadRan(), thread);
    }
    EXPECT_FALSE(futurenet::RecordThreadRunning());
    w.bytes = testutil::readFile(dir / "out.vkn");
    w.log = untimed(log());
    w.err = takeStderr();
    for (int line = 1; line <= 130; ++line)
      w.lines.push_back(frame::StatusText(line));
    w.errors = futurenet::ErrorCount();
    return w;
  }
  void expectSame(const char *name, const std::string &text) {
    const Written alone = runWith(false, text), threaded = runWith(true, text);
    EXPECT_EQ(alone.result, 1) << name;
    EXPECT_FALSE(alone.bytes.empty()) << name;
    EXPECT_EQ(threaded.result, alone.result) << name;
    EXPECT_EQ(threaded.bytes, alone.bytes) << name;
    EXPECT_EQ(threaded.log, alone.log) << name;
    EXPECT_EQ(threaded.err, alone.err) << name;
    EXPECT_EQ(threaded.lines, alone.lines) << name;
    EXPECT_EQ(threaded.errors, alone.errors) << name;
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

} // namespace
