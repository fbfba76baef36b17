// The runs of an extractor and a back-annotator, with a tiny format of the
// test's own: its extractor stores the source's checksum and line count as
// board notes; its back-annotator copies the source upper-cased. Together
// they make the round trip every format makes: extract, change nothing,
// carry back, and the checksum agrees; change the source, and it does not.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "platform/files.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/testutil.h"
#include "translators/common/back_run.h"
#include "translators/common/board_notes.h"
#include "translators/common/extract_run.h"
#include "translators/common/text_source.h"

namespace {

using testutil::readFile;
using testutil::writeFile;

// The append texts complete names typed without an extension: "src" becomes "src.TXT" and "design"
// becomes "design.VEK". The tests give the template with its extension, and its append is empty.
const tr::ExtractSetup kExtract = {
    .source = {.title = 10111,
               .filter = "Text|*.txt",
               .extension = ".txt",
               .append = ".TXT",
               .pattern = "*.TXT"},
    .board = {.title = 10112,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = nullptr},
    .templ = {.title = 10111,
              .filter = "template|*.tpl",
              .extension = ".TPL",
              .append = "",
              .pattern = nullptr},
    .templatePreselect = true,
    .dataFolderCode = 10200,
    .templateFailed = 10119,
    .saveFailed = 10141,
    .nameTooLong = &kv::MsgFormat<10255, const char *>,
};

// The checksum rule here must be the one fakeRead sums with, or an unchanged source would be said
// to have changed. With NoteOrder::Last, a later CheckSum note counts over an earlier one.
const tr::BackSetup kBack = {
    .board = {.title = 10111,
              .filter = "Board|*.vek",
              .extension = ".vek",
              .append = ".VEK",
              .pattern = "*.VEK"},
    .source = {.title = 10111,
               .filter = "Text|*.txt",
               .extension = ".txt",
               .append = ".TXT",
               .pattern = nullptr},
    .output = {.title = 10112,
               .filter = "Routes|*.rou",
               .extension = ".ROU",
               .append = ".ROU",
               .pattern = nullptr},
    .checksum = tr::kSumTrimmedLine,
    .checksumNote = tr::NoteOrder::Last,
    .warnWithoutNote = false,
    .loadFailed = 10119,
    .boardStatus = &kv::MsgFormat<10116, const char *>,
    .sourceStatus = &kv::MsgFormat<15216, const char *>,
    .outputStatus = &kv::MsgFormat<10117, const char *>,
    .sourceFailed = &kv::MsgFormat<10115, const char *>,
    .outputFailed = &kv::MsgFormat<15215, const char *>,
    .closeFailed = &kv::MsgFormat<10254, const char *>,
    .changed = &kv::MsgFormat<10250, const char *>,
    .nameTooLong = &kv::MsgFormat<10255, const char *>,
};

// Expected messages are built with the same format functions the setup holds, so the tests follow
// the message texts instead of repeating them.
std::string text(int (*format)(char *, size_t, const char *), const std::string &name) {
  char t[512];
  format(t, sizeof t, name.c_str());
  return t;
}

// The fake extractor's reading: the source's lines summed, two notes.
int fakeRead(const tr::ExtractNames &names, void *context) {
  *static_cast<tr::ExtractNames *>(context) = names;
  // The checksum grows as lines are read, so the loop has to run to the end of the source even
  // though it uses no line. The rule is set before the first read for the same reason.
  tr::TextSource src;
  src.sum = &tr::kSumTrimmedLine;
  // Returning before NoteCreate keeps a failed read from leaving notes on the board.
  if (!tr::OpenSource(src, names.source.c_str())) return 0;
  std::string line;
  while (tr::ReadLine(src, line)) {
  }
  tr::CloseSource(src);
  char note[64];
  // The sum is an unsigned 16-bit value but is noted as signed: 65514 would be written as -22. It
  // is still readable after CloseSource.
  std::snprintf(note, sizeof note, "CheckSum %d", int(int16_t(src.checksum)));
  NoteCreate(note);
  std::snprintf(note, sizeof note, "Lines %u", unsigned(src.lines));
  NoteCreate(note);
  return 1;
}

// This is a global, so a test that checks it sets it to zero first.
int g_prepared = 0;
int fakePrepare(const tr::BackNames &, void *) {
  ++g_prepared;
  return 1;
}
// Reading through ReadLine is what advances the source's checksum, so the copy has to take every
// line. Blanks at both ends are kept in the output; only the line ends change, from CR LF to LF.
void fakeCopy(tr::TextSource &src, FILE *out, void *) {
  std::string line;
  while (tr::ReadLine(src, line)) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 may be.
    for (char &c : line)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    std::fprintf(out, "%s\n", line.c_str());
  }
}

