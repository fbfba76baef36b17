// futurenetimp's run in the test process: a FutureNet netlist in, the
// netlist file read back. Every case also checks what reading the file
// checks of any netlist (its pins point at components and nets before
// them).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/netlist/futurenet.h"

namespace {

// Adds nothing to the base fixture. Its tests feed text through run and read back output, log and
// the status lines.
class FutureNet : public nltest::Run {};

struct Case {
  const char *name;
  std::string text;
  // Expected records in file order: "comp" with its number, name and part; "net" with its number
  // and name; "pin" with component number, net number and pin. So "pin 1 2 4" is pin 4 of
  // component 1 on net 2.
  std::vector<std::string> records;
  int counted; // counted errors
};

// One component, R1 of part RES, with pins 1 and 2. DATA code 2 carries the designator and code 3
// the part name. The text is exactly six lines long, and the line numbers expected in several
// tests below count on that.
const std::string kR1 = "(SYM,#1\nDATA,2,R1\nDATA,3,RES\nDATA,23,1\nDATA,23,2\n)\n";

// In the first case U1A and U1B share part 7400 and become component 1, U1. Both list pin 14 on
// VCC, which gives a single pin record, while pins 1 and 4 on N1 stay two.
TEST_F(FutureNet, ListsBecomeComponentsNetsAndPins) {
  // Components are written when the first SIG list begins, or at the end if there is none, so the
  // order of SYM and SIG lists decides many of these cases. R1 defined after N1 counts three
  // errors: its pin in N1, the late definition, and its pin in N2, since it never reached the
  // file.
  const Case cases[] = {
      {.name = "gates of one part become one component; the shared supply pin is written once",
       .text = "(DRAWING,DEMO.DWG,1-1)\n"
               "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\nDATA,23,1\nDATA,23,14\n)\n"
               "(SYM,#2\nDATA,2,U1B\nDATA,3,7400\nDATA,23,4\nDATA,23,14\n)\n"
               "(SIG,,VCC\nPIN,1,14,U1A,1,14\nPIN,1,14,U1B,1,14\n)\n"
               "(SIG,,N1\nPIN,1,1,U1A,1,1\nPIN,1,4,U1B,1,4\n)\n",
       .records = {"comp 1 U1,7400", "net 1 VCC", "pin 1 1 14", "net 2 N1", "pin 1 2 1",
                   "pin 1 2 4"},
       .counted = 0},
      {.name = "pins by name: two gates naming one pin of the part write it once",
       .text = "(SYM,#1\nDATA,2,U2A\nDATA,3,7404\nDATA,21,A\nDATA,21,Y\n)\n"
               "(SYM,#2\nDATA,2,U2B\nDATA,3,7404\nDATA,21,A\nDATA,21,Y\n)\n"
               "(SIG,,N1\nPIN,,,U2A,,A\nPIN,,,U2B,,A\nPIN,,,U2B,,Y\n)\n",
       .records = {"comp 1 U2,7404", "net 1 N1", "pin 1 1 A", "pin 1 1 Y"},
       .counted = 0},
      {.name = "net names from the two head fields; fields keep their inner blanks",
       .text = "(SYM,#1\nDATA,2,U 1\nDATA,3,RES\n)\n(SIG,A,B\nPIN,,,U 1,,2\n)\n"
               "(SIG,,N1\nPIN,1,1,U 1,1,1\n)\n",
       .records = {"comp 1 U 1,RES", "net 1 AB", "pin 1 1 2", "net 2 N1", "pin 1 2 1"},
       .counted = 0},
      {.name = "two SIG lists of one name are two nets",
       .text = kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n(SIG,,N1\nPIN,1,2,R1,1,2\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "pin 1 1 1", "net 2 N1", "pin 1 2 2"},
       .counted = 0},
      {.name = "a pin of an undefined component is reported and left out",
       .text = kR1 + "(SIG,,N1\nPIN,1,1,U9,1,3\nPIN,1,1,R1,1,1\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "pin 1 1 1"},
       .counted = 1},
      {.name = "an undefined component is reported also when its PIN entry ends right after it",
       .text = kR1 + "(SIG,,N1\nPIN,1,1,U9)\n(SIG,,N2\nPIN,1,1,R1,1,1\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "net 2 N2", "pin 1 2 1"},
       .counted = 1},
      {.name = "a component defined after the first SIG list is reported, and so are its pins",
       .text = "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n" + kR1 + "(SIG,,N2\nPIN,1,2,R1,1,2\n)\n",
       .records = {"net 1 N1", "net 2 N2"},
       .counted = 3},
      // U1A went into the file under its own name: U1B's pin 4 must not
      // become a pin of U1A.
      {.name = "a late gate of a component written under its own name stays apart and is left out",
       .text = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\n)\n(SIG,,N1\nPIN,,,U1A,,1\n)\n"
               "(SYM,#2\nDATA,2,U1B\nDATA,3,7400\n)\n(SIG,,N2\nPIN,,,U1B,,4\n)\n",
       .records = {"comp 1 U1A,7400", "net 1 N1", "pin 1 1 1", "net 2 N2"},
       .counted = 2},
      {.name = "a late gate of a package written merged joins it",
       .text = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\n)\n(SYM,#2\nDATA,2,U1B\nDATA,3,7400\n)\n"
               "(SIG,,N1\nPIN,,,U1A,,1\n)\n"
               "(SYM,#3\nDATA,2,U1C\nDATA,3,7400\n)\n(SIG,,N2\nPIN,,,U1C,,9\n)\n",
       .records = {"comp 1 U1,7400", "net 1 N1", "pin 1 1 1", "net 2 N2", "pin 1 2 9"},
       .counted = 0},
      {.name = "gates do not merge under the name of a component defined before them",
       .text = "(SYM,#1\nDATA,2,U1\nDATA,3,7400\n)\n(SYM,#2\nDATA,2,U1A\nDATA,3,7400\n)\n"
               "(SYM,#3\nDATA,2,U1B\nDATA,3,7400\n)\n"
               "(SIG,,N1\nPIN,,,U1,,1\nPIN,,,U1A,,2\nPIN,,,U1B,,3\n)\n",
       .records = {"comp 1 U1,7400", "comp 2 U1A,7400", "comp 3 U1B,7400", "net 1 N1", "pin 1 1 1",
                   "pin 2 1 2", "pin 3 1 3"},
       .counted = 0},
      {.name = "a designator defined after its package merged under it is that component again",
       .text = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\n)\n(SYM,#2\nDATA,2,U1B\nDATA,3,7400\n)\n"
               "(SYM,#3\nDATA,2,U1\nDATA,3,7400\n)\n"
               "(SIG,,N1\nPIN,,,U1,,7\nPIN,,,U1A,,1\n)\n",
       .records = {"comp 1 U1,7400", "net 1 N1", "pin 1 1 7", "pin 1 1 1"},
       .counted = 1},
      {.name = "two packages of other parts do not merge under one name",
       .text = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\n)\n(SYM,#2\nDATA,2,U1B\nDATA,3,7400\n)\n"
               "(SYM,#3\nDATA,2,U1C\nDATA,3,7404\n)\n(SYM,#4\nDATA,2,U1D\nDATA,3,7404\n)\n"
               "(SIG,,N1\nPIN,,,U1C,,1\nPIN,,,U1D,,2\n)\n",
       .records = {"comp 1 U1,7400", "comp 2 U1C,7404", "comp 3 U1D,7404", "net 1 N1", "pin 2 1 1",
                   "pin 3 1 2"},
       .counted = 0},
      {.name = "lists nested in SYM and SIG lists are skipped whole",
       .text = "(SYM,#1\n(PROPS,(X,Y),Z)\nDATA,2,R1\n(A)(B,(C))\nDATA,3,RES\n)\n"
               "(SIG,,N1\n(ATTR,(W,1))\nPIN,1,1,R1,1,1\n(NOTE,X)\nPIN,1,1,R1,1,2\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "pin 1 1 1", "pin 1 1 2"},
       .counted = 0},
      {.name = "without SIG lists the components are written all the same",
       .text = kR1 + "(SYM,#2\nDATA,2,C1\nDATA,3,CAP\n)\n",
       .records = {"comp 1 R1,RES", "comp 2 C1,CAP"},
       .counted = 0},
      {.name = "a SYM list without part name is counted and gives no component",
       .text = "(SYM,#1\nDATA,2,R1\n)\n" + kR1,
       .records = {"comp 1 R1,RES"},
       .counted = 1},
      {.name = "a SYM list without designator gives nothing",
       .text = "(SYM,#1\nDATA,3,RES\n)\n",
       .records = {},
       .counted = 0},
      {.name = "a second definition is counted; the first part stays",
       .text = kR1 + "(SYM,#2\nDATA,2,R1\nDATA,3,CAP\n)\n",
       .records = {"comp 1 R1,RES"},
       .counted = 1},
      {.name = "an empty pin field writes no pin; a list that ends inside a PIN entry ends there",
       .text = kR1 + "(SIG,,N1\nPIN,1,1,R1,1,,\nPIN,1,1,R1)\n(SIG,,N2\nPIN,1,1,R1,1,2\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "net 2 N2", "pin 1 2 2"},
       .counted = 0},
      {.name = "unknown lists, stray tokens and a lone ')' are skipped",
       .text = "(FOO,1,(2))\nstray\n)\n" + kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "pin 1 1 1"},
       .counted = 0},
      {.name = "a SIG list that closes in its head is a net without pins",
       .text = kR1 + "(SIG,N1)\n(SIG,,N2\nPIN,1,1,R1,1,1\n)\n",
       .records = {"comp 1 R1,RES", "net 1 N1", "net 2 N2", "pin 1 2 1"},
       .counted = 0},
      {.name = "DATA codes 4, 6, 7 and those ending in eight zero bits are no pins",
       .text = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\nDATA,4,A\nDATA,256,B\nDATA,21,C\n)\n"
               "(SYM,#2\nDATA,2,U1B\nDATA,3,7400\nDATA,7,A\nDATA,21,C\n)\n"
               "(SIG,,N1\nPIN,,,U1A,,A\nPIN,,,U1B,,A\nPIN,,,U1A,,C\nPIN,,,U1B,,C\n)\n",
       .records = // A and B are unknown to the part; A is told apart by its name.
       {"comp 1 U1,7400", "net 1 N1", "pin 1 1 A", "pin 1 1 C"},
       .counted = 0},
  };
  for (const auto &c : cases) {
    frame::ResetStatus();
    // Counted errors do not fail the run: it returns 1 in every case, and what went wrong shows
    // only in the count and the messages.
    ASSERT_EQ(run(&futurenet::RunFutureNetImport, c.text), 1) << c.name;
    EXPECT_EQ(nltest::join(output()), nltest::join(c.records)) << c.name;
    EXPECT_EQ(futurenet::ErrorCount(), c.counted) << c.name;
    // A designator names one component of the file.
    std::set<std::string> names;
    for (const auto &r : output()) {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test that skips net and pin records.
      if (r.rfind("comp ", 0) != 0) continue;
      // In "comp 1 U1,7400" the search from 5 finds the blank at 6, so the name starts at 7 and
      // runs to the comma. Ending at the comma keeps a name with a blank, such as "U 1", whole.
      const size_t from = r.find(' ', 5) + 1;
      const std::string name = r.substr(from, r.find(',') - from);
      EXPECT_TRUE(names.insert(name).second) << c.name << ": " << name << " twice";
    }
    // Counted errors make the end of the run say so.
    EXPECT_EQ(frame::StatusText(8).empty(), c.counted == 0) << c.name;
    EXPECT_EQ(frame::StatusText(10), "Netlist extraction finished.") << c.name;
  }
}

