// The layer-map reader on a board with the default layer table: the words
// of a value, the routing mark, the log of unmatched words, the hooks of
// the PDIF extractor, the line limit, and the options other translators
// read their sections with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

// The default layer table's slots, by name.
enum : int {
  TOP = 1,
  BOTTOM = 2,
  GND = 3,
  POWER = 4,
  IN1 = 5,
  IN4 = 8,
  IN12 = 16,
  SMT = 17,
  DRL = 26,
};
// DRL is the last slot, so on the default board ALL means layers 1 to 26, bits 0 to 25 of a mask.
constexpr int kLayers = 26;

// A board of 26 layers (or as many as asked) from the default table, and a settings file in the
// current folder that nothing else can shadow.
struct Mapped {
  // The folder is declared first so that it outlives the guard that leaves it, as members are
  // destroyed in reverse order.
  TempDir t;
  testutil::ChdirGuard cwd{t.path};
  testutil::EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
  testutil::EnvGuard root{"EDA_ROOT", std::nullopt};
  testutil::EnvGuard path{"PATH", "/nonexistent"};
  testutil::SinkGuard sink;
  explicit Mapped(int layers = kLayers) {
    // The program folder is a setting of the whole process, so the destructor clears it again for
    // later tests.
    platform::SetProgramDir(t / "prog");
    kv::ComIniReset();
    // The static runs LangInit once, for the first board built. Later boards check the stored
    // result, so a failed load shows up in each test that uses one.
    static bool messages = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
    EXPECT_TRUE(messages);
    while (kv::CurrentDb())
      kv::DbClose();
    CreateDatabase("map.vek");
    Db h;
    DbGet(&h);
    // The count must be stored before DbInit, because the tests rely on the layers up to that
    // number being set up.
    h.layerCount = int16_t(layers);
    DbPut(&h);
    DbInit();
  }
  ~Mapped() {
    while (kv::CurrentDb())
      kv::DbClose();
    kv::ComIniReset();
    platform::SetProgramDir("");
  }
  // A test may call this after a failed read: the next read looks for the file again.
  void settings(const std::string &text) { writeFile(t / "korvel.ini", text); }
  // The log grows as long as the board lives, so a test that counts messages needs a fresh Mapped.
  std::string log() { return readFile(t / "korvel.log"); }
};

// Layer n has bit n - 1, so layers 1 and 4 give 1 + 8 = 9. Numbers must lie in 1 to 32, since 0
// would shift by a negative amount.
uint32_t bits(std::initializer_list<int> layers) {
  uint32_t m = 0;
  for (int n : layers)
    m |= uint32_t(1) << (n - 1);
  return m;
}
// Both ends are included: 5 to 8 gives 16 + 32 + 64 + 128 = 240. A low above the high gives 0, so
// expected masks of reversed ranges are written in rising order.
uint32_t range(int low, int high) {
  uint32_t m = 0;
  for (int n = low; n <= high; ++n)
    m |= uint32_t(1) << (n - 1);
  return m;
}

// The layer is read back from the store, so this shows the marks a read has left there.
uint16_t flags(int lev) {
  Lev l;
  LevGet(int16_t(lev), &l);
  return l.flags;
}

