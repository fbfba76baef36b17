// Linking footprints with the user: the USER.PRT record of a choice (its
// date text, names it refuses, one header a run), the library browser's
// lists, its removal of libraries and its preview, and a scripted ecomerge
// run that links an unresolved footprint through the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "eco/browser.h"
#include "eco/fpresolve.h"
#include "eco/preview.h"
#include "eco/run.h"
#include "frame/status.h"
#include "platform/files.h"
#include "tests/e2e/process.h"
#include "tests/eco/eco_fixture.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using testutil::readFile;
using testutil::writeFile;
// Runs the linking code on real files: the browser tests build library boards, a korvel.ini and a
// caller's board in a temporary folder, then feed LibBrowse a script of commands on standard
// input. The results are read from the browser's lists, the globals set by the callback, the
// preview canvas and the files left on disk. Settings and open databases are shared by the whole
// process, so the fixture clears them around each of its tests, and korvel.ini has to be written
// before the browser starts. One test runs ecomerge as a separate process instead.
const std::string kBin = KORVEL_BIN_DIR;

// struct tm counts years from 1900 and months from 0, so June 2026 is stored as 126 and 5. timegm
// reads the fields as UTC whatever the TZ variable says.
std::time_t utc(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

TEST(PrtDate, HoursFollowTheTwelveHourClock) {
  // With the zone pinned, local time equals the hours given to utc(); otherwise the expected texts
  // would depend on the machine. tzset makes the C library take up the changed variable.
  testutil::EnvGuard tz{"TZ", std::string("UTC")};
  tzset();
  struct Case {
    std::time_t t;
    const char *text;
  };
  // The hours sit where a twelve-hour clock goes wrong: 15 becomes 3, while 0 and 12 are both
  // written as 12 and differ only in am and pm.
  const Case cases[] = {
      {utc(2026, 6, 3, 15, 7), "June 3, 2026  --  3:07 pm"},
      {utc(2026, 9, 30, 12, 30), "Sept 30, 2026  --  12:30 pm"}, // noon is pm
      {utc(2026, 1, 1, 0, 5), "Jan 1, 2026  --  12:05 am"},
      {utc(2026, 12, 31, 11, 59), "Dec 31, 2026  --  11:59 am"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(eco::PrtDateText(c.t), c.text);
}

TEST(PrtNames, OnlyNamesThatStayOneTokenOfAPartFileLineAreWritable) {
  struct Case {
    std::string name;
    bool writable;
  };
  // A byte above 127 is allowed; blanks, commas and control characters are not. A hex escape runs
  // on through every hex digit, so the letter after \x1a must not be one: X ends it, B would be
  // swallowed.
  const Case cases[] = {
      {"DIP14", true},      {"R-0805\xE9", true}, {"", false},
      {"TWO WORDS", false}, {"A,B", false},       {"TAB\tX", false},
      {"LINE\nX", false},   {"CR\rX", false},     {"EOF\x1aX", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(eco::PrtNameWritable(c.name), c.writable) << c.name;
}

// Gives each test an empty settings state, a program folder with DATA and the preview template,
// and the working folder set to the same place. Relative library paths and korvel.ini are
// therefore found in the temporary folder.
class EcoLink : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    kv::ComIniReset();
    eco::ResetRun();
    std::filesystem::create_directories(dir / "DATA");
    // USER.PRT is looked for in the DATA folder below the program folder, so pointing this at the
    // temporary folder keeps the tests out of the real installation.
    platform::SetProgramDir(dir.path);
    std::filesystem::copy_file(kBin + "/template.imp", dir / "template.imp");
  }
  void TearDown() override {
    // A test may leave several databases open, and one DbClose ends only the current one.
    while (kv::CurrentDb())
      kv::DbClose();
    eco::ResetRun();
    kv::ComIniReset();
    platform::SetProgramDir("");
  }
  // A library board of footprints with a pad each.
  void library(const std::string &file, std::initializer_list<const char *> names) {
    // The new database becomes the current one, and the store calls below act on whichever is
    // current.
    CreateDatabase(file.c_str());
    DbInit();
    for (const char *name : names) {
      int16_t sym = SymCreate();
      auto rec = std::make_unique<Sym>();
      SymGet(sym, rec.get());
      rec->hdr.name = NameCreate(name);
      // Pads count from 1, so the single pad is pad[1].
      rec->hdr.pads = 1;
      rec->pad[1] = SymPad{};
      rec->pad[1].name = NameCreate("1");
      rec->pad[1].thru = 1;
      SymPut(sym, rec.get());
    }
    ASSERT_EQ(DbSave((dir / file).c_str(), 1), 1);
    // Closed so that the library exists only on disk. Tests build their libraries first and create
    // the caller's board afterwards, which leaves that board current when the browser starts.
    kv::DbClose();
  }
  testutil::TempDir dir;
  // Declared after dir and so destroyed before it: the working folder is restored before the
  // temporary one is deleted.
  testutil::ChdirGuard cwd{dir.path};
  testutil::SinkGuard sink;
};

TEST_F(EcoLink, AppendingTwiceWritesTheHeaderOnceAndRefusesWhatCannotBeReadBack) {
  testutil::EnvGuard epoch{"SOURCE_DATE_EPOCH", std::string("1700000000")};
  testutil::EnvGuard tz{"TZ", std::string("UTC")};
  tzset();
  EXPECT_EQ(eco::PrtAppend("OLDFP", "oldfp"), 0) << "the same name, case ignored";
  EXPECT_EQ(eco::PrtAppend("OLDFP", ""), 0);
  EXPECT_EQ(eco::PrtAppend("OLD FP", "DIP14"), 0) << "a blank would split the name";
  EXPECT_EQ(eco::PrtAppend("OLDFP", "DIP\n14"), 0) << "a line break would end the line";
  // This has to stand before the first accepted pair, which creates the file; it shows that a
  // refused pair does not even leave a header.
  EXPECT_FALSE(testutil::fileExists(dir / "DATA/USER.PRT"));
  EXPECT_EQ(eco::PrtAppend("OLDFP", "DIP14"), 1);
  EXPECT_EQ(eco::PrtAppend("A_VERY_LONG_SOURCE_NAME", "SO8"), 1);
  const std::string text = readFile(dir / "DATA/USER.PRT");
  // Equal first and last positions mean that the header text is not repeated by the second append.
  EXPECT_EQ(text.find("Trevalo edits"), text.rfind("Trevalo edits"));
  // A short source name is filled with blanks up to a column. The long name below overruns the
  // column and still keeps two blanks before the dash, so the two names stay separate.
  EXPECT_NE(text.find("\r\n  OLDFP           -  DIP14\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n  A_VERY_LONG_SOURCE_NAME  -  SO8\r\n"), std::string::npos) << text;
}

TEST_F(EcoLink, TheBrowserListsLibrariesInSectionOrderAndFootprintsByNameEarlierLibraryFirst) {
  library("first.llb", {"SO8", "dip14"});
  library("second.llb", {"DIP14", "CAP200"});
  // The keys are out of alphabetical order on purpose: second.llb must come first because its line
  // does. The library whose file does not exist is left out of the list.
  writeFile(dir / "korvel.ini", "[LIBRARY]\nb = second.llb\na = first.llb\nmissing = none.llb\n");
  CreateDatabase("board.vek");
  DbInit();
  int16_t sym = SymCreate();
  auto rec = std::make_unique<Sym>();
  SymGet(sym, rec.get());
  rec->hdr.name = NameCreate("BOARDFP");
  SymPut(sym, rec.get());
  // The script numbers libraries from 1, while BrowseEntry::library counts from 0: "library 1 2 3"
  // selects the entries 0, 1 and 2.
  testutil::StdinGuard in("library 1 2 3\ncancel\n");
  EXPECT_EQ(eco::LibBrowse("", "Footprint for X", nullptr), 0);
  const auto &libs = eco::BrowseLibraries();
  ASSERT_EQ(libs.size(), 3u);
  EXPECT_EQ(libs[0], "Local");
  EXPECT_EQ(kv::ComSplitPath(libs[1]).base, "second");
  EXPECT_EQ(kv::ComSplitPath(libs[2]).base, "first");
  std::vector<std::pair<std::string, int>> got;
  for (const eco::BrowseEntry &e : eco::BrowseFootprints())
    got.push_back({e.name, e.library});
  // The order ignores case, since a plain byte comparison would put dip14 after SO8. DIP14 and
  // dip14 then tie, and the library listed earlier goes first.
  const std::vector<std::pair<std::string, int>> want = {
      {"BOARDFP", 0}, {"CAP200", 1}, {"DIP14", 1}, {"dip14", 2}, {"SO8", 2}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(kv::DbFindByName("board.vek"), kv::DbCurrent()) << "the caller's board again";
}

// The callback is a plain function without a data argument, so its results go through globals. A
// test that checks the count sets it to 0 first.
int g_calls = 0;
std::string g_chosen;
// Counts every call but accepts only code 1, a chosen footprint; other codes, such as a changed
// library section, return 0. The choice is read as footprint 1 of the database handed over.
int accept(int16_t db, int, int code) {
  ++g_calls;
  if (code != 1) return 0;
  // The header is read from the current database, so the one handed over is selected for the read
  // and the previous one restored before returning to the browser.
  int16_t back = kv::DbCurrent();
  kv::DbSelect(db);
  SymHeader h;
  SymGetHeader(1, &h);
  g_chosen = NameStr(h.name);
  kv::DbSelect(back);
  return 1;
}

TEST_F(EcoLink, AChosenLibraryFootprintIsPreviewedAndHandedToTheCaller) {
  std::filesystem::copy_file(kBin + "/standard.llb", dir / "standard.llb");
  writeFile(dir / "korvel.ini", "[LIBRARY]\nstd = standard.llb\n");
  ASSERT_EQ(DbLoad((kBin + "/inch.tpl").c_str(), 1), 1);
  // The preview picture is written to the temporary folder and so goes away with it.
  testutil::EnvGuard tmp{"TMPDIR", dir.path};
  g_calls = 0;
  // The first "ok" comes while nothing is chosen and must leave the browser running, or the
  // commands after it would not be carried out.
  testutil::StdinGuard in("ok\nlibrary 2\nfootprint RES400\nok\n");
  EXPECT_EQ(eco::LibBrowse("", "Footprint for R1", &accept), 1);
  EXPECT_EQ(g_chosen, "RES400");
  EXPECT_EQ(g_calls, 1) << "OK without a footprint reaches no callback";
  golden::expectText(platform::PenCanvasText(eco::PreviewCanvas()), "eco/preview_res400.txt");
  const std::string svg = readFile(eco::BrowsePreviewPath());
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// The test footprint: RES400 of the standard library with an outline, a
// keep-out of line fill, a component keep-out of a height (0.1 inch), a
// component keep-in and a text, all on the top layer, whose colours the
// default records show.
void ownedByRes400() {
  int16_t sym = SymFind("RES400");
  ASSERT_GT(sym, 0);
  // Adds one closed shape owned by the footprint. For type 9 the width field carries the height:
  // 6000 units are 0.1 inch, which the preview labels as "100.".
  auto add = [sym](uint8_t type, uint8_t fill, std::initializer_list<std::pair<int, int>> pts) {
    auto o = std::make_unique<Obs>();
    DbDefault(KIND_OBS, o.get(), 0);
    o->type = type;
    o->fill = fill;
    o->layer = 1;
    o->width = type == 9 ? 6000 : 600;
    o->Grid = 3000;
    o->owner = sym;
    // The count doubles as the next free index in the loop below, so it has to start at 0 whatever
    // the default record holds.
    o->corners = 0;
    for (auto [x, y] : pts)
      o->corner[o->corners++] = {x, y, 0, 0};
    ObsPut(ObsCreate(), o.get());
  };
  // Each shape repeats its first corner to close itself. The three larger ones lie 3000 units
  // apart, so their lines do not cover each other in the recorded drawing.
  add(0, 0, {{-15000, -6000}, {15000, -6000}, {15000, 6000}, {-15000, 6000}, {-15000, -6000}});
  add(1, 1, {{-6000, -3000}, {6000, -3000}, {6000, 3000}, {-6000, 3000}, {-6000, -3000}});
  add(9, 0, {{-18000, -9000}, {18000, -9000}, {18000, 9000}, {-18000, 9000}, {-18000, -9000}});
  add(8, 0, {{-21000, -12000}, {21000, -12000}, {21000, 12000}, {-21000, 12000}, {-21000, -12000}});
  auto t = std::make_unique<Text>();
  DbDefault(KIND_TEXT, t.get(), 0);
  t->layer = 1;
  t->type = 0;
  t->W = 600;
  t->H = 3000;
  t->x = -3000;
  t->y = 8000;
  t->owner = sym;
  std::snprintf(t->string, sizeof t->string, "R");
  TextPut(TextCreate(), t.get());
}

TEST_F(EcoLink, ThePreviewOfATestFootprintRecordsItsPadsOutlineHatchAndText) {
  // The library is opened as the caller's own board, so RES400 with its added shapes is previewed
  // as a Local footprint and no library has to be selected.
  ASSERT_EQ(DbLoad((kBin + "/standard.llb").c_str(), 1), 1);
  ownedByRes400();
  writeFile(dir / "korvel.ini", "[LIBRARY]\n");
  testutil::EnvGuard tmp{"TMPDIR", dir.path};
  testutil::StdinGuard in("footprint RES400\ncancel\n");
  eco::LibBrowse("", "Footprint", nullptr);
  const std::string record = platform::PenCanvasText(eco::PreviewCanvas());
  golden::expectText(record, "eco/preview_local.txt");
  EXPECT_NE(record.find("polygon"), std::string::npos) << "the outline";
  EXPECT_NE(record.find("\"100. Height keepout\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"Comp keepin\""), std::string::npos) << record;
  testutil::writeFile(dir / "keep.svg", readFile(eco::BrowsePreviewPath()));
  // Setting this variable to a path keeps a copy of the picture for viewing, since the temporary
  // folder does not outlast the test.
  if (const char *keep = std::getenv("KORVEL_KEEP_PREVIEW"))
    std::filesystem::copy_file(eco::BrowsePreviewPath(), keep,
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(EcoLink, RemovingALibraryDeletesEveryKeyThatFindsIt) {
  library("first.llb", {"SO8"});
  // Three spellings of one file: relative, with a leading "./", and absolute. Removal must compare
  // the files they lead to, because comparing the text would leave two keys behind.
  writeFile(dir / "korvel.ini", "[LIBRARY]\nfirst = first.llb\nalias = ./first.llb\nother = " +
                                    dir / "first.llb" + "\n");
  CreateDatabase("board.vek");
  DbInit();
  testutil::StdinGuard in("library 2\nremove\nyes\ncancel\n");
  eco::LibBrowse("", "Footprint", nullptr);
  // Drops the settings held in memory, so the check below reads what was really written to the
  // file.
  kv::ComIniReset();
  kv::IniTable table;
  kv::ComIniLoadSection("LIBRARY", table);
  EXPECT_TRUE(table.entries.empty()) << table.entries.size() << " keys left";
  kv::ComIniFreeSection(table);
  EXPECT_EQ(eco::BrowseLibraries().size(), 1u);
}

TEST_F(EcoLink, WithoutATemplateTheBrowserNeverTouchesTheCallersBoard) {
  std::filesystem::remove(dir / "template.imp");
  library("first.llb", {"SO8"});
  writeFile(dir / "korvel.ini", "[LIBRARY]\nfirst = first.llb\n");
  CreateDatabase("board.vek");
  DbInit();
  // KEEP is the board's only footprint. A browser that used the caller's board for its preview
  // would change the count or the record.
  int16_t sym = SymCreate();
  auto rec = std::make_unique<Sym>();
  SymGet(sym, rec.get());
  rec->hdr.name = NameCreate("KEEP");
  SymPut(sym, rec.get());
  testutil::StdinGuard in("footprint 1\ncancel\n");
  EXPECT_EQ(eco::LibBrowse("KEEP", "Footprint", nullptr), 0);
  Db hdr;
  DbGet(&hdr);
  EXPECT_EQ(hdr.symCount, 1);
  EXPECT_EQ(kv::DbFindByName("board.vek"), kv::DbCurrent());
}

// Without a preview database there is nothing to hand to the caller: a
// library added then is no Local, and OK chooses nothing.
TEST_F(EcoLink, WithoutATemplateOkHandsNoDatabaseToTheCaller) {
  std::filesystem::remove(dir / "template.imp");
  library("first.llb", {"SO8"});
  writeFile(dir / "korvel.ini", "[LIBRARY]\n");
  CreateDatabase("board.vek");
  DbInit();
  int16_t sym = SymCreate();
  auto rec = std::make_unique<Sym>();
  SymGet(sym, rec.get());
  rec->hdr.name = NameCreate("KEEP");
  SymPut(sym, rec.get());
  testutil::ArgsGuard args("ecomerge");
  // With no Local entry the added library is number 1, not 2. The add makes the single callback
  // call, "ok" makes none, and "cancel" ends the script.
  testutil::StdinGuard in("add\n" + dir / "first.llb" + "\nlibrary 1\nfootprint 1\nok\ncancel\n");
  g_calls = 0;
  EXPECT_EQ(eco::LibBrowse("", "Footprint", &accept), 0);
  EXPECT_EQ(g_calls, 1) << "only the change of the section is reported";
  std::vector<std::string> names;
  for (const eco::BrowseEntry &e : eco::BrowseFootprints())
    names.push_back(e.name);
  EXPECT_EQ(names, std::vector<std::string>{"SO8"}) << "the added library is listed as itself";
  EXPECT_EQ(kv::DbFindByName("board.vek"), kv::DbCurrent());
}

// ecomerge as a process, beside its own DATA folder: file B names a
// footprint that no library holds; the user browses, picks SO8 from the
// standard library, and the choice is recorded.
TEST_F(EcoLink, AScriptedRunLinksAnUnresolvedFootprintAndRecordsItInUserPrt) {
  // The program gets a folder of its own, apart from the working folder with korvel.ini and the
  // netlist. SetUp also made a DATA folder in the working folder, so finding USER.PRT under bin
  // shows which one is used.
  std::filesystem::create_directories(dir / "bin/DATA");
  std::filesystem::copy_file(kBin + "/ecomerge", dir / "bin/ecomerge");
  std::filesystem::copy_file(kBin + "/korvel.ctl", dir / "bin/korvel.ctl");
  std::filesystem::copy_file(kBin + "/inch.tpl", dir / "inch.tpl");
  std::filesystem::copy_file(kBin + "/standard.llb", dir / "standard.llb");
  writeFile(dir / "korvel.ini", "[LIBRARY]\nstd = standard.llb\n");
  ecotest::writeNetlist(dir / "one.vkn",
                        {.comps = {{.name = "U1", .part = "ZZPART", .footprint = "OLDSO8"}},
                         .nets = {"N1"},
                         .pins = {{.comp = 1, .net = 1, .pin = "1"}}});
  auto env = e2e::baseEnv();
  env["TMPDIR"] = dir.path;
  // The first line of the script answers the program's question about OLDSO8 by opening the
  // browser; the rest is for the browser, where library 1 is Local and 2 the standard library.
  e2e::Result r = e2e::run(dir / "bin/ecomerge", {"-b", "inch.tpl", "out", "one.vkn"}, dir.path,
                           env, "Browse footprint libraries...\nlibrary 2\nfootprint SO8\nok\n");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(e2e::has(r.out, "Preview: ")) << r.out;
  golden::expectText(readFile(dir / "bin/DATA/USER.PRT"), "eco/linked-user.prt");
}

// A library whose path the settings file could not carry back (a ";"
// would start a comment) is refused, and the section stays as it was.
TEST_F(EcoLink, AddingALibraryWhosePathCannotBeWrittenIsRefused) {
  library("odd;name.llb", {"SO8"});
  library("plain.llb", {"DIP8"});
  const std::string ini = "[LIBRARY]\n";
  writeFile(dir / "korvel.ini", ini);
  CreateDatabase("board.vek");
  DbInit();
  testutil::ArgsGuard args("ecomerge");
  // Both libraries are added in one session: the refusal of the first must neither end the browser
  // nor block the second.
  testutil::StdinGuard in("add\n" + dir / "odd;name.llb" + "\nadd\n" + dir / "plain.llb" +
                          "\ncancel\n");
  g_calls = 0;
  eco::LibBrowse("", "Footprint", &accept);
  const std::string after = readFile(dir / "korvel.ini");
  EXPECT_EQ(after.find("odd"), std::string::npos) << after;
  EXPECT_NE(after.find("plain.llb"), std::string::npos) << after;
  EXPECT_EQ(g_calls, 1) << "one change reported";
  // Local and plain.llb.
  ASSERT_EQ(eco::BrowseLibraries().size(), 2u);
}

// A relative path that would open a comment or a section in the settings
// file would not come back as a library: it is refused like a ";".
TEST_F(EcoLink, AddingALibraryWhoseLineWouldReadAsACommentOrSectionIsRefused) {
  struct Case {
    const char *name;
    const char *file;
  };
  // These characters matter only at the start of a line, so the script gives the bare file name.
  // An absolute path would begin with a slash and hide the case.
  const Case cases[] = {{"a comment", "#odd.llb"}, {"a section", "[odd.llb"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    library(c.file, {"SO8"});
    writeFile(dir / "korvel.ini", "[LIBRARY]\n");
    // The second pass rewrites the file, so settings remembered from the first have to go.
    kv::ComIniReset();
    CreateDatabase("board.vek");
    DbInit();
    testutil::ArgsGuard args("ecomerge");
    testutil::StdinGuard in(std::string("add\n") + c.file + "\ncancel\n");
    g_calls = 0;
    eco::LibBrowse("", "Footprint", &accept);
    EXPECT_EQ(readFile(dir / "korvel.ini"), "[LIBRARY]\n");
    EXPECT_EQ(g_calls, 0) << "no change reported";
    // The caller's board is closed so that the next pass starts without an open database, as the
    // first did.
    while (kv::CurrentDb())
      kv::DbClose();
  }
}

} // namespace