TEST_F(FutureNet, EveryLineEndEndsALine) {
  // The stray word is there for its error message, which carries a line number and so shows how
  // many lines the reader has counted by then.
  const std::string text = kR1 + "stray\n(SIG,,N1\nPIN,1,1,R1,1,1\nPIN,1,1,R1,1,2\n)\n";
  struct Ends {
    const char *name, *end;
  } ends[] = {{"line feeds", "\n"},
              {"carriage returns and line feeds", "\r\n"},
              {"bare carriage returns", "\r"}};
  for (const auto &e : ends) {
    std::string input;
    // Each line feed of the text is replaced by the ending under test; all other characters go
    // through unchanged. A carriage return and line feed counted as two lines would push the
    // reported number past 7.
    for (char c : text)
      input += c == '\n' ? std::string(e.end) : std::string(1, c);
    frame::ResetStatus();
    ASSERT_EQ(run(&futurenet::RunFutureNetImport, input), 1) << e.name;
    EXPECT_EQ(nltest::join(output()),
              nltest::join({"comp 1 R1,RES", "net 1 N1", "pin 1 1 1", "pin 1 1 2"}))
        << e.name;
    // The stray word stands on line 6, counted from 0; its line end is read.
    EXPECT_EQ(frame::StatusText(12), "Error on line 7 near stray") << e.name;
  }
}

