// The settings file: its grammar as the sequential reader sees it, the
// section loader, long lines, where the file is found, and the key writer
// that must leave every other line as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/log.h"
#include "boarddb/services/search.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

// A program installed in prog/ and run in cwd/, with no host editor, no
// installation root and an empty search path: only the files a test
// writes can be found.
struct Setting {
  TempDir t;
  testutil::ChdirGuard cwd;
  testutil::EnvGuard editor{"KORVEL_EDITOR", std::nullopt};
  testutil::EnvGuard root{"EDA_ROOT", std::nullopt};
  testutil::EnvGuard path;
  testutil::SinkGuard sink;
  Setting()
      : cwd((std::filesystem::create_directories(t / "cwd"), t / "cwd")), path("PATH", t / "path") {
    std::filesystem::create_directories(t / "path");
    platform::SetProgramDir(t / "prog");
    kv::ComIniReset();
  }
  ~Setting() {
    kv::ComIniReset();
    platform::SetProgramDir("");
  }
  std::string ini() const { return t / "cwd/korvel.ini"; }
  std::string log() const { return readFile(t / "cwd/korvel.log"); }
};

// Everything the usual reader loop yields: "[NAME]" for a section, then
// "key|value" for each of its commands.
std::vector<std::string> readAll() {
  std::vector<std::string> out;
  if (!ComIniOpen()) return out;
  char name[256], key[256], value[256];
  while (ComIniSection(name, sizeof name)) {
    out.push_back(std::string("[") + name + "]");
    while (ComIniCommand(key, sizeof key, value, sizeof value))
      out.push_back(std::string(key) + "|" + value);
  }
  EXPECT_EQ(ComIniClose(), 1);
  return out;
}

using Lines = std::vector<std::string>;

TEST(ComIniReader, Grammar) {
  struct Case {
    const char *name;
    std::string file;
    Lines expected;
  } cases[] = {
      {"comment lines are skipped", "#x=1\n[A]\n#k=v\nk=v\n", {"[A]", "k|v"}},
      {"a blank before # makes a command", "[A]\n #k = v\n", {"[A]", "#k|v"}},
      {"blanks around key and value go, inner ones stay",
       "[A]\n   key   =   some  value   \n",
       {"[A]", "key|some  value"}},
      {"a key without = has an empty value", "[A]\nlonely key  \n", {"[A]", "lonely key|"}},
      {"only the first = splits", "[A]\nk = a=b\n=v\n", {"[A]", "k|a=b", "|v"}},
      {"the reader keeps ; in values", "[A]\nk = a ; b\n", {"[A]", "k|a ; b"}},
      {"a section without ] takes the rest of the line", "[lib path\nk=v\n", {"[LIB PATH]", "k|v"}},
      {"text after ] is ignored; names are upper-cased a to z only",
       "[Sec] tail = x\n  [m\xe4x]\n",
       {"[SEC]", "[M\xe4X]"}},
      {"tabs are not blanks", "[A]\n\tk =\tv\t\n", {"[A]", "\tk|\tv\t"}},
      {"empty and blank-only lines are skipped", "\n   \n[A]\n\n k=\n", {"[A]", "k|"}},
      {"commands before the first section are passed over", "k=1\n[A]\nm=2\n", {"[A]", "m|2"}},
      {"sections may repeat", "[A]\nk=1\n[B]\n[a]\nk=2\n", {"[A]", "k|1", "[B]", "[A]", "k|2"}},
      {"text mode: CR LF lines, Ctrl-Z ends the text",
       "[A]\r\nk=v\r\nm=w\x1A[B]\r\n",
       {"[A]", "k|v", "m|w"}},
  };
  for (const auto &c : cases) {
    Setting s;
    writeFile(s.ini(), c.file);
    EXPECT_EQ(readAll(), c.expected) << c.name;
  }
}