TEST(BuildLayermap, ValueWords) {
  struct Case {
    const char *name;
    const char *value;
    uint32_t mask;
    // Routing words are passed over here, but unmatched words are not: "ETCH ALL" gives ALL and
    // "FOO, BAR" gives FOO.
    const char *firstNick;           // text of the first layer word
    uint32_t routing;                // the layers made routing layers
    std::vector<std::string> logged; // the words logged as not matched
  } cases[] = {
      {"names with a comma and a blank", "TOP, BOTTOM", bits({TOP, BOTTOM}), "TOP", 0, {}},
      {"nicknames, upper-cased", "bot pwr", bits({BOTTOM, POWER}), "BOT", 0, {}},
      {"a name is looked up before a nickname", "DRILL", bits({DRL}), "DRILL", 0, {}},
      {"a range of nicknames", "IN1-IN4", range(IN1, IN4), "IN1-IN4", 0, {}},
      {"a range either way", "IN4-IN1", range(IN1, IN4), "IN4-IN1", 0, {}},
      {"a range of names", "inner12-GND", range(GND, IN12), "INNER12-GND", 0, {}},
      {"a range written with blanks is three words",
       "IN1 - IN4",
       bits({IN1, IN4}),
       "IN1",
       0,
       {"-"}},
      {"ALL", "ALL", range(1, kLayers), "ALL", 0, {}},
      {"ETCH and ALL", "ETCH ALL", range(1, kLayers), "ALL", range(1, kLayers), {}},
      {"COPPER marks only the line's layers", "SMT COPPER", bits({SMT}), "SMT", bits({SMT}), {}},
      {"ETCH alone: no layer, no first word", "ETCH", 0, "", 0, {}},
      {"unknown words add nothing", "FOO, BAR", 0, "FOO", 0, {"FOO", "BAR"}},
      {"two separators give an empty word", "TOP,,BOTTOM", bits({TOP, BOTTOM}), "TOP", 0, {""}},
      {"a range with an unknown half adds nothing", "TOP-NOPE", 0, "TOP-NOPE", 0, {"TOP-NOPE"}},
      {"the global layer is never a board layer",
       "GLOBAL TOP",
       bits({TOP}),
       "GLOBAL",
       0,
       {"GLOBAL"}},
  };
  for (const auto &c : cases) {
    // Routing marks stay in the layer table and messages stay in the log, so each case needs its
    // own board. For "IN1 - IN4" the mask is 16 + 128 = 144 and the lone "-" is logged.
    Mapped m;
    m.settings(std::string("[PCADXMAPPING]\nsignal = ") + c.value + "\n");
    std::vector<frame::LayerMapEntry> table;
    ASSERT_EQ(frame::BuildLayermap(table), 1) << c.name;
    ASSERT_EQ(table.size(), 1u) << c.name;
    // The key is written in lower case in the file and comes back upper-cased.
    EXPECT_STREQ(NameStr(table[0].name), "SIGNAL") << c.name;
    EXPECT_EQ(table[0].mask, c.mask) << c.name;
    EXPECT_STREQ(NameStr(table[0].firstNick), c.firstNick) << c.name;
    // All layers are checked, so a mark on a layer the line does not name fails as well.
    for (int n = 1; n <= kLayers; ++n)
      EXPECT_EQ(flags(n), (c.routing & bits({n})) ? LEV_FLAG_ETCH : 0) << c.name << " layer " << n;
    std::string log = m.log();
    for (const auto &w : c.logged)
      EXPECT_NE(log.find("nickName " + w + " not matched\r\n"), std::string::npos)
          << c.name << ": " << log;
    // The loop above proves that the expected words are logged. This count proves that no others
    // are.
    size_t lines = 0;
    for (size_t at = log.find("nickName"); at != std::string::npos;
         at = log.find("nickName", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.logged.size()) << c.name;
  }
}

TEST(BuildLayermap, TheSectionsLinesInOrder) {
  Mapped m;
  // The section is found although its name is in lower case, and the sections around it show that
  // reading starts and stops at its borders.
  m.settings("[OTHER]\nx = TOP\n"
             "[pcadxmapping]\n"
             "COMP = TOP\n"
             "EMPTY =\n"
             "solder = BOTTOM ETCH\n"
             "[NEXT]\ny = BOTTOM\n"
             "[PCADXMAPPING]\nLATE = TOP\n");
  std::vector<frame::LayerMapEntry> table;
  ASSERT_EQ(frame::BuildLayermap(table), 1);
  // The empty value is skipped; the second section of the name is not read.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_STREQ(NameStr(table[0].name), "COMP");
  EXPECT_EQ(table[0].mask, bits({TOP}));
  EXPECT_STREQ(NameStr(table[1].name), "SOLDER");
  // TOP is mapped by a line without ETCH and stays unmarked: a routing word acts on its own line,
  // not on the section.
  EXPECT_EQ(flags(BOTTOM), LEV_FLAG_ETCH);
  EXPECT_EQ(flags(TOP), 0);
}

TEST(BuildLayermap, MissingFileOrSectionIsLoggedAndGivesZero) {
  Mapped m;
  std::vector<frame::LayerMapEntry> table;
  // No settings file has been written yet, so this is the missing-file case. The second call finds
  // a file, but one with a different section.
  EXPECT_EQ(frame::BuildLayermap(table), 0);
  EXPECT_NE(m.log().find("Can't find INI file\r\n"), std::string::npos);
  m.settings("[PADSXMAPPING]\nLAYER 1 = TOP\n");
  EXPECT_EQ(frame::BuildLayermap(table), 0);
  EXPECT_NE(m.log().find("INI file has no LayerMapping section\r\n"), std::string::npos);
  EXPECT_TRUE(table.empty());
}

TEST(BuildLayermap, The151stLineIsFatal) {
  // The two counts stand on either side of the limit: 150 lines are accepted and one more is
  // fatal.
  for (int lines : {150, 151}) {
    Mapped m;
    std::string file = "[PCADXMAPPING]\n";
    for (int i = 1; i <= lines; ++i)
      file += "L" + std::to_string(i) + " = TOP\n";
    m.settings(file);
    std::vector<frame::LayerMapEntry> table;
    if (lines == 150) {
      EXPECT_EQ(frame::BuildLayermap(table), 1);
      EXPECT_EQ(table.size(), 150u);
      continue;
    }
    // The expected message is copied before the fatal call, to be compared with its detail
    // afterwards.
    std::string text = LangStr(45207);
    auto e = testutil::catchFatal([&] { frame::BuildLayermap(table); });
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.detail, text);
    // The lines before the fatal one have already been added to the caller's table and stay there.
    EXPECT_EQ(table.size(), 150u);
    // The fatal error leaves the reader midway, so the test closes the settings file itself.
    ComIniClose();
  }
}