// R1 is used in N1, then defined too late, then used in N2. The late definition does not make it
// known to the file, so the second pin draws the same warning as the first.
TEST_F(FutureNet, CountedErrorsAreShownAndLogged) {
  ASSERT_EQ(run(&futurenet::RunFutureNetImport,
                "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n" + kR1 + "(SIG,,N2\nPIN,1,2,R1,1,2\n)\n"),
            1);
  const std::vector<std::string> lines = {
      "Warning: Component \"R1\" in SIG section not defined.",
      "Component R1 is defined after the first SIG list: it is not written.",
      "Warning: Component \"R1\" in SIG section not defined.",
  };
  std::string log = this->log();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(frame::StatusText(int(11 + i)), lines[i]);
    EXPECT_NE(log.find(lines[i] + "\r\n"), std::string::npos) << log;
  }
  EXPECT_EQ(frame::StatusText(8), "Errors were found: see korvel.log.");
  EXPECT_EQ(frame::StatusText(9), "Check the netlist file before you merge it.");
}

TEST_F(FutureNet, AnUndefinedComponentIsReportedBeforeTheFieldsAfterIt) {
  // The pin field is empty: the reader's error about it comes after the
  // warning about the component.
  ASSERT_EQ(run(&futurenet::RunFutureNetImport, kR1 + "(SIG,,N1\nPIN,1,1,U9,1,,\n)\n"), 1);
  std::string log = this->log();
  size_t warning = log.find("Warning: Component \"U9\" in SIG section not defined.\r\n");
  size_t error = log.find("Error: Punctuation is not accepted here.\r\n");
  ASSERT_NE(warning, std::string::npos) << log;
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_LT(warning, error) << log;
  // Only the warning about U9 counts. The punctuation error comes from the reader and is shown but
  // not added.
  EXPECT_EQ(futurenet::ErrorCount(), 1);
}