TEST(ComIniReader, LongLinesAreReadWholeAndCutWithALogLine) {
  Setting s;
  // Before, the reader took 254 characters at a time, so the tail of this
  // value came back as a section of its own.
  std::string value = std::string(252, 'a') + "[BOGUS]" + std::string(41, 'b');
  std::string name(300, 'N');
  writeFile(s.ini(), "[A]\nk=" + value + "\nnext=1\n[" + name + "]\nz=2\n");
  Lines got = readAll();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[1], "k|" + value.substr(0, 255));
  EXPECT_EQ(got[2], "next|1");
  EXPECT_EQ(got[3], "[" + name.substr(0, 255) + "]");
  EXPECT_EQ(got[4], "z|2");
  std::string log = s.log();
  EXPECT_NE(log.find("korvel.ini line 2: value cut to 255 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("korvel.ini line 4: section name cut to 255 characters"), std::string::npos);

  // A small field cuts too; the loader keeps the whole value.
  ComIniOpen();
  char sec[4];
  ASSERT_EQ(ComIniSection(sec, sizeof sec), 1);
  EXPECT_STREQ(sec, "A");
  ComIniClose();
  kv::IniTable table;
  kv::ComIniLoadSection("a", table);
  ASSERT_EQ(table.entries.size(), 2u);
  EXPECT_EQ(table.entries[0].value, value);
  kv::ComIniFreeSection(table);
}

// A NUL byte ends its line for the reader and the loader alike, with a
// log line; the next line is read as ever.
TEST(ComIniReader, ANulByteEndsItsLineWithALogLine) {
  Setting s;
  writeFile(s.ini(), std::string("[A]\nlib=C:\\lib\0s\\more\n[B\0X]\nnext=1\n", 35));
  Lines got = readAll();
  EXPECT_EQ(got, (Lines{"[A]", "lib|C:\\lib", "[B]", "next|1"}));
  kv::IniTable table;
  kv::ComIniLoadSection("a", table);
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].value, "C:\\lib");
  EXPECT_EQ(table.entries[0].value.size(), 6u);
  kv::ComIniFreeSection(table);
  std::string log = s.log();
  EXPECT_NE(log.find("korvel.ini line 2: a NUL byte ends the line after 10 characters"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("korvel.ini line 3: a NUL byte ends the line after 2 characters"),
            std::string::npos)
      << log;
}

TEST(ComIniReader, APendingSectionLineIsDroppedByASecondCommandCall) {
  Setting s;
  writeFile(s.ini(), "[A]\nk=1\n[B]\nm=2\n");
  ASSERT_EQ(ComIniOpen(), 1);
  char name[256], key[256], value[256];
  ASSERT_EQ(ComIniSection(name, sizeof name), 1);
  ASSERT_EQ(ComIniCommand(key, sizeof key, value, sizeof value), 1);
  EXPECT_EQ(ComIniCommand(key, sizeof key, value, sizeof value), 0); // [B] is pending
  // Outside debug mode the expectation lets the call go on without [B].
  ASSERT_EQ(ComIniCommand(key, sizeof key, value, sizeof value), 1);
  EXPECT_STREQ(key, "m");
  EXPECT_EQ(ComIniSection(name, sizeof name), 0);
  ComIniClose();

  uint8_t was = DebugEnabled;
  DebugEnabled = 1;
  ComIniOpen();
  ComIniSection(name, sizeof name);
  ComIniCommand(key, sizeof key, value, sizeof value);
  ComIniCommand(key, sizeof key, value, sizeof value);
  auto e = testutil::catchFatal([&] { ComIniCommand(key, sizeof key, value, sizeof value); });
  EXPECT_EQ(e.code, 6060241);
  DebugEnabled = was;
  ComIniClose();
}

TEST(ComIniReader, AReadErrorShowsInClose) {
  Setting s;
  // A plain file whose first read fails: the process's own memory at
  // address 0, which is never mapped.
  std::filesystem::create_symlink("/proc/self/mem", s.ini());
  ASSERT_EQ(ComIniOpen(), 1);
  char name[256];
  EXPECT_EQ(ComIniSection(name, sizeof name), 0);
  EXPECT_EQ(ComIniClose(), 0);
  EXPECT_EQ(ComIniClose(), 1); // nothing open any more
}

