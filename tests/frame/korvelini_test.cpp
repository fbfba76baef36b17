// The settings file that ships with the suite: it holds every section the
// programs read, and its layer maps name only layers of the default layer
// table, so a new board reads them without a single unmatched word.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "frame/layermap.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;

// Member order matters: the folder guard is built from the temporary folder and destroyed before
// it, and the destructor body closes the databases while both still stand.
struct Shipped {
  testutil::TempDir t;
  testutil::ChdirGuard cwd{t.path};
  testutil::EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
  testutil::SinkGuard sink;
  Shipped() {
    testutil::writeFile(t / "korvel.ini", readFile(KORVEL_SOURCE_DIR "/data/korvel.ini"));
    kv::ComIniReset();
    // A database left open by an earlier test would otherwise stay on the stack beneath new.vek.
    while (kv::CurrentDb())
      kv::DbClose();
    CreateDatabase("new.vek");
    Db h;
    DbGet(&h);
    // The count is set in a local record, so it reaches the database only through DbPut, and it
    // has to be there before DbInit runs.
    h.layerCount = 26;
    DbPut(&h);
    DbInit();
  }
  ~Shipped() {
    while (kv::CurrentDb())
      kv::DbClose();
    kv::ComIniReset();
  }
};

TEST(ShippedSettings, HoldsEverySectionTheSuiteReads) {
  Shipped s;
  std::set<std::string> sections;
  ASSERT_EQ(ComIniOpen(), 1);
  char name[256];
  // A repeated section makes insert return false in its second member. The set alone would hide
  // the repeat.
  while (ComIniSection(name, sizeof name))
    EXPECT_TRUE(sections.insert(name).second) << name << " stands twice";
  ComIniClose();
  const std::set<std::string> read = {
      "PCADXMAPPING", "PCADBMAPPING",   "CADSTARXMAPPING", "CADSTARBMAPPING", "PADSXMAPPING",
      "PADSBMAPPING", "PROTELXMAPPING", "PROTELBMAPPING",  "TANGOXMAPPING",   "TANGOBMAPPING",
      "LIBRARY",      "SCHGLOBAL",      "NET_COLORS"};
  // Comparing whole sets fails both for a missing section and for one that is not in the list.
  EXPECT_EQ(sections, read);
}

// The DEFAULT word of the PADS maps is the PADS translators' to replace.
int16_t padsLookup(const char *word) {
  // The comparison is case-sensitive, which suits the PADS cases because their words are
  // upper-cased first. DEFAULT gives 1, so it is not logged as unmatched.
  return std::strcmp(word, "DEFAULT") == 0 ? 1 : LevFind(word);
}

// A mask of 0 means that no word of the line gave a layer. EXPECT lets the read go on, so one run
// reports all such lines of a section.
void noEmptyMask(int, const frame::LayerMapLine &line, void *) {
  EXPECT_NE(line.mask, 0u) << line.key;
}

TEST(ShippedSettings, LayerMapsNameLayersOfTheDefaultTable) {
  struct Case {
    const char *section;
    bool asWritten;    // the translator does not upper-case the words
    bool routingWords; // ETCH and COPPER are words of the translator
    frame::LayerLookup lookup;
  } cases[] = {
      {"PCADXMAPPING", false, true, nullptr},     {"CADSTARXMAPPING", false, true, nullptr},
      {"CADSTARBMAPPING", false, false, nullptr}, {"PADSXMAPPING", false, true, &padsLookup},
      {"PADSBMAPPING", false, true, &padsLookup}, {"PROTELXMAPPING", true, false, nullptr},
      {"PROTELBMAPPING", true, false, nullptr},   {"TANGOXMAPPING", true, true, nullptr},
      {"TANGOBMAPPING", false, false, nullptr},
  };
  for (const auto &c : cases) {
    // A new folder and board for each section keep the log and the routing marks of one case out
    // of the next.
    Shipped s;
    frame::LayerMapOptions o;
    o.section = c.section;
    o.upperCaseValue = !c.asWritten;
    o.routingWords = c.routingWords;
    o.lookup = c.lookup;
    o.store = &noEmptyMask;
    EXPECT_EQ(frame::ReadLayerMap(o), 1) << c.section;
    std::string log = readFile(s.t / "korvel.log");
    EXPECT_EQ(log.find("not matched"), std::string::npos) << c.section << ":\n" << log;
  }
}

TEST(ShippedSettings, PdifBackMapsEachBoardLayerToOnePdifName) {
  Shipped s;
  ASSERT_EQ(frame::LayerMapOpen("PCADBMAPPING"), 1);
  char key[256], value[256];
  int lines = 0;
  while (ComIniCommand(key, sizeof key, value, sizeof value)) {
    ++lines;
    EXPECT_GT(LevFind(key), 0) << key;
    // A null result means the value has no blank or comma, so it is a single word.
    EXPECT_EQ(std::strpbrk(value, " ,"), nullptr) << key << " = " << value;
  }
  EXPECT_EQ(frame::LayerMapClose(), 1);
  // The count also catches an empty section, which would pass the loop without a check.
  EXPECT_EQ(lines, 25);
}

TEST(ShippedSettings, EngineeringChangeValuesAreInRange) {
  Shipped s;
  // One table serves three sections in turn and is freed before each new load.
  kv::IniTable table;
  kv::ComIniLoadSection("SCHGLOBAL", table);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].value, "60");
  kv::ComIniFreeSection(table);

  kv::ComIniLoadSection("NET_COLORS", table);
  std::set<std::string> keys;
  for (const auto &e : table.entries) {
    keys.insert(e.key);
    // An empty value would pass the digit check below and then make std::stoi throw, so the test
    // stops here.
    ASSERT_FALSE(e.value.empty()) << e.key;
    EXPECT_EQ(e.value.find_first_not_of("0123456789"), std::string::npos) << e.key;
    // With digits alone there is no minus sign, so the accepted range is 0 to 15.
    EXPECT_LE(std::stoi(e.value), 15) << e.key;
  }
  // The set merges repeated keys, so this counts distinct ones.
  EXPECT_EQ(keys.size(), 21u);
  for (const char *k : {"GROUP_0", "GROUP_10", "GROUP_11TO19", "GROUP_90TO99", "GROUP_100"})
    EXPECT_EQ(keys.count(k), 1u) << k;
  kv::ComIniFreeSection(table);

  kv::ComIniLoadSection("LIBRARY", table);
  EXPECT_TRUE(table.entries.empty()); // no library comes with the suite
  kv::ComIniFreeSection(table);
}

} // namespace