// Each test runs in its own temporary folder, which is both the current folder and the program
// folder. SetUp leaves it with a template in DATA and a source of three lines, and with no board
// open.
class Runs : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    platform::SetProgramDir(dir.path);
    std::filesystem::create_directory(dir / "DATA");
    // The template: an empty board with one note of its own.
    CreateDatabase("tpl");
    DbInit();
    NoteCreate("Template 1");
    ASSERT_EQ(DbSave((dir / "DATA/std.tpl").c_str(), 1), 1);
    // The template board must not stay open, or a test could find its note on a board that it did
    // not load itself.
    closeAllBoards();
    writeFile(dir / "src.txt", "  first line\r\nsecond\r\n\tthird  \r\n");
    // gtest allows one capture of stderr at a time. SetUp starts it and TearDown ends it, so a
    // test that calls stderrText has to start a new capture before the next call or before it
    // returns.
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    stderrText();
    closeAllBoards();
    // The program folder and the parsed arguments are process-wide, so they are cleared before the
    // next test, whose folder is another one.
    platform::SetProgramDir("");
    ParseClose();
  }
  // This ends the capture as well as returning its text, so it cannot be called twice in a row.
  std::string stderrText() { return testing::internal::GetCapturedStderr(); }

  // dir comes before cwd, which is built from its path and has to be gone before the folder is.
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  testutil::SinkGuard sink;
};

// The runs are chained: the extraction writes design.VEK, and both back-annotations load that
// file. In between, boards and arguments are closed so that nothing is carried over in memory.
TEST_F(Runs, ExtractThenCarryBackAgreesUntilTheSourceChanges) {
  testutil::StdinGuard answers("");
  // An extraction takes its names in the order source, board, template; the back-annotation below
  // takes board, source, output.
  ParseArgs("-b src design std.tpl");
  tr::ExtractNames names;
  // fakeRead copies the names it was given into names through the context pointer, which is how
  // the test sees what the run made of the arguments.
  ASSERT_EQ(tr::RunExtraction(kExtract, &fakeRead, &names), 1);
  // The file on disk is src.txt, so the run also shows that the completed name is found in spite
  // of its case.
  EXPECT_EQ(names.source, "src.TXT");
  EXPECT_EQ(names.board, "design.VEK");
  EXPECT_EQ(names.templ, platform::CurrentDir() + "/DATA/std.tpl")
      << "the template is found in the DATA folder, the current folder kept";
  EXPECT_EQ(LoadFilename, std::string("src.TXT")) << "the command line's names come back";
  ASSERT_TRUE(testutil::fileExists(dir / "design.VEK"));
  closeAllBoards();
  ParseClose();

  // Carried back unchanged: the output is the copy, the checksum agrees.
  ParseArgs("design src out");
  g_prepared = 0;
  const tr::BackFormat fake = {.prepare = &fakePrepare, .copy = &fakeCopy, .context = nullptr};
  // This drops what the extraction said, so the search for the changed message below sees only the
  // second run.
  stderrText();
  testing::internal::CaptureStderr();
  ASSERT_EQ(tr::RunBackAnnotation(kBack, fake), 1);
  EXPECT_EQ(g_prepared, 1);
  EXPECT_EQ(readFile(dir / "out.ROU"), "  FIRST LINE\nSECOND\n\tTHIRD  \n");
  EXPECT_EQ(tr::BackSource().lines, 3u);
  std::string said = stderrText();
  EXPECT_EQ(said.find(text(kBack.changed, "src.TXT")), std::string::npos) << said;
  EXPECT_EQ(frame::StatusText(3), text(kBack.sourceStatus, "src.TXT"));
  EXPECT_EQ(frame::StatusText(4), text(kBack.outputStatus, "out.ROU"));
  int32_t lines = 0;
  // The note was written by the extraction and comes back from design.VEK, so the value shows that
  // notes survive saving and loading.
  EXPECT_TRUE(tr::FindNoteInt("Lines", tr::NoteOrder::First, &lines));
  EXPECT_EQ(lines, 3);
  closeAllBoards();

  // One more character in the source: the copy is still made, and the
  // change is said.
  writeFile(dir / "src.txt", "  first line\r\nsecond!\r\n\tthird  \r\n");
  ParseClose();
  ParseArgs("design src out");
  testing::internal::CaptureStderr();
  // A changed source is a warning and not a failure: the run still returns 1 and writes the new
  // text.
  ASSERT_EQ(tr::RunBackAnnotation(kBack, fake), 1);
  said = stderrText();
  EXPECT_NE(said.find(text(kBack.changed, "src.TXT")), std::string::npos) << said;
  EXPECT_EQ(readFile(dir / "out.ROU"), "  FIRST LINE\nSECOND!\n\tTHIRD  \n");
  // TearDown calls stderrText, which needs a running capture.
  testing::internal::CaptureStderr();
}