TEST(ComIniReader, AFolderOrAFifoIsNoSettingsFile) {
  for (bool fifo : {false, true}) {
    Setting s;
    if (fifo)
      ASSERT_EQ(::mkfifo(s.ini().c_str(), 0600), 0);
    else
      std::filesystem::create_directories(s.ini());
    EXPECT_EQ(ComIniOpen(), 0) << "not opened, not waited on";
    EXPECT_EQ(ComIniClose(), 1);
  }
}

TEST(ComIniOpen, WhereTheFileIsFound) {
  Setting s;
  EXPECT_EQ(ComIniOpen(), 0);
  EXPECT_EQ(kv::ComIniPath(), "");

  writeFile(s.t / "prog/data/korvel.ini", "[WHERE]\nprog=data\n");
  EXPECT_EQ(kv::ComIniPath(), s.t / "prog/data/korvel.ini");
  // Without a host editor, the current folder wins over the file search;
  // the name is matched without regard to case.
  writeFile(s.t / "cwd/KORVEL.INI", "[WHERE]\ncwd=1\n");
  EXPECT_EQ(kv::ComIniPath(), s.t / "cwd/KORVEL.INI");
  EXPECT_EQ(readAll(), (Lines{"[WHERE]", "cwd|1"}));
  // The host editor's folder comes first of all.
  writeFile(s.t / "editor/korvel.ini", "[WHERE]\neditor=1\n");
  testutil::EnvGuard editor("KORVEL_EDITOR", s.t / "editor/korvel.exe");
  EXPECT_EQ(readAll(), (Lines{"[WHERE]", "editor|1"}));
}

TEST(ComIniOpen, TheDebugOutputNamesOnlyAFileTheSearchFound) {
  struct Case {
    const char *name;
    const char *file;  // where korvel.ini is put, below the test's folder
    bool editor;       // KORVEL_EDITOR names editor/korvel.exe
    const char *debug; // the debug output of ComIniOpen; "@" stands for the file
  } cases[] = {
      {"found nowhere", nullptr, false, "ComIniOpen:  Can't find INI file\r\n"},
      {"in the current folder without an editor", "cwd/korvel.ini", false, ""},
      {"beside the editor", "editor/korvel.ini", true, ""},
      {"by the file search", "prog/data/korvel.ini", false, "ComIniOpen:  Opening @\r\n"},
  };
  for (const auto &c : cases) {
    Setting s;
    if (c.file) writeFile(s.t / c.file, "[A]\n");
    std::optional<std::string> editor;
    if (c.editor) editor = s.t / "editor/korvel.exe";
    testutil::EnvGuard env("KORVEL_EDITOR", editor);
    uint8_t was = DebugMode;
    DebugMode = 1;
    OutMode(4); // debug.lis in the current folder, one line at a time
    EXPECT_EQ(ComIniOpen(), c.file ? 1 : 0) << c.name;
    OutMode(0);
    DebugMode = was;
    ComIniClose();
    std::string expected = c.debug;
    size_t at = expected.find('@');
    if (at != std::string::npos) expected.replace(at, 1, s.t / c.file);
    EXPECT_EQ(readFile(s.t / "cwd/debug.lis"), expected) << c.name;
  }
}

TEST(ComIniLoadSection, EveryLineOfEverySectionOfTheName) {
  Setting s;
  writeFile(s.ini(), "[LIBRARY]\na = one ; comment\n;b=skipped\n ;c=kept as key\n"
                     "[OTHER]\nx=1\n[library]\nd=two;\ne\n");
  kv::IniTable table;
  kv::ComIniLoadSection("Library", table);
  std::vector<std::string> got;
  for (const auto &e : table.entries)
    got.push_back(e.key + "|" + e.value);
  // " ;c" loses its leading blank first, so its key begins with ";" too.
  EXPECT_EQ(got, (Lines{"a|one ", "d|two", "e|"}));

  auto e = testutil::catchFatal([&] {
    kv::IniTable second;
    kv::ComIniLoadSection("OTHER", second);
  });
  EXPECT_EQ(e.code, 6060243);
  kv::ComIniFreeSection(table);
  kv::ComIniLoadSection("OTHER", table);
  ASSERT_EQ(table.entries.size(), 1u);
  kv::ComIniFreeSection(table);
}