// The hook gets a word and no context pointer, so it has to collect into a global, which must be
// cleared before each read that is checked.
std::vector<std::string> g_noted;
void noteInt(const char *word) { g_noted.push_back(word); }
// The name is compared in upper case, the form in which the reader stores keys.
int physical(uint32_t name) { return std::string(NameStr(name)) == "PHYS"; }

TEST(BuildLayermap, HooksOfThePdifExtractor) {
  Mapped m;
  m.settings("[PCADXMAPPING]\nPHYS = SMT\nINT1 = IN1-IN2 INT5\nX = INT2-INT3\nPLAIN = DRILL\n");
  g_noted.clear();
  std::vector<frame::LayerMapEntry> table;
  // Without hooks nothing is noted and no layer is physical.
  ASSERT_EQ(frame::BuildLayermap(table), 1);
  // The read without hooks has to come first: marks persist on the board, so after the hooked read
  // this check could not hold.
  EXPECT_EQ(flags(SMT), 0);
  EXPECT_TRUE(g_noted.empty());

  // A read adds to the table it is given, so the four entries of the first read must go before the
  // size is checked.
  table.clear();
  frame::LayerMapOptions hooks;
  hooks.noteIntRange = &noteInt;
  hooks.isPhysicalLayer = &physical;
  ASSERT_EQ(frame::BuildLayermap(table, hooks), 1);
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(flags(SMT), LEV_FLAG_ETCH); // a physical layer routes without ETCH
  EXPECT_EQ(flags(DRL), 0);
  // Both halves of a range are noted. INT2-INT3 is noted as a whole too, while IN1-IN2 is not.
  // Neither the key INT1 nor the values SMT and DRILL appear.
  EXPECT_EQ(g_noted, (std::vector<std::string>{"IN1", "IN2", "INT5", "INT2-INT3", "INT2", "INT3"}));

  // The hooks belong to that read alone: the next read without them notes
  // nothing.
  g_noted.clear();
  table.clear();
  ASSERT_EQ(frame::BuildLayermap(table), 1);
  EXPECT_TRUE(g_noted.empty());
}