// The first case finds a template that cannot be loaded, the second finds none, and the third has
// no board file. Each must return 0 and leave no output behind.
TEST_F(Runs, ARunEndsWithoutWritingWhereItCannotGoOn) {
  struct Case {
    const char *name;
    const char *args;
    bool extract;
  } cases[] = {
      {"a template that is no board", "-b src design bad.tpl", true},
      {"no template chosen", "-b src design none.tpl", true},
      {"a board that does not load", "-b nosuch src out", false},
  };
  writeFile(dir / "DATA/bad.tpl", "not a board");
  for (const auto &c : cases) {
    testutil::StdinGuard answers("");
    ParseArgs(c.args);
    tr::ExtractNames names;
    const tr::BackFormat fake = {.prepare = &fakePrepare, .copy = &fakeCopy, .context = nullptr};
    int result = c.extract ? tr::RunExtraction(kExtract, &fakeRead, &names)
                           : tr::RunBackAnnotation(kBack, fake);
    EXPECT_EQ(result, 0) << c.name;
    // Both outputs are looked for after every case, whichever kind of run it was, because the
    // cases share one folder.
    EXPECT_FALSE(testutil::fileExists(dir / "design.VEK")) << c.name;
    EXPECT_FALSE(testutil::fileExists(dir / "out.ROU")) << c.name;
    closeAllBoards();
    ParseClose();
  }
}

// An output named after one of the run's inputs by another spelling (the
// case, the extension added, a backslash, a link) is that input: the run
// ends before it writes, and every file stays as it was.
TEST_F(Runs, AnOutputThatIsAnInputIsRefusedWhateverItsSpelling) {
  // The back-annotation cases need a board that exists, so that they reach the check of the
  // output's name and do not end on a failed load.
  CreateDatabase("b");
  DbInit();
  NoteCreate("CheckSum 0");
  ASSERT_EQ(DbSave((dir / "design.vek").c_str(), 1), 1);
  closeAllBoards();
  std::filesystem::create_directory(dir / "sub");
  writeFile(dir / "sub/small.txt", "one\r\n");
  // The link's target is relative to the folder the link is in, so it leads to the src.txt beside
  // it.
  std::filesystem::create_symlink("src.txt", dir / "link.txt");
  struct Case {
    const char *name;
    const char *args;
    bool extract;
    // The message repeats the output as it was typed, with its backslash and case, and not the
    // file it resolves to.
    const char *output; // as said
  } cases[] = {
      {"the board over the source, its case changed", "-b SRC src.txt std.tpl", true, "src.txt"},
      {"the board over the source, through a link", "-b src link.txt std.tpl", true, "link.txt"},
      {"the board over the source, by a backslash", "-b sub/small sub\\small.txt std.tpl", true,
       "sub\\small.txt"},
      {"the board over the template, by a backslash", "-b src DATA\\std.tpl std.tpl", true,
       "DATA\\std.tpl"},
      {"the copy over the source", "design SRC src.txt", false, "src.txt"},
      {"the copy over the board, its case changed", "DESIGN src design.vek", false, "design.vek"},
  };
  // The contents are taken before the first case and compared after each one, so a file damaged by
  // one case is reported under that case's name.
  const std::vector<std::string> kept = {"src.txt", "design.vek", "sub/small.txt", "DATA/std.tpl"};
  std::vector<std::string> before;
  for (const auto &f : kept)
    before.push_back(readFile(dir / f));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testutil::StdinGuard answers("");
    frame::ResetStatus();
    ParseArgs(c.args);
    tr::ExtractNames names;
    const tr::BackFormat fake = {.prepare = &fakePrepare, .copy = &fakeCopy, .context = nullptr};
    int result = c.extract ? tr::RunExtraction(kExtract, &fakeRead, &names)
                           : tr::RunBackAnnotation(kBack, fake);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frame::StatusText(7), "The output " + std::string(c.output) +
                                        " is an input of this run: nothing was written.");
    for (size_t i = 0; i < kept.size(); ++i)
      EXPECT_EQ(readFile(dir / kept[i]), before[i]) << kept[i];
    // Comparing contents would not notice the link being replaced by a plain file with the same
    // bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    closeAllBoards();
    ParseClose();
  }
  // The walk goes into DATA and sub too, since an output may have been started in either of them.
  // Names that begin with a dot are taken as leftovers.
  for (const auto &e : std::filesystem::recursive_directory_iterator(dir.path))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary left: " << e.path();
}