TEST(ComIniLoadSection, AFullTableKeepsTheFirst2001AndLogsOnce) {
  Setting s;
  std::string file = "[BIG]\n";
  for (int i = 1; i <= 2500; ++i)
    file += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  writeFile(s.ini(), file);
  kv::IniTable table;
  for (int run = 0; run < 2; ++run) {
    kv::ComIniLoadSection("BIG", table);
    ASSERT_EQ(table.entries.size(), kv::kIniTableMax);
    EXPECT_EQ(table.entries.back().key, "key2001");
    kv::ComIniFreeSection(table);
  }
  std::string log = s.log();
  const std::string line = "Too many entries in 'BIG' section of korvel.ini";
  size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find(line, at + 1), std::string::npos); // the second overflow logs nothing
}

TEST(ComIniLoadSection, NoFileGivesAnEmptyTableThatNeedsNoFree) {
  Setting s;
  kv::IniTable table;
  table.entries.push_back({"stale", "entry"});
  kv::ComIniLoadSection("LIBRARY", table);
  EXPECT_TRUE(table.entries.empty());
  kv::ComIniLoadSection("LIBRARY", table); // not marked loaded: no fatal error
}

// The fixture's lines, each with its own line end, for building the file
// that a write must give.
std::vector<std::string> fixtureLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines)
    s += l;
  return s;
}

TEST(ComIniWrite, ChangesOnlyTheLineItWrites) {
  const std::string original = readFile(KORVEL_TEST_DATA "/ini/write.ini");
  const auto lines = fixtureLines(original);
  ASSERT_EQ(lines.size(), 15u);
  ASSERT_EQ(lines[3], "  old = $EDA_ROOT\\LIBRARY\\OLD.LLB ; kept\r\n");
  ASSERT_EQ(lines[14], "GROUP_5 = 3");

  struct Case {
    const char *name;
    const char *section, *key, *value;
    // The expected file from the fixture's lines.
    std::vector<std::string> (*expect)(std::vector<std::string>);
    const char *readSection, *readKey, *readValue; // then read back
  } cases[] = {
      {"a key is replaced in place, found without regard to case", "LIBRARY", "OLD", "new.llb",
       [](std::vector<std::string> l) {
         l[3] = "OLD=new.llb\r\n";
         return l;
       },
       "LIBRARY", "OLD", "new.llb"},
      {"a new key follows the section's last command, not its comment", "library", "added", "x.llb",
       [](std::vector<std::string> l) {
         l.insert(l.begin() + 4, "added=x.llb\r\n");
         return l;
       },
       "LIBRARY", "added", "x.llb"},
      {"a null value removes the key's line", "LIBRARY", "c:\\lib\\std.llb", nullptr,
       [](std::vector<std::string> l) {
         l.erase(l.begin() + 2);
         return l;
       },
       nullptr, nullptr, nullptr},
      {"removing a key that is not there changes nothing", "LIBRARY", "absent", nullptr,
       [](std::vector<std::string> l) { return l; }, nullptr, nullptr, nullptr},
      {"a new section goes at the end; the last line gets its line end", "PADSXMAPPING", "LAYER 1",
       "TOP ETCH",
       [](std::vector<std::string> l) {
         l[14] += "\r\n";
         l.push_back("[PADSXMAPPING]\r\n");
         l.push_back("LAYER 1=TOP ETCH\r\n");
         return l;
       },
       "PADSXMAPPING", "LAYER 1", "TOP ETCH"},
      {"the last key of the last section is replaced without a line end", "NET_COLORS", "group_5",
       "7",
       [](std::vector<std::string> l) {
         l[14] = "group_5=7";
         return l;
       },
       "NET_COLORS", "group_5", "7"},
      {"a section spelt in another case is found", "SCHGLOBAL", "USERDIV", "600",
       [](std::vector<std::string> l) {
         l[7] = "USERDIV=600\r\n";
         return l;
       },
       "SCHGLOBAL", "USERDIV", "600"},
      {"only the first section of a repeated name is written", "LIBRARY", "second", "new",
       [](std::vector<std::string> l) {
         l.insert(l.begin() + 4, "second=new\r\n");
         return l;
       },
       "LIBRARY", "second", "new"},
  };
  for (const auto &c : cases) {
    Setting s;
    writeFile(s.ini(), original);
    ASSERT_EQ(kv::ComIniWrite(c.section, c.key, c.value), 1) << c.name;
    EXPECT_EQ(readFile(s.ini()), joined(c.expect(lines))) << c.name;
    if (!c.readSection) continue;
    kv::IniTable table;
    kv::ComIniLoadSection(c.readSection, table);
    const kv::IniEntry *first = nullptr;
    for (const auto &e : table.entries)
      if (!first && e.key == c.readKey) first = &e;
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first->value, c.readValue) << c.name;
    kv::ComIniFreeSection(table);
  }
}