TEST(checkLayerNickNames, SingleRangeAndAll) {
  Mapped m;
  struct Case {
    const char *word;
    // A single layer fills single and leaves the range 0; a range does the reverse and keeps its
    // ends as written, so IN4-IN1 gives 8 and 5. NOPE-TOP fails and still sets high, so a caller
    // must test the result before using the numbers.
    int result, single, low, high;
  } cases[] = {
      {.word = "TOP", .result = 1, .single = TOP, .low = 0, .high = 0},
      {.word = "PWR", .result = 1, .single = 0 + POWER, .low = 0, .high = 0},
      {.word = "IN4-IN1", .result = 1, .single = 0, .low = IN4, .high = IN1},
      {.word = "IN1- GND", .result = 1, .single = 0, .low = IN1, .high = GND},
      {.word = "ALL", .result = 1, .single = 0, .low = 1, .high = kLayers},
      {.word = "NOPE-TOP", .result = 0, .single = 0, .low = 0, .high = TOP},
      {.word = "nope", .result = 0, .single = 0, .low = 0, .high = 0},
  };
  for (const auto &c : cases) {
    // The value -9 is no expected result, so the checks also prove that all three outputs are
    // written, even when the word is unknown.
    int16_t single = -9, low = -9, high = -9;
    EXPECT_EQ(frame::checkLayerNickNames(NameCreate(c.word), &single, &low, &high), c.result)
        << c.word;
    EXPECT_EQ(single, c.single) << c.word;
    EXPECT_EQ(low, c.low) << c.word;
    EXPECT_EQ(high, c.high) << c.word;
  }
}

// A translator whose keys name its own layers, whose words are taken as
// written, and which has no routing words.
struct Slots {
  // Pairs are kept in the order of the calls, repeats included, so a test can check order and
  // count.
  std::vector<std::pair<int, uint32_t>> stored;
};
// Matching is exact, so "mid 1" in the file is found only because keys are upper-cased even when
// values are not. A result of -1 drops the line, as happens to foo.
int slotOf(const char *key, void *) {
  if (std::string(key) == "MID 1") return 4;
  if (std::string(key) == "TOP") return 1;
  return -1;
}
void keep(int slot, const frame::LayerMapLine &line, void *context) {
  // The cast relies on the options' context pointing to a Slots that outlives the read.
  static_cast<Slots *>(context)->stored.push_back({slot, line.mask});
}

TEST(ReadLayerMap, OptionsOfOtherTranslators) {
  Mapped m;
  m.settings("[PROTELBMAPPING]\nTOP = TOP, ETCH\nfoo = TOP\nmid 1 = IN1-IN4\n mid 1 =\n"
             "TOP = top\n");
  Slots slots;
  frame::LayerMapOptions o;
  o.section = "PROTELBMAPPING";
  // With this off, the line "mid 1 =" reaches the store with mask 0 instead of being skipped.
  o.skipEmptyValue = false;
  o.upperCaseValue = false;
  o.routingWords = false;
  o.keySlot = &slotOf;
  o.store = &keep;
  o.context = &slots;
  ASSERT_EQ(frame::ReadLayerMap(o), 1);
  std::vector<std::pair<int, uint32_t>> expected = {
      {1, bits({TOP})}, {4, range(IN1, IN4)}, {4, 0}, {1, 0}};
  // The foo line has no slot and is missing. MID 1 and TOP each arrive twice, since lines of one
  // slot are not merged, and the last TOP has mask 0 because "top" is not upper-cased.
  EXPECT_EQ(slots.stored, expected);
  EXPECT_EQ(flags(TOP), 0); // ETCH is a word like any other here
  std::string log = m.log();
  EXPECT_NE(log.find("nickName ETCH not matched"), std::string::npos);
  EXPECT_NE(log.find("nickName top not matched"), std::string::npos); // as written
}

