// FutureNet's symbol and signal lists read where the read buffer ends at
// every byte of them: the reader takes entries and nested lists whole only
// where they lie plain in the buffer, so a run over such a file takes some
// of them token by token, and it must agree with the run over the same
// lists taken whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/testutil.h"
#include "translators/netlist/futurenet.h"

namespace {

class SymList : public nltest::Run {};

// Symbol lists of every shape the grammar knows, and signal lists after
// them: plain ones, heads without a nested list, nested lists between the
// entries, fields past an entry, a value "DATA", entries the reader
// reports on, entries with fields past them, carriage returns, long fields, gates merged or kept
// apart and a list cut by the file's end.
const std::string kShapes =
    "(DRAWING,X.DWG,1-1)\n"
    "(SYM,#1\n(ATTR,(FONT,2),SIZE)\nDATA,2,U1A\nDATA,3,7400\nDATA,23,1\nDATA,23,PA\n)\n"
    "(SYM,#2\n(ATTR,(FONT,2),SIZE)\nDATA,2,U1B\nDATA,3,7400\nDATA,23,4\nDATA,23,PB\n)\n"
    "(SYM,#3\nDATA,2,R1\nDATA,3,10K\nDATA,23,1\nDATA,23,2\n)\n"
    "(SYM,#4 (A)(B,(C))\nDATA,2,R2\n(X,Y)\nDATA,3,10K,EXTRA\nSTRAY\nDATA,23,1\n)\n"
    "(SYM,#5\n(ATTR)\nDATA,2,R3\nDATA,3,10K\nDATA,23,DATA,3,22K\n)\n"
    "(SYM,#6\n(ATTR)\nDATA,2,42\nDATA,3,10K\nDATA,X,1\n)\n"
    "(SYM,#7\r\n(ATTR)\r\nDATA,2,C1\r\nDATA,3,100N\r\nDATA,23,1\r\n)\r\n"
    "(SYM,#8\n(ATTR)\nDATA,2,C2\nDATA,3," +
    std::string(81, 'P') +
    "\nDATA,23,1\n)\n"
    "(SYM,DATA,2,R4\nDATA,3,10K\nDATA,23,1\n)\n"
    "(SYM,#9\n(ATTR)\nDATA,2,R1\nDATA,3,22K\n)\n"
    "(SYM,#10\n(ATTR)\nDATA,2,U1\nDATA,3,7400\n)\n"
    "(SYM,#11\n(ATTR)\nDATA,2,U2\nDATA,3,7400\n)\n"
    "(SYM,#12\n(ATTR)\nDATA,2,U2A\nDATA,3,7400\n)\n"
    "(SYM,#13\n(ATTR)\nDATA,2,U2B\nDATA,3,7400\n)\n"
    "(SIG,,N1\nPIN,1,1,U1A,1,1\nPIN,1,1,U1B,1,4\nPIN,1,1,R1,1,1\nPIN,1,1,C1,1,1\n)\n"
    "(SIG,,N2\nPIN,1,1,U1A,1,PA\nPIN,1,1,R2,1,1\nPIN,1,1,R3,1,7\n)\n"
    "(SIG,,N3\nPIN,1,1,R1,1,2,EXTRA\nPIN,1,1,R2,1,2\nPIN,1,1,C2,1,2\n)\n"
    "(SYM,#14\n(ATTR)\nDATA,2,R5\nDATA,3,1K\nDATA,23,1\n";

TEST_F(SymList, WhereTheReadBufferEndsChangesNothing) {
  // Blanks before the first list move the buffer's end through every byte
  // of the lists; past them the reader takes nothing whole for some way.
  const auto runWith = [&](size_t blanks) {
    frame::ResetStatus();
    std::filesystem::remove(dir / "korvel.log");
    std::string result;
    result +=
        std::to_string(run(&futurenet::RunFutureNetImport, std::string(blanks, ' ') + kShapes)) +
        "\n";
    result += nltest::join(output());
    for (int line = 3; line <= 30; ++line)
      result += std::to_string(line) + ": " + frame::StatusText(int16_t(line)) + "\n";
    result += "errors " + std::to_string(futurenet::ErrorCount()) + "\n";
    return result + testutil::Untimed(log());
  };
  const std::string unpadded = runWith(0);
  // What the lists define, once: merged gates, a package named after its
  // gates, a gate kept apart from a component of its base name, the part
  // after a value "DATA", and the reports with their lines.
  for (const char *expected :
       {"comp 1 U1,7400\n", "comp 4 R3,22K\n", "comp 9 U2,7400\ncomp 10 U2A,7400\n",
        "comp 11 U2B,7400\nnet 1 N1\n", "pin 1 2 PA\npin 3 2 1\npin 4 2 7\n", "errors 3\n",
        "Component U1 is defined twice", "Error on line 37 near 42\r\n",
        "Error on line 49 near PPP"})
    EXPECT_NE(unpadded.find(expected), std::string::npos) << expected << " in\n" << unpadded;
  const size_t edge = 65536;
  for (size_t blanks = edge - kShapes.size() - 8; blanks <= edge; ++blanks)
    ASSERT_EQ(runWith(blanks), unpadded) << blanks << " blanks";
}

// Pin numbers of a symbol ("DATA,23,n"), taken from a plain line in one
// look at its head, and lines that look like them but are not: a named
// pin met a second time after them tells the pin counter in the debug
// trace. The lists are
// read taken whole, with the buffer's end at every byte of them, and with
// every line ending in a carriage return and a line feed (token by token).
TEST_F(SymList, PinNumbersCountAsTheirTokensWould) {
  struct Case {
    const char *lines; // of a symbol's list, after its designator and part
    const char *trace; // the named pin's line in the debug trace, as written
  } cases[] = {
      {"DATA,23,5\nDATA,21,A\n", "\npin 6 A\r\n"},
      {"DATA,23,007\nDATA,21,A\n", "\npin 8 A\r\n"},
      {"DATA,23,2\nDATA,21,A\n", "\npin 3 A\r\n"},
      {"DATA,23,1\nDATA,21,A\n", "\npin 2 A\r\n"},
      {"DATA,23,9\nDATA,23,3\nDATA,21,A\n", "\npin 10 A\r\n"},
      {"DATA,23,2147483646\nDATA,21,A\n", "\npin 2147483647 A\r\n"},
      {"DATA,23,99999999999999999999999\nDATA,21,A\n", "\npin 2147483647 A\r\n"},
      {"DATA,23,12A\nDATA,21,A\n", "\npin 3 A\r\n"},
      {"DATA,23,5,9\nDATA,21,A\n", "\npin 6 A\r\n"},
      {"DATA,230,5\nDATA,21,A\n", "\npin 6 A\r\n"},
      {"DATA,24,5\nDATA,21,A\n", "\npin 6 A\r\n"},
      {"DATA,23,4\n  DATA,21,A\n", "\npin 5 A\r\n"},
      {"DATA,23,\nDATA,23,3\nDATA,21,A\n", "\npin 4 A\r\n"},
      {"DATA,23,3\nDATA,23,DATA,21,A\n", "\npin 5 A\r\n"},
      {"DATA,23,3\nDATA,23,1\nDATA,21,A\n", "\npin 4 A\r\n"},
  };
  std::string text;
  for (size_t i = 0; i < std::size(cases); ++i)
    text += "(SYM,#" + std::to_string(i + 1) + "\nDATA,2,U" + std::to_string(i + 1) + "\nDATA,3,P" +
            std::to_string(i + 1) + "\nDATA,21,A\n" + cases[i].lines + ")\n";
  // Lines the reader reports on, after pin numbers: NULs in values, a value
  // cut by a list, an empty last field.
  using namespace std::string_literals;
  text += "(SYM,#90\nDATA,2,U90\nDATA,3,P90\nDATA,21,A\nDATA,23,7\0\nDATA,23,1\0"s +
          "2\nDATA,21,A\nDATA,23,5\nDATA,23,(X)\nDATA,23,4,\nDATA,21,A\n)\n";
  const auto runWith = [&](const std::string &input) {
    frame::ResetStatus();
    std::filesystem::remove(dir / "korvel.log");
    std::remove("debug.lis");
    DebugSync(1, 1);
    EXPECT_EQ(OutMode(4), 1);
    const int result = run(&futurenet::RunFutureNetImport, input);
    OutMode(0);
    DebugSync(0, 0);
    ParseClose();
    std::string out = std::to_string(result) + "\n" + nltest::join(output());
    for (int line = 3; line <= 30; ++line)
      out += std::to_string(line) + ": " + frame::StatusText(int16_t(line)) + "\n";
    return out + testutil::Untimed(log() + testutil::readFile("debug.lis"));
  };
  const std::string plain = runWith(text);
  size_t from = 0;
  for (const Case &c : cases) {
    from = plain.find(c.trace, from);
    ASSERT_NE(from, std::string::npos) << c.lines << "\n" << plain;
  }
  EXPECT_NE(plain.find("Error on line 112 near 7\r\n"), std::string::npos) << plain;
  EXPECT_EQ(runWith(std::regex_replace(text, std::regex("\n"), "\r\n")), plain);
  const size_t edge = 65536;
  for (size_t blanks = edge - text.size() - 8; blanks <= edge; ++blanks)
    ASSERT_EQ(runWith(std::string(blanks, ' ') + text), plain) << blanks << " blanks";
}

} // namespace
