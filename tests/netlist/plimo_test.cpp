// plimoimp's run in the test process: a Plimo netlist in, the netlist file
// read back (which checks that every pin points at a component and a net
// written before it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/status.h"
#include "platform/processors.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/netlist/plimo.h"
#include "translators/netlist/record_thread.h"

namespace {

// Who writes a run's records: the reader itself, the record thread, or the
// thread behind it, the record thread numbering their nets.
enum class Writer { Reader, Thread, Behind };

struct Written {
  int result = 0;
  std::string bytes, err;
  std::vector<std::string> lines;
};

class Plimo : public nltest::Run {
protected:
  void TearDown() override {
    plimo::AllowRecordThread(true);
    plimo::AllowMakerThread(true);
    nltest::Run::TearDown();
  }
  Written runPlimo(Writer writer, const std::string &text) {
    plimo::AllowRecordThread(writer != Writer::Reader);
    plimo::AllowMakerThread(writer == Writer::Behind);
    frame::ResetStatus();
    takeStderr();
    std::filesystem::remove(dir / "out.vkn");
    Written w;
    w.result = run(&plimo::RunPlimoNetlistImport, text);
    // On one processor the reader writes every record itself.
    EXPECT_EQ(plimo::RecordThreadRan(), writer != Writer::Reader && netlist::TwoProcessors());
    if (plimo::RecordThreadRan()) {
      EXPECT_EQ(plimo::MakerThreadRan(),
                writer == Writer::Behind && platform::UsableProcessors() >= 3);
    }
    EXPECT_FALSE(plimo::RecordThreadRunning());
    w.bytes = testutil::readFile(dir / "out.vkn");
    w.err = takeStderr();
    for (int line = 1; line <= 30; ++line)
      w.lines.push_back(frame::StatusText(line));
    return w;
  }
};

struct Case {
  const char *name;
  std::string text;
  std::vector<std::string> records;
};

const std::string kHead = "( {COMPANY X\n DATE 1}\n";

TEST_F(Plimo, EntriesBecomeComponentsWithTheirPinsAndNets) {
  const Case cases[] = {
      {"each record in the order read; names upper-cased",
       kHead + "(1 DIP14 U1 7400\n (1 N1) (2 N2) (7 gnd) (14 VCC))\n"
               "(2 r0805 R1 10k (1 N1) (2 VCC))\n)\n",
       {"comp 1 U1,7400,DIP14", "net 1 N1", "pin 1 1 1", "net 2 N2", "pin 1 2 2", "net 3 GND",
        "pin 1 3 7", "net 4 VCC", "pin 1 4 14", "comp 2 R1,10K,R0805", "pin 2 1 1", "pin 2 4 2"}},
      {"a net beginning with ? is unconnected: no pin, no net",
       kHead + "(1 SOT23 Q1 BC847 (1 ?N5) (2 N1))\n)\n",
       {"comp 1 Q1,BC847,SOT23", "net 1 N1", "pin 1 1 2"}},
      {"extra tokens in a pair are ignored",
       kHead + "(1 R R1 1K (1 N1 X Y) (2 N2))\n)\n",
       {"comp 1 R1,1K,R", "net 1 N1", "pin 1 1 1", "net 2 N2", "pin 1 2 2"}},
      {"only the letters a to z are upper-cased, in names of any length",
       kHead + "(1 `az@AZ[\xe1\xfa~ abcdefghijklmnopqrstuvwxyz0123456789_longer "
               "v (p` q\xe9)(\x80x mixedCaseNetName_over_sixteen))\n)\n",
       {"comp 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_LONGER,V,`AZ@AZ[\xe1\xfa~", "net 1 Q\xe9",
        "pin 1 1 P`", "net 2 MIXEDCASENETNAME_OVER_SIXTEEN", "pin 1 2 \x80X"}},
      {"nets differing in case are two nets",
       kHead + "(1 R R1 1K (1 vcc) (2 VCC))\n)\n",
       {"comp 1 R1,1K,R", "net 1 VCC", "pin 1 1 1", "net 2 VCC", "pin 1 2 2"}},
      {"a header never closed runs to the end of the file", "( {abc\n(1 R R1 1K (1 N1))\n", {}},
      {"one designator in two entries gives two components",
       kHead + "(1 R R1 1K (1 N1))\n(2 R R1 2K (1 N1))\n)\n",
       {"comp 1 R1,1K,R", "net 1 N1", "pin 1 1 1", "comp 2 R1,2K,R", "pin 2 1 1"}},
      {"a missing field is empty and the pins after it are still pins",
       kHead + "(1 DIP14 U1 (1 N1) (2 N2))\n(2 R R1 1K (1 N2))\n)\n",
       {"comp 1 U1,,DIP14", "net 1 N1", "pin 1 1 1", "net 2 N2", "pin 1 2 2", "comp 2 R1,1K,R",
        "pin 2 2 1"}},
      {"a pair without a net writes nothing; one without a pin still makes its net",
       kHead + "(1 R R1 1K ( N1) () (& N2) (2 ,) (3 N3))\n)\n",
       {"comp 1 R1,1K,R", "net 1 N2", "net 2 N3", "pin 1 2 3"}},
      {"numbers as nets and pins",
       kHead + "(7 R R1 1K (1 5))\n)\n",
       {"comp 1 R1,1K,R", "net 1 5", "pin 1 1 1"}},
      {"the end of the file in an entry's fields ends it unwritten", kHead + "(1 DIP14 U1", {}},
      {"the end of the file among the pins keeps what was read",
       kHead + "(1 DIP14 U1 7400 (1 N1) (2",
       {"comp 1 U1,7400,DIP14", "net 1 N1", "pin 1 1 1"}},
      {"stray tokens between entries are skipped",
       kHead + "X (1 R R1 1K (1 N1)) Y\n)\n",
       {"comp 1 R1,1K,R", "net 1 N1", "pin 1 1 1"}},
  };
  for (const auto &c : cases) {
    frame::ResetStatus();
    ASSERT_EQ(run(&plimo::RunPlimoNetlistImport, c.text), 1) << c.name;
    EXPECT_EQ(nltest::join(output()), nltest::join(c.records)) << c.name;
    EXPECT_EQ(frame::StatusText(9), "Netlist extraction finished.") << c.name;
  }
}

// Many entries of many pins, nets new and seen before, unconnected pins and
// pins without a name among them, the file cut off in the last entry or
// not: every record in the order the entries give, however far the writer
// runs behind the reader.
TEST_F(Plimo, LongNetlistsKeepTheOrderOfTheirRecords) {
  for (bool cut : {false, true}) {
    std::string text = kHead;
    std::vector<std::string> records;
    std::vector<std::string> nets;
    auto netNumber = [&](const std::string &name) {
      for (size_t i = 0; i < nets.size(); ++i)
        if (nets[i] == name) return int(i + 1);
      nets.push_back(name);
      records.push_back("net " + std::to_string(nets.size()) + " " + name);
      return int(nets.size());
    };
    for (int comp = 1; comp <= 40; ++comp) {
      const std::string refdes = "U" + std::to_string(comp);
      text += "(" + std::to_string(comp) + " FP " + refdes + " V";
      records.push_back("comp " + std::to_string(comp) + " " + refdes + ",V,FP");
      for (int pin = 1; pin <= comp % 7 * 9; ++pin) {
        const int n = (comp * 31 + pin * 17) % 97;
        // A long name now and then: its bytes past the slot's are compared too.
        const std::string net = (n % 5 == 0 ? "A_NET_NAME_LONGER_THAN_SIXTEEN_" : "N") +
                                std::to_string(n % 3 == 0 ? n / 3 : n);
        if (pin % 23 == 0) {
          text += " (" + std::to_string(pin) + " ?NC)";
        } else if (pin % 19 == 0) {
          text += " (& " + net + ")"; // no pin name: the net alone
          netNumber(net);
        } else {
          text += " (" + std::to_string(pin) + " " + net + ")";
          const int number = netNumber(net);
          records.push_back("pin " + std::to_string(comp) + " " + std::to_string(number) + " " +
                            std::to_string(pin));
        }
      }
      text += ")\n";
    }
    if (cut) {
      text += "(41 FP U41 V (1 N1) (2 LAST) (3";
      records.push_back("comp 41 U41,V,FP");
      records.push_back("pin 41 " + std::to_string(netNumber("N1")) + " 1");
      const int last = netNumber("LAST");
      records.push_back("pin 41 " + std::to_string(last) + " 2");
    } else {
      text += ")\n";
    }
    frame::ResetStatus();
    ASSERT_EQ(run(&plimo::RunPlimoNetlistImport, text), 1) << cut;
    ASSERT_GT(records.size(), 500u);
    EXPECT_EQ(nltest::join(output()), nltest::join(records)) << (cut ? "cut off" : "whole");
  }
}

// A netlist of every kind of entry and pair, long enough to pass many times
// through the ring between the reader and the record thread: a run that
// writes from the thread gives the bytes, reports and status lines of a run
// that writes every record itself.
TEST_F(Plimo, TheRecordThreadWritesWhatTheReaderWouldWrite) {
  auto netlist = [](int comps, bool cut) {
    std::string text = kHead;
    for (int comp = 1; comp <= comps; ++comp) {
      const std::string n = std::to_string(comp);
      if (comp % 97 == 0) {
        text += "(" + n + " FP U" + n + " (1 N1))\n"; // a missing field: the token path
      } else if (comp % 89 == 0) {
        text += "X (" + n + " FP U" + n + " V)\n"; // a stray token, no pins
      } else {
        text += "(" + n + " fp" + std::to_string(comp % 13) + " U" + n + " v" + n;
      }
      for (int pin = 1; pin <= comp % 11; ++pin) {
        const int net = (comp * 37 + pin * 101) % 4099;
        const std::string name =
            (net % 7 == 0 ? "a_net_name_longer_than_sixteen_" : "N") + std::to_string(net);
        const std::string p = std::to_string(pin);
        switch ((comp + pin) % 17) {
        case 0:
          text += " (" + p + " ?NC)";
          break;
        case 1:
          text += " (& " + name + ")";
          break;
        case 2:
          text += " (" + p + " " + name + " extra)";
          break;
        case 3:
          text += "\n  (" + p + "\n" + name + ")";
          break;
        default:
          text += " (" + p + " " + name + ")";
        }
      }
      text += comp % 97 == 0 || comp % 89 == 0 ? "" : ")\n";
    }
    return cut ? text + "(9999 FP U9999 V (1 N1) (2 LAST) (3" : text + ")\n";
  };
  auto runWith = [&](Writer writer, const std::string &text) {
    const Written w = runPlimo(writer, text);
    EXPECT_EQ(w.result, 1);
    return w;
  };
  for (bool cut : {false, true}) {
    const std::string text = netlist(6000, cut);
    const Written alone = runWith(Writer::Reader, text);
    EXPECT_GT(alone.bytes.size(), 300000u);
    for (Writer writer : {Writer::Thread, Writer::Behind}) {
      const Written threaded = runWith(writer, text);
      EXPECT_EQ(threaded.bytes, alone.bytes) << cut;
      EXPECT_EQ(threaded.err, alone.err) << cut;
      EXPECT_EQ(threaded.lines, alone.lines) << cut;
    }
  }
  // A few dozen records never start the thread.
  EXPECT_EQ(run(&plimo::RunPlimoNetlistImport, netlist(4, false)), 1);
  EXPECT_FALSE(plimo::RecordThreadRan());
}

// Near the most nets a file holds the record thread stops and the reader
// writes every record itself; long names lie apart from the ring's records.
TEST_F(Plimo, RecordsNearTheMostNetsAndLongNamesAreWrittenAlikeByEverySide) {
  auto nets = [](int n, const std::string &prefix) {
    std::string text = kHead + "(1 fp J1 conn";
    for (int i = 1; i <= n; ++i)
      text += " (" + std::to_string(i) + " " + prefix + std::to_string(i) + ")";
    return text + ")\n(2 fp J2 conn (1 " + prefix + "1) (2 " + prefix + "32767))\n)\n";
  };
  const std::string longName(70, 'w');
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"32767 nets", nets(32767, "n")},
      {"32767 nets of long names", nets(32767, longName)},
      {"names of every length up to the longest token",
       [&] {
         std::string text = kHead;
         for (int c = 1; c <= 3000; ++c) {
           const std::string n = std::to_string(c);
           const std::string name = std::string(size_t(c % 80 + 1), char('a' + c % 26));
           text += "(" + n + " " + name + " " + name.substr(0, 79) + n + " v (" + name + " " +
                   name + ") (1 " + std::string(size_t(c % 70 + 1), 'x') + n + "))\n";
         }
         return text + ")\n";
       }()},
  };
  for (const Case &c : cases) {
    const Written alone = runPlimo(Writer::Reader, c.text);
    EXPECT_EQ(alone.result, 1) << c.name;
    for (Writer writer : {Writer::Thread, Writer::Behind}) {
      const Written threaded = runPlimo(writer, c.text);
      EXPECT_EQ(threaded.result, 1) << c.name;
      EXPECT_EQ(threaded.bytes, alone.bytes) << c.name;
      EXPECT_EQ(threaded.err, alone.err) << c.name;
      EXPECT_EQ(threaded.lines, alone.lines) << c.name;
    }
  }
}