TEST(ComIniWrite, WriteThenReadBackEveryValue) {
  Setting s;
  writeFile(s.ini(), "[LIBRARY]\n");
  const char *paths[] = {"C:\\LIB\\A.LLB", "$EDA_ROOT\\FP_LIB\\B.LLB", "/home/u/c d.llb"};
  for (const char *p : paths)
    ASSERT_EQ(kv::ComIniWrite("LIBRARY", p, p), 1);
  EXPECT_EQ(readFile(s.ini()), "[LIBRARY]\nC:\\LIB\\A.LLB=C:\\LIB\\A.LLB\n"
                               "$EDA_ROOT\\FP_LIB\\B.LLB=$EDA_ROOT\\FP_LIB\\B.LLB\n"
                               "/home/u/c d.llb=/home/u/c d.llb\n");
  kv::IniTable table;
  kv::ComIniLoadSection("LIBRARY", table);
  ASSERT_EQ(table.entries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table.entries[i].key, paths[i]);
    EXPECT_EQ(table.entries[i].value, paths[i]);
  }
  kv::ComIniFreeSection(table);
}

TEST(ComIniWrite, ReportsWhatItCouldNotWrite) {
  Setting s;
  // No settings file anywhere: nothing is written and the caller hears so.
  EXPECT_EQ(kv::ComIniWrite("LIBRARY", "a", "b"), 0);
  EXPECT_FALSE(testutil::fileExists(s.ini()));
  // The next call searches again.
  writeFile(s.ini(), "[LIBRARY]\n");
  EXPECT_EQ(kv::ComIniWrite("LIBRARY", "a", "b"), 1);
  EXPECT_EQ(readFile(s.ini()), "[LIBRARY]\na=b\n");
  // Texts that would not read back as written are refused, file untouched.
  struct Refused {
    const char *section, *key, *value;
  } refused[] = {
      {"LIBRARY", "k", "two\nlines"},
      {"LIBRARY", "k=x", "v"},
      {"LIBRARY", "", "v"},
      {"LIBRARY", nullptr, "v"},
      {"LIB]X", "k", "v"},
      {"A\rB", "k", "v"},
      // A key that would read back as a comment, a section or another key.
      {"LIBRARY", "#lib.llb", "#lib.llb"},
      {"LIBRARY", "[X", "v"},
      {"LIBRARY", " k", "v"},
      {"LIBRARY", "k ", "v"},
      // A Ctrl-Z would end the text there for every reader.
      {"LIBRARY", "k",
       "a\x1A"
       "b"},
      {"LIBRARY", "k\x1A", "v"},
  };
  for (const auto &r : refused)
    EXPECT_EQ(kv::ComIniWrite(r.section, r.key, r.value), 0) << (r.key ? r.key : "(null)");
  EXPECT_EQ(readFile(s.ini()), "[LIBRARY]\na=b\n");
  // The file keeps its permissions.
  ::chmod(s.ini().c_str(), 0640);
  EXPECT_EQ(kv::ComIniWrite("LIBRARY", "c", "d"), 1);
  struct stat st;
  ASSERT_EQ(::stat(s.ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A flush has nothing to do.
  EXPECT_EQ(kv::ComIniWrite(nullptr, nullptr, nullptr), 1);
}

} // namespace
