// The FutureNet component tables: which designators merge into one
// component, the names it is written under, the part pin table and the pins
// written once per merged component.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/status.h"
#include "tests/netlist/netlist_fixture.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/futurenet_tables.h"
#include "translators/netlist/futurenet_texts.h"

namespace {

using futurenet::CompFindCreate;
using futurenet::ComponentList;

// The designator, part and pin tables and the parser's counters sit behind free functions, not in
// an object, so what one test defines would still be there in the next. The fixture clears them
// before each test, which is why the tests can expect component numbers to start at 1.
class Tables : public nltest::Run {
protected:
  void SetUp() override {
    nltest::Run::SetUp();
    futurenet::ParserReset();
    futurenet::TablesReset();
  }
};

using Def = std::pair<const char *, const char *>; // designator, part
using Named = std::pair<std::string, std::string>; // written name, part

// Two designators merge when they differ only in a final letter and carry the same part: U1A and
// U1B of 7400 both get number 1 and are written as U1. Each further case breaks one condition,
// such as another part, a final digit or nothing left before the letter, and expects separate
// numbers and unchanged names.
TEST_F(Tables, GatesOfOnePartMergeAndNothingElseDoes) {
  struct Case {
    const char *name;
    std::vector<Def> defs;
    std::vector<int> numbers; // each definition's component
    // In order of component number. A merged package stands here once, without its gate letter; a
    // component nothing joined keeps the designator it was defined with.
    std::vector<Named> written;
  } cases[] = {
      {.name = "two gates of one part",
       .defs = {{"U1A", "NAND2"}, {"U1B", "NAND2"}},
       .numbers = {1, 1},
       .written = {{"U1", "NAND2"}}},
      {.name = "three gates",
       .defs = {{"U1A", "7400"}, {"U1B", "7400"}, {"U1C", "7400"}},
       .numbers = {1, 1, 1},
       .written = {{"U1", "7400"}}},
      {.name = "gates of two parts stay apart",
       .defs = {{"U1A", "NAND2"}, {"U1B", "NOR2"}},
       .numbers = {1, 2},
       .written = {{"U1A", "NAND2"}, {"U1B", "NOR2"}}},
      {.name = "U1A defined after U12A does not join it",
       .defs = {{"U12A", "7400"}, {"U1A", "7400"}},
       .numbers = {1, 2},
       .written = {{"U12A", "7400"}, {"U1A", "7400"}}},
      {.name = "U12A defined after U1A does not join it",
       .defs = {{"U1A", "7400"}, {"U12A", "7400"}},
       .numbers = {1, 2},
       .written = {{"U1A", "7400"}, {"U12A", "7400"}}},
      {.name = "two packages of one part, interleaved",
       .defs = {{"U1A", "7400"}, {"U12A", "7400"}, {"U12B", "7400"}, {"U1B", "7400"}},
       .numbers = {1, 2, 2, 1},
       .written = {{"U1", "7400"}, {"U12", "7400"}}},
      {.name = "a designator of one letter never merges",
       .defs = {{"A", "R"}, {"B", "R"}},
       .numbers = {1, 2},
       .written = {{"A", "R"}, {"B", "R"}}},
      {.name = "a final digit never merges",
       .defs = {{"U10", "7400"}, {"U11", "7400"}},
       .numbers = {1, 2},
       .written = {{"U10", "7400"}, {"U11", "7400"}}},
      {.name = "the first gate must end in a letter too",
       .defs = {{"U11", "7400"}, {"U1A", "7400"}},
       .numbers = {1, 2},
       .written = {{"U11", "7400"}, {"U1A", "7400"}}},
      {.name = "a shorter designator is no gate of the longer",
       .defs = {{"U1", "7400"}, {"U1B", "7400"}},
       .numbers = {1, 2},
       .written = {{"U1", "7400"}, {"U1B", "7400"}}},
      {.name = "the final letter in either case",
       .defs = {{"U1a", "7400"}, {"U1B", "7400"}},
       .numbers = {1, 1},
       .written = {{"U1", "7400"}}},
  };
  for (const auto &c : cases) {
    // Numbers are expected from 1 in each case, and names such as U1A recur with other parts, so
    // the tables must be empty before the next case starts.
    futurenet::TablesReset();
    std::vector<int> numbers;
    for (const auto &[name, part] : c.defs)
      numbers.push_back(CompFindCreate(name, part, true));
    EXPECT_EQ(numbers, c.numbers) << c.name;
    EXPECT_EQ(ComponentList(), c.written) << c.name;
    // With false the call only looks up, and the empty part plays no role. Each designator must
    // still lead to its component after all definitions are in: U1A answers 1 although the
    // component is by then written as U1.
    for (size_t i = 0; i < c.defs.size(); ++i)
      EXPECT_EQ(CompFindCreate(c.defs[i].first, "", false), c.numbers[i]) << c.name;
  }
  // Staying apart is as ordinary an outcome as merging, so neither adds to the error count.
  EXPECT_EQ(futurenet::ErrorCount(), 0);
}

// U1A keeps its own name until a second gate arrives. Defining U1B then renames both, with U1B
// logged before U1A, while U1C later finds the package already named U1 and reports only itself.
TEST_F(Tables, EachRenamingIsReportedOnce) {
  for (const char *gate : {"U1A", "U1B", "U1C"})
    CompFindCreate(gate, "7400", true);
  // The local variable hides the fixture's function of the same name, hence the call through this.
  std::string log = this->log();
  // The later gate first, then the first gate, once.
  EXPECT_NE(log.find("Comp U1B renamed to U1\r\n"), std::string::npos) << log;
  EXPECT_LT(log.find("Comp U1B renamed to U1"), log.find("Comp U1A renamed to U1"));
  // First and last occurrence at one position means the line does not appear a second time, so the
  // arrival of U1C must not report U1A again.
  EXPECT_EQ(log.find("Comp U1A renamed to U1"), log.rfind("Comp U1A renamed to U1"));
  EXPECT_NE(log.find("Comp U1C renamed to U1\r\n"), std::string::npos) << log;
  EXPECT_EQ(frame::StatusText(5), "Gate U1A renamed to U1");
  EXPECT_EQ(frame::StatusText(6), "Gate U1C renamed to U1");
}

TEST_F(Tables, ASecondDefinitionIsCountedAndTheFirstKept) {
  EXPECT_EQ(CompFindCreate("U1", "7400", true), 1);
  // A repeated designator gives the existing number back instead of 0 or a new one, so a caller
  // can go on with the component. Part 7402 is dropped, and only the error count and the message
  // tell of it.
  EXPECT_EQ(CompFindCreate("U1", "7402", true), 1);
  EXPECT_EQ(futurenet::ComponentCount(), 1);
  EXPECT_EQ(ComponentList(), (std::vector<Named>{{"U1", "7400"}}));
  EXPECT_EQ(futurenet::ErrorCount(), 1);
  const std::string text = "Component U1 is defined twice: its first definition is kept.";
  EXPECT_EQ(frame::StatusText(11), text);
  EXPECT_NE(log().find(text), std::string::npos);
}

// What FindSymPin returns depends on its last argument. When adding, it is the number of the
// part's entry, so A and B of 7400 both give 1 and 7402 gives 2. When looking up, it is the pin's
// number within the part, or 0 if the part or the pin is unknown.
TEST_F(Tables, PartPinsAreNumberedInTheOrderTheyFirstAppear) {
  using futurenet::FindSymPin;
  EXPECT_EQ(FindSymPin("7400", "A", 1, true), 1);
  EXPECT_EQ(FindSymPin("7400", "B", 2, true), 1);
  EXPECT_EQ(FindSymPin("7400", "A", 3, true), 1) << "known already";
  EXPECT_EQ(FindSymPin("7402", "B", 1, true), 2) << "a second part";
  struct Case {
    const char *part, *pin;
    int number;
  } lookups[] = {
      {.part = "7400", .pin = "A", .number = 1}, {.part = "7400", .pin = "B", .number = 2},
      {.part = "7400", .pin = "Y", .number = 0}, {.part = "7402", .pin = "B", .number = 1},
      {.part = "7404", .pin = "A", .number = 0},
  };
  // Pin A was added a second time with 3 as its third argument, yet its number is still 1: a known
  // pin is left as it was.
  for (const auto &l : lookups)
    EXPECT_EQ(FindSymPin(l.part, l.pin, 0, false), l.number) << l.part << " " << l.pin;

  CompFindCreate("U1", "7400", true);
  EXPECT_EQ(futurenet::CompSymbol("U1"), "") << "no part entry yet";
  // The 1 is the entry number that FindSymPin gave for 7400 above. Until a component is tied to a
  // part entry its symbol is the empty string, although its part name has been known since the
  // definition.
  futurenet::CompSetSymbol("U1", 1);
  EXPECT_EQ(futurenet::CompSymbol("U1"), "7400");
  EXPECT_EQ(futurenet::CompSymbol("U2"), "") << "not defined";
}

// GatePinAdd answers 1 when the pin is to be written and 0 when the merged package already has it.
// Component 1 is U1, made of two gates; component 2 is R1, which never merged and therefore has no
// pins refused.
TEST_F(Tables, AMergedComponentTakesEachPinOnce) {
  CompFindCreate("U1A", "7400", true);
  CompFindCreate("U1B", "7400", true);
  CompFindCreate("R1", "RES", true);
  struct Case {
    const char *name;
    int comp;
    int32_t number;
    const char *pinName;
    int add;
  } cases[] = {
      {.name = "supply pin by number", .comp = 1, .number = 14, .pinName = nullptr, .add = 1},
      {.name = "the same pin from the other gate",
       .comp = 1,
       .number = 14,
       .pinName = nullptr,
       .add = 0},
      {.name = "a pin by name", .comp = 1, .number = 1, .pinName = "A", .add = 1},
      {.name = "the same name again", .comp = 1, .number = 1, .pinName = "A", .add = 0},
      {.name = "pin 1 by number is another pin than the first named one",
       .comp = 1,
       .number = 1,
       .pinName = nullptr,
       .add = 1},
      {.name = "names the part does not know are told apart by their text",
       .comp = 1,
       .number = 0,
       .pinName = "X",
       .add = 1},
      {.name = "... so a second such name is a pin of its own",
       .comp = 1,
       .number = 0,
       .pinName = "Y",
       .add = 1},
      {.name = "an unmerged component takes every pin",
       .comp = 2,
       .number = 1,
       .pinName = nullptr,
       .add = 1},
      {.name = "... also twice", .comp = 2, .number = 1, .pinName = nullptr, .add = 1},
  };
  // The tables are deliberately not reset between these cases: each one builds on the pins added
  // before it, so their order is part of the test.
  for (const auto &c : cases)
    EXPECT_EQ(futurenet::GatePinAdd(c.comp, c.number, c.pinName), c.add) << c.name;
}

// A pin of a component found by its name asks the gate entry that the
// lookup gave; a pin of a component number finds the gate by that number:
// both answer alike whatever made the component, and so do the names the
// components are written under, after pins of every kind.
TEST_F(Tables, APinOfALookedUpComponentAnswersAsOneOfItsNumber) {
  struct Case {
    const char *name;
    std::vector<Def> defs;
    // Whether some package of the case is merged, and with it whether at least one of the pins
    // below must be refused.
    bool merges = true;
  } cases[] = {
      {.name = "two gates", .defs = {{"U1A", "7400"}, {"U1B", "7400"}}},
      {.name = "the package named after its gates",
       .defs = {{"U1A", "7400"}, {"U1B", "7400"}, {"U1", "7400"}}},
      {.name = "the package name first",
       .defs = {{"U1", "7400"}, {"U1A", "7400"}, {"U1B", "7400"}},
       .merges = false},
      {.name = "gates of two parts", .defs = {{"U1A", "7400"}, {"U1B", "7402"}}, .merges = false},
      {.name = "interleaved packages",
       .defs = {{"U1A", "7400"},
                {"U12A", "7400"},
                {"U12B", "7400"},
                {"U1B", "7400"},
                {"U12C", "7400"}}},
      {.name = "a second definition", .defs = {{"U1A", "7400"}, {"U1B", "7400"}, {"U1B", "7402"}}},
      {.name = "long names",
       .defs = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789A", "PART-OF-A-LONG-NAME"},
                {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789B", "PART-OF-A-LONG-NAME"}}},
      {.name = "plain components",
       .defs = {{"R1", "RES"}, {"R2", "RES"}, {"C1", ""}},
       .merges = false},
  };
  struct Pin {
    int32_t number;
    const char *name;
  };
  // Number 1, number 70 and the name A each come twice, so a merged package has something to
  // refuse even within one designator. The empty name, -1 and the largest 32-bit value must be
  // handled as pins like the others.
  const Pin pins[] = {
      {1, nullptr}, {14, nullptr}, {1, nullptr}, {70, nullptr}, {70, nullptr},
      {0, "A"},     {0, "A"},      {0, ""},      {-1, nullptr}, {INT32_MAX, nullptr}};
  for (const auto &c : cases) {
    std::vector<int> byNumber, byLookup;
    std::vector<Named> writtenByNumber, writtenByLookup;
    for (int way = 0; way < 2; ++way) {
      // Adding a pin changes what the next call answers, so each way starts from empty tables and
      // the same definitions. Otherwise the second way would find the pins of the first already
      // taken.
      futurenet::TablesReset();
      for (const auto &[name, part] : c.defs)
        CompFindCreate(name, part, true);
      std::vector<int> &answers = way == 0 ? byNumber : byLookup;
      for (const auto &[name, part] : c.defs)
        for (const Pin &p : pins) {
          // Both ways do the same lookup by name and differ only in the overload called: the first
          // passes on just the component number, the second the whole lookup result.
          const futurenet::CompPins found = futurenet::CompPinsOf(netlist::NameIndex::Key(name));
          answers.push_back(way == 0 ? futurenet::GatePinAdd(found.number, p.number, p.name)
                                     : futurenet::GatePinAdd(found, p.number, p.name));
        }
      (way == 0 ? writtenByNumber : writtenByLookup) = ComponentList();
    }
    EXPECT_EQ(byLookup, byNumber) << c.name;
    EXPECT_EQ(writtenByLookup, writtenByNumber) << c.name;
    // A pin is refused only as a second pin of a merged package.
    const bool refused = std::find(byNumber.begin(), byNumber.end(), 0) != byNumber.end();
    EXPECT_EQ(refused, c.merges) << c.name;
  }
}

// Hundreds of merged packages, each with pins by number (any 32-bit value)
// and by name: every package takes each of its pins once, and no pin of one
// stands for a pin of another.
TEST_F(Tables, EveryPackageKeepsItsOwnPinsAtScale) {
  constexpr int kPackages = 400;
  for (int p = 1; p <= kPackages; ++p) {
    const std::string base = "U" + std::to_string(p);
    // The second gate must give the same number as the first, so numbers count packages and not
    // designators. The loops below use p as the component number, hence the stop on a mismatch.
    ASSERT_EQ(CompFindCreate((base + "A").c_str(), "7400", true), p);
    ASSERT_EQ(CompFindCreate((base + "B").c_str(), "7400", true), p);
  }
  const int32_t numbers[] = {1, 14, 0, 63, 64, 65, -1, INT32_MIN, INT32_MAX};
  // The first pass adds 14 different pins to each of 400 packages and must see all 5600 accepted;
  // a pin confused with one of another package would be refused here. The second pass repeats them
  // and must see every one refused.
  for (int pass = 0; pass < 2; ++pass)
    for (int p = 1; p <= kPackages; ++p) {
      for (int32_t n : numbers)
        EXPECT_EQ(futurenet::GatePinAdd(p, n, nullptr), pass == 0 ? 1 : 0) << p << " " << n;
      // All five names come with number 0, so only their text tells them apart. The name 1 must
      // also differ from pin number 1, and the empty name from number 0 without a name.
      for (const char *name : {"A", "B", "", "U1", "1"})
        EXPECT_EQ(futurenet::GatePinAdd(p, 0, name), pass == 0 ? 1 : 0) << p << " " << name;
    }
  const std::vector<Named> written = ComponentList();
  ASSERT_EQ(written.size(), size_t(kPackages));
  EXPECT_EQ(written[0], Named("U1", "7400"));
  EXPECT_EQ(written[kPackages - 1], Named("U" + std::to_string(kPackages), "7400"));
}

} // namespace

namespace {

// The status texts of components, nets and merged gates are filled from
// texts taken apart once a run: each fill gives what the message filler
// gives, bytes and result, however long the names and however small the
// room.
TEST_F(Tables, NameTextsFillAsTheMessagesDo) {
  // Longer than the 512 bytes of room, so the text has to be cut. The cases keep only pointers
  // into this string, so it must outlive them.
  const std::string longName(600, 'N');
  struct Case {
    const char *first, *second;
    size_t size;
  } cases[] = {
      {"U1A", "U1", 512},
      {"", "", 512},
      {longName.c_str(), "U1", 512},
      {"U1", longName.c_str(), 512},
      {"R12", "R1", 9},
      {"R12", "R1", 1},
      {"R12", "R1", 0},
      {"100%", "%s", 512},
  };
  // Made once, outside the loop, and filled for each case: a fill must leave nothing behind that
  // changes the next one. The last case has percent signs in the names, which must come out as
  // plain characters.
  futurenet::NameText<10166, 1> one;
  futurenet::NameText<10241, 2> two;
  for (const Case &c : cases) {
    // Each buffer is one byte larger than the room given and starts full of '#'. Comparing whole
    // buffers therefore also shows a byte written past the room, even when the room is 0.
    std::string want(c.size + 1, '#'), got(c.size + 1, '#');
    const int wantOne = kv::MsgFormat<10166>(want.data(), c.size, c.first);
    const int gotOne = one.Fill(got.data(), c.size, {c.first});
    EXPECT_EQ(gotOne, wantOne) << c.first << " " << c.size;
    EXPECT_EQ(got, want) << c.first << " " << c.size;
    // The one-name texts are still in the buffers and would hide bytes that the second fill leaves
    // untouched.
    std::fill(want.begin(), want.end(), '#');
    std::fill(got.begin(), got.end(), '#');
    const int wantTwo = kv::MsgFormat<10241>(want.data(), c.size, c.first, c.second);
    const int gotTwo = two.Fill(got.data(), c.size, {c.first, c.second});
    EXPECT_EQ(gotTwo, wantTwo) << c.first << " " << c.size;
    EXPECT_EQ(got, want) << c.first << " " << c.size;
  }
}

} // namespace