TEST_F(FutureNet, ARunOfPlainPinEntriesKeepsItsOrderAmongTheReports) {
  // Forty plain entries, more than are ever held back, every other one of
  // an undefined component; then an entry the reader reports on, and a
  // second net.
  std::string text = kR1 + "(SIG,,N1\n";
  std::string expected = "comp 1 R1,RES\nnet 1 N1\n";
  std::vector<std::string> reports;
  // Odd numbers are pins of R1, each with its own number, so a swapped pair would show in the
  // output. Even numbers name undefined components, each with its own warning text. That makes 20
  // pin records and 20 reports.
  for (int i = 1; i <= 40; ++i) {
    if (i % 2) {
      text += "PIN,1,1,R1,1," + std::to_string(i) + "\n";
      expected += "pin 1 1 " + std::to_string(i) + "\n";
    } else {
      text += "PIN,1,1,U" + std::to_string(i) + ",1,1\n";
      reports.push_back("Warning: Component \"U" + std::to_string(i) +
                        "\" in SIG section not defined.");
    }
  }
  // The entry of U99 draws two reports, first the undefined component and then the empty pin
  // field. Pin 99 must still land on net 1 and pin 41 on net 2, so no entry may slip past the
  // start of N2.
  text += "PIN,1,1,U99,1,,\nPIN,1,1,R1,1,99\n)\n(SIG,,N2\nPIN,1,1,R1,1,41\n)\n";
  expected += "pin 1 1 99\nnet 2 N2\npin 1 2 41\n";
  reports.push_back("Warning: Component \"U99\" in SIG section not defined.");
  reports.push_back("Error: Punctuation is not accepted here.");
  ASSERT_EQ(run(&futurenet::RunFutureNetImport, text), 1);
  EXPECT_EQ(nltest::join(output()), expected);
  const std::string log = this->log();
  size_t at = 0;
  for (const std::string &report : reports) {
    // Each search starts just after the previous hit, so a report logged too early is not found
    // and the test stops there.
    const size_t found = log.find(report + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << report << " in order in\n" << log;
    at = found + 1;
  }
  // Twenty undefined components from the loop and U99. The punctuation error is the reader's own
  // and is left out of the count.
  EXPECT_EQ(futurenet::ErrorCount(), 21);
}

TEST_F(FutureNet, GrammarErrorsAreReportedWithTheirLineAndReadingGoesOn) {
  ASSERT_EQ(run(&futurenet::RunFutureNetImport,
                "(FOO,1,(2))\nstray\n(123,X)\n)\n" + kR1 + "(SIG,,N1\nPIN,1,1,R1,1,1\n)\n"),
            1);
  EXPECT_EQ(frame::StatusText(11), "Error: Unknown list keyword: the list is skipped.");
  EXPECT_EQ(frame::StatusText(12), "Error on line 0 near FOO");
  EXPECT_EQ(frame::StatusText(13), "Error: A token outside every list is skipped.");
  EXPECT_EQ(frame::StatusText(14), "Error on line 2 near stray");
  EXPECT_EQ(frame::StatusText(15), "Error: A list keyword must be a name.");
  EXPECT_EQ(frame::StatusText(16), "Error on line 2 near 123");
  EXPECT_EQ(futurenet::ErrorCount(), 0) << "reader errors are not counted";
  EXPECT_EQ(nltest::join(output()), "comp 1 R1,RES\nnet 1 N1\npin 1 1 1\n");
}

TEST_F(FutureNet, ReportsPastTheLastStatusLineShowNothingAndReadingGoesOn) {
  // Sixty stray tokens take the error lines from 11 to 130; the window
  // ends at line 100. Each is on a line of its own after the six of R1.
  std::string strays;
  for (int i = 0; i < 60; ++i)
    strays += "x\n";
  ASSERT_EQ(run(&futurenet::RunFutureNetImport,
                kR1 + strays + "(SIG,,N1\nPIN,1,1,R1,1,1\nPIN,1,1,U9,1,1\n)\n"),
            1);
  EXPECT_EQ(frame::StatusText(99), "Error: A token outside every list is skipped.");
  EXPECT_EQ(frame::StatusText(100), "Error on line 51 near x"); // the 45th
  // Counted errors start at line 11 again.
  EXPECT_EQ(frame::StatusText(11), "Warning: Component \"U9\" in SIG section not defined.");
  EXPECT_EQ(frame::StatusText(10), "Netlist extraction finished.");
  EXPECT_EQ(nltest::join(output()), "comp 1 R1,RES\nnet 1 N1\npin 1 1 1\n");
  std::string log = this->log();
  EXPECT_NE(log.find("Error on line 66 near x\r\n"), std::string::npos) << "the 60th is logged";
}

TEST_F(FutureNet, StatusLinesNameTheFilesAndTheLastRecords) {
  ASSERT_EQ(run(&futurenet::RunFutureNetImport, kR1 + "(SIG,,GND\nPIN,1,1,R1,1,1\n)\n"), 1);
  EXPECT_EQ(frame::StatusText(2), "Reading " + dir / "in.net");
  EXPECT_EQ(frame::StatusText(3), "Component R1");
  EXPECT_EQ(frame::StatusText(4), "Net GND");
  EXPECT_EQ(frame::StatusText(7), "Netlist written to " + dir / "out.vkn");
}

TEST_F(FutureNet, TablesGrowPastEveryFormerCeiling) {
  // 7000 packages of two gates each, every package a part of its own with a
  // named pin: more gate entries (4678) and parts (6549) than tables grown
  // in fixed steps within one block could hold.
  constexpr int kPackages = 7000;
  // Every package has a part of its own, and both its gates name the pin IN. Each net then lists
  // that pin through both gates, so a merge that failed anywhere would add a component and a pin
  // record.
  std::string text;
  for (int i = 1; i <= kPackages; ++i)
    for (const char *gate : {"A", "B"})
      text += "(SYM,#\nDATA,2,U" + std::to_string(i) + gate + "\nDATA,3,P" + std::to_string(i) +
              "\nDATA,21,IN\n)\n";
  for (int i = 1; i <= kPackages; ++i)
    text += "(SIG,,N" + std::to_string(i) + "\nPIN,,,U" + std::to_string(i) + "A,,IN\nPIN,,,U" +
            std::to_string(i) + "B,,IN\n)\n";
  ASSERT_EQ(run(&futurenet::RunFutureNetImport, text), 1);
  std::vector<std::string> records = output();
  // Each package gives one component, one net and one pin record. All components come first, at
  // indexes 0 to 6999, followed by each net with its pin. The size is asserted because the lines
  // below index into the records.
  ASSERT_EQ(records.size(), size_t(3 * kPackages));
  EXPECT_EQ(records[kPackages - 1], "comp 7000 U7000,P7000");
  // Each net takes the pin its two gates share once.
  EXPECT_EQ(records[kPackages], "net 1 N1");
  EXPECT_EQ(records[kPackages + 1], "pin 1 1 IN");
  EXPECT_EQ(records.back(), "pin 7000 7000 IN");
  EXPECT_EQ(futurenet::ErrorCount(), 0);
}

TEST_F(FutureNet, NamesWithoutExtensionTakeTheirs) {
  // The extension is in capitals because that is the form the importer adds to a bare name; on a
  // file system that tells case apart, another spelling would not be found. The output gets .VKN
  // in the same way.
  testutil::writeFile(dir / "design.NET", kR1);
  // The blank at the end of "design " separates the two file names on the argument line. The
  // arguments are set here and the importer called directly, because the names themselves are
  // under test.
  ParseArgs(("-b " + dir / "design " + dir / "out").c_str());
  ASSERT_EQ(futurenet::RunFutureNetImport(), 1);
  EXPECT_EQ(nltest::join(nltest::readNetlist(dir / "out.VKN")), "comp 1 R1,RES\n");
}

} // namespace