// The board loads, so the run gets as far as the source. A source that is missing there ends the
// run as fatal with code 2, where a board that does not load only returns 0.
TEST_F(Runs, ASourceThatCannotBeOpenedIsFatalAndLeavesNoOutput) {
  CreateDatabase("b");
  DbInit();
  ASSERT_EQ(DbSave((dir / "b.vek").c_str(), 1), 1);
  closeAllBoards();
  ParseArgs("b nosuch out");
  const tr::BackFormat fake = {.prepare = nullptr, .copy = &fakeCopy, .context = nullptr};
  auto e = testutil::catchFatal([&] { tr::RunBackAnnotation(kBack, fake); });
  EXPECT_EQ(e.code, 2);
  EXPECT_FALSE(testutil::fileExists(dir / "out.ROU"));
}

TEST_F(Runs, NotesAreFoundByTheirFirstWordFirstOrLast) {
  CreateDatabase("n");
  DbInit();
  // The notes are picked to mislead: CheckSumX begins with a wanted name, SubVersion ends with
  // one, one note has leading blanks, and the last Version has nothing after the word.
  for (const char *n : {"CheckSum 12", "CheckSumX 99", "  Version 4", "CheckSum -7 more",
                        "SubVersion 2.55", "Version"})
    NoteCreate(n);
  struct Case {
    const char *name;
    tr::NoteOrder which;
    bool found;
    std::string rest;
  } cases[] = {
      {"CheckSum", tr::NoteOrder::First, true, "12"},
      {"CheckSum", tr::NoteOrder::Last, true, "-7 more"},
      {"Version", tr::NoteOrder::First, true, "4"},
      {"Version", tr::NoteOrder::Last, true, ""},
      {"SubVersion", tr::NoteOrder::Last, true, "2.55"},
      {"Check", tr::NoteOrder::First, false, ""},
      {"TraceCount", tr::NoteOrder::Last, false, ""},
  };
  for (const auto &c : cases) {
    // The marker shows that FindNote leaves the caller's string alone when no note matches.
    std::string rest = "untouched";
    EXPECT_EQ(tr::FindNote(c.name, c.which, &rest), c.found) << c.name;
    EXPECT_EQ(rest, c.found ? c.rest : "untouched") << c.name;
  }
  // The 5 tells two results apart: a note found without digits stores 0, and a note not found
  // stores nothing. "-7 more" gives -7, so text after the digits is ignored.
  int32_t v = 5;
  EXPECT_TRUE(tr::FindNoteInt("CheckSum", tr::NoteOrder::Last, &v));
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(tr::FindNoteInt("Version", tr::NoteOrder::Last, &v));
  EXPECT_EQ(v, 0) << "no digits";
  v = 5;
  EXPECT_FALSE(tr::FindNoteInt("TraceCount", tr::NoteOrder::Last, &v));
  EXPECT_EQ(v, 5);
}

} // namespace