// On a board of 30 layers, whose layers 27 to 30 are named "27" to "30", a
// translator whose masks end at layer 26 neither maps nor marks the layers
// above it, with ETCH too.
TEST(ReadLayerMap, MasksThatEndAtLayer26) {
  struct Case {
    const char *name;
    const char *value;
    // The highest layer that gets a bit. With 26, "DRL-30" keeps layer 26 alone, which is bit 25.
    int lastMaskLayer;
    uint32_t mask; // also the layers made routing layers
  } cases[] = {
      {.name = "a single layer above 26 adds nothing",
       .value = "TOP 28 ETCH",
       .lastMaskLayer = 26,
       .mask = bits({TOP})},
      {.name = "ALL ends at 26", .value = "ALL ETCH", .lastMaskLayer = 26, .mask = range(1, 26)},
      {.name = "a range ends at 26",
       .value = "DRL-30 ETCH",
       .lastMaskLayer = 26,
       .mask = bits({DRL})},
      {.name = "a range wholly above 26 adds nothing",
       .value = "30-27 ETCH",
       .lastMaskLayer = 26,
       .mask = 0},
      {.name = "otherwise every board layer has its bit",
       .value = "TOP 28 ETCH",
       .lastMaskLayer = 30,
       .mask = bits({TOP, 28})},
      {.name = "ALL on 30 layers", .value = "ALL ETCH", .lastMaskLayer = 30, .mask = range(1, 30)},
  };
  for (const auto &c : cases) {
    Mapped m(30);
    m.settings(std::string("[CADSTARXMAPPING]\nLAYER 1 = ") + c.value + "\n");
    Slots slots;
    frame::LayerMapOptions o;
    o.section = "CADSTARXMAPPING";
    o.lastMaskLayer = c.lastMaskLayer;
    o.store = &keep;
    o.context = &slots;
    ASSERT_EQ(frame::ReadLayerMap(o), 1) << c.name;
    ASSERT_EQ(slots.stored.size(), 1u) << c.name;
    EXPECT_EQ(slots.stored[0].second, c.mask) << c.name;
    // The loop runs past layer 26 to show that ETCH leaves the layers cut from the mask unmarked.
    for (int n = 1; n <= 30; ++n)
      EXPECT_EQ(flags(n), (c.mask & bits({n})) ? LEV_FLAG_ETCH : 0) << c.name << " layer " << n;
    // A layer above the limit is still a known word: 28 is dropped from the mask without a
    // message.
    EXPECT_EQ(m.log().find("not matched"), std::string::npos) << c.name;
  }
}

TEST(ReadLayerMap, DebugLinesOfEachTranslator) {
  struct Case {
    const char *name;
    bool countNickWords;
    // The format takes the key and the mask as a long. TOP and IN1 give 1 + 16 = 17. A null
    // pointer leaves out the line for the entry.
    const char *entryDebugFormat;
    const char *debug;
  } cases[] = {
      {"words counted, two blanks after =", true, "BuildLayermap: layer %s =  %ld",
       "Nick 1 TOP\r\nNick 2 IN1\r\nBuildLayermap: layer SIGNAL =  17\r\n"},
      {"words numbered 0, one blank after =", false, "BuildLayermap: layer %s = %ld",
       "Nick 0 TOP\r\nNick 0 IN1\r\nBuildLayermap: layer SIGNAL = 17\r\n"},
      {"no line per entry", true, nullptr, "Nick 1 TOP\r\nNick 2 IN1\r\n"},
  };
  for (const auto &c : cases) {
    Mapped m;
    m.settings("[TANGOBMAPPING]\nsignal = TOP, IN1\n");
    frame::LayerMapOptions o;
    o.section = "TANGOBMAPPING";
    o.countNickWords = c.countNickWords;
    o.entryDebugFormat = c.entryDebugFormat;
    // DebugMode is global. The check below is an EXPECT, so a failed read still reaches the line
    // that restores it.
    uint8_t was = DebugMode;
    DebugMode = 1;
    OutMode(4);
    EXPECT_EQ(frame::ReadLayerMap(o), 1) << c.name;
    OutMode(0);
    DebugMode = was;
    // The whole file is compared, which works because each case has a new folder and so a new
    // debug.lis.
    EXPECT_EQ(readFile(m.t / "debug.lis"), c.debug) << c.name;
  }
}

} // namespace