TEST_F(Plimo, FieldErrorsAreReportedWithTheirLine) {
  struct Expect {
    const char *name;
    std::string text;
    std::vector<std::string> lines; // status lines from 11
  } cases[] = {
      {"a field that is no name or number",
       kHead + "(1 R R1 {)\n)\n",
       {"Error: A name or a number was expected here.", "Error on line 2 near {"}},
      {"the end of the file inside an entry",
       kHead + "(1 R\n",
       {"Error: The file ends inside a component entry.", "Error on line 3 near EOF"}},
      // The line feed that ends the token is counted already.
      {"a stray token",
       kHead + "\n\nX\n)\n",
       {"Error: A token between component entries is skipped.", "Error on line 5 near X"}},
  };
  for (const auto &c : cases) {
    frame::ResetStatus();
    ASSERT_EQ(run(&plimo::RunPlimoNetlistImport, c.text), 1) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(frame::StatusText(int(11 + i)), c.lines[i]) << c.name;
    EXPECT_EQ(frame::StatusText(int(11 + c.lines.size())), "") << c.name;
  }
}

TEST_F(Plimo, StatusLinesNameTheFiles) {
  ASSERT_EQ(run(&plimo::RunPlimoNetlistImport, kHead + ")\n"), 1);
  EXPECT_EQ(frame::StatusText(2), "Reading " + dir / "in.net");
  EXPECT_EQ(frame::StatusText(7), "Netlist written to " + dir / "out.vkn");
}

} // namespace
