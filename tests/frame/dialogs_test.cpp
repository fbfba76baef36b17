// The file dialogs with answers fed on standard input, and the helpers of
// their names and filters.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "boarddb/services/args.h"
#include "frame/dialogs.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;
using testutil::writeFile;

// Only the part after the last slash or backslash is searched, so the point in DIR.X does not
// count. An empty name stays empty instead of becoming a bare extension.
TEST(AddExtension, OnlyWhenTheLastComponentHasNoPoint) {
  struct Case {
    const char *name, *extension, *result;
  } cases[] = {
      {"C:\\DIR.X\\NAME", ".vek", "C:\\DIR.X\\NAME.vek"},
      {"NAME.PDF", ".vek", "NAME.PDF"},
      {"dir.d/name", ".rou", "dir.d/name.rou"},
      {"", ".vek", ""},
      {".profile", ".vek", ".profile.vek"}, // the first character is not examined
      {"a/.b", ".vek", "a/.b"},
  };
  for (const auto &c : cases) {
    char buf[64];
    std::strcpy(buf, c.name);
    EXPECT_TRUE(frame::AddExtension(buf, sizeof buf, c.extension)) << c.name;
    EXPECT_STREQ(buf, c.result) << c.name;
  }
  // "abcdef.vek" needs 11 bytes with its end mark and the buffer has 8, so the call fails and
  // leaves the name as it was.
  char small[8] = "abcdef";
  EXPECT_FALSE(frame::AddExtension(small, sizeof small, ".vek")); // never cut
  EXPECT_STREQ(small, "abcdef");
}

// Only the last point counts, so "X.Y.Z" loses just ".Z". A point that begins the name is not cut,
// or ".profile" would become empty, and points in folder names are left alone.
TEST(StripExtension, CutsAtTheLastPointOfTheLastComponent) {
  struct Case {
    const char *name, *result;
  } cases[] = {
      {"C:\\DIR.X\\NAME", "C:\\DIR.X\\NAME"},
      {"X.Y.Z", "X.Y"},
      {"dir.d/name.vek", "dir.d/name"},
      {".profile", ".profile"},
      {"name.", "name"},
      {"", ""},
  };
  for (const auto &c : cases) {
    char buf[64];
    std::strcpy(buf, c.name);
    frame::StripExtension(buf);
    EXPECT_STREQ(buf, c.result) << c.name;
  }
}

// The s suffix keeps the NUL bytes inside the literals; as plain C strings they would end at the
// first one. Each text and each pattern ends in a NUL and one more closes the list, so a
// description without a full pair gives a single NUL.
TEST(MakeFilter, PairsOfShownTextAndPattern) {
  using namespace std::string_literals;
  struct Case {
    const char *description;
    std::string filter;
  } cases[] = {
      {"PDIF|*.pdf", "PDIF (*.pdf)\0*.pdf\0\0"s},
      {"Netlist|*.vkn|Board|*.vek", "Netlist (*.vkn)\0*.vkn\0Board (*.vek)\0*.vek\0\0"s},
      {"template|*.tpl;*.tch", "template (*.tpl;*.tch)\0*.tpl;*.tch\0\0"s},
      {"PDIF|*.pdf|Board", "PDIF (*.pdf)\0*.pdf\0\0"s}, // a name without a pattern is dropped
      {"Board|", "\0"s},
      {"", "\0"s},
  };
  for (const auto &c : cases)
    EXPECT_EQ(frame::MakeFilter(c.description), c.filter) << c.description;
}

// A run in a folder of its own, with its command line and standard input.
struct DialogRun {
  // The order of the members matters: cwd needs the folder's path, and as members are destroyed in
  // reverse, the working folder is restored before the temporary one is removed.
  TempDir t;
  testutil::ChdirGuard cwd{t.path};
  testutil::ArgsGuard args;
  testutil::StdinGuard in;
  DialogRun(const char *commandLine, const std::string &input) : args(commandLine), in(input) {
    platform::SetCaption("Tester");
    writeFile(t / "a.pdf", "pdif");
    writeFile(t / "Sub/Board.VEK", "board");
    writeFile(t / "old.vek", "old");
    writeFile(t / "locked.vek", "locked");
    ::chmod((t / "locked.vek").c_str(), 0444);
    // A folder named like a board file, to show that a name which exists is not enough to be
    // accepted.
    std::filesystem::create_directories(t / "folder.vek");
  }
};

// SaveFilename goes in as the proposed name and LoadFilename comes out as the choice. On cancel
// the result is 0, yet LoadFilename still holds the starting text, so a caller has to go by the
// result.
TEST(AskOpenFile, AnswersFromStandardInput) {
  struct Case {
    const char *name;
    const char *preselected; // SaveFilename
    // A std::string with its length given, because one answer holds a NUL byte: 11 bytes for the
    // first line and 14 for the second make the 25.
    std::string input;
    int result;
    const char *load; // LoadFilename afterwards
    const char *said; // on standard error, or null
  } cases[] = {
      {"a path answers", "", "a.pdf\n", 1, "a.pdf", "Tester: Open dialog \"Open PDIF\""},
      {"the name is kept as given; found without regard to case", "", "SUB/BOARD.vek\n", 1,
       "SUB/BOARD.vek", nullptr},
      {"the default extension is added", "", "a\n", 1, "a.pdf", nullptr},
      {"a missing file is said and asked again", "", "missing.pdf\nfolder.vek\na.pdf\n", 1, "a.pdf",
       "missing.pdf: file not found"},
      {"cancel cancels and keeps the starting text", "old.vek", "Cancel\n", 0, "old.vek", nullptr},
      {"an empty answer takes the preselected name", "old.vek", "\n", 1, "old.vek", nullptr},
      {"no answer takes the preselected name", "old.vek", "", 1, "old.vek",
       "Tester: no answer, taking old.vek"},
      {"no answer and nothing preselected cancels", "", "", 0, "",
       "Tester: no answer, taking cancel"},
      {"a preselected name that does not exist cancels", "gone.vek", "", 0, "gone.vek", nullptr},
      {"a name with a NUL byte is not taken for the name before it: said and asked again", "",
       std::string("a.pdf\0junk\nSub/Board.VEK\n", 25), 1, "Sub/Board.VEK",
       "Tester: the name holds a NUL byte: it is not taken"},
  };
  for (const auto &c : cases) {
    DialogRun run("", c.input);
    std::strcpy(SaveFilename, c.preselected);
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame::AskOpenFile("Open PDIF", "PDIF|*.pdf|Board|*.vek", "pdf"), c.result) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(LoadFilename, c.load) << c.name;
    if (c.said) {
      EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ":\n" << err;
    }
    if (c.result) {
      // The name is kept as typed, so SUB/BOARD.vek may differ in case from the file on disk.
      // OpenExisting has to find it all the same; a plain fopen would fail where case matters.
      FILE *chosen = platform::OpenExisting(LoadFilename, "rb");
      EXPECT_NE(chosen, nullptr) << c.name;
      if (chosen) std::fclose(chosen);
    }
  }
}

// The types are shown as text with the patterns in brackets, without the bars of the description.
// The input is empty, so only the announcement is examined.
TEST(AskOpenFile, ShowsTitleTypesAndPreselection) {
  DialogRun run("", "");
  std::strcpy(SaveFilename, "old.vek");
  testing::internal::CaptureStderr();
  frame::AskOpenFile("Template", "template|*.tpl;*.tch|Board|*.vek", ".vek");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Tester: Open dialog \"Template\", types template (*.tpl;*.tch), Board "
                     "(*.vek), proposed old.vek"),
            std::string::npos)
      << err;
}

// The proposed name is the input file's name with its extension replaced: in.pdf gives in.vek. A
// refused answer makes the dialog read another line, so "old.vek", "no", "new.vek" ends with
// new.vek, and switch b reads nothing at all.
TEST(AskSaveFile, DefaultNameSwitchBAndAnswers) {
  struct Case {
    const char *name;
    const char *commandLine;
    const char *save; // SaveFilename before
    // Given with or without its point; "vek" and ".vek" both lead to FILE.vek.
    const char *extension;
    const char *input;
    int result;
    const char *saved;  // SaveFilename afterwards
    const char *unread; // standard input left
  } cases[] = {
      {"switch b takes the default name without a dialog", "-b FILE.PDF", "", ".vek", "other.vek\n",
       1, "FILE.vek", "other.vek\n"},
      {"an extension without its point", "-b FILE.PDF", "", "vek", "", 1, "FILE.vek", ""},
      {"a given name gets the extension", "-b FILE.PDF given", "given", ".rou", "", 1, "given.rou",
       ""},
      {"no answer takes the proposed name", "in.pdf", "", ".vek", "", 1, "in.vek", ""},
      {"an answer without extension gets it", "in.pdf", "", ".vek", "out\nrest\n", 1, "out.vek",
       "rest\n"},
      {"a missing folder is refused", "in.pdf", "", ".vek", "nodir/x.vek\nout.vek\n", 1, "out.vek",
       ""},
      {"overwriting asks: yes", "in.pdf", "", ".vek", "old.vek\nyes\n", 1, "old.vek", ""},
      {"overwriting asks: no asks for another name", "in.pdf", "", ".vek", "old.vek\nno\nnew.vek\n",
       1, "new.vek", ""},
      {"a read-only file or a folder is refused", "in.pdf", "", ".vek",
       "locked.vek\nfolder.vek\nnew.vek\n", 1, "new.vek", ""},
      {"cancel keeps the proposed name", "in.pdf", "", ".vek", "cancel\n", 0, "in.vek", ""},
  };
  for (const auto &c : cases) {
    DialogRun run(c.commandLine, c.input);
    std::strcpy(SaveFilename, c.save);
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame::AskSaveFile("Save board", "Board|*.vek", c.extension), c.result) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(SaveFilename, c.saved) << c.name << ":\n" << err;
    std::string rest;
    char ch;
    // Reads the descriptor directly, past any stdio buffer, so the dialog must have taken no more
    // than the lines it used: after "out" the line "rest" has to be there still. The loop stops at
    // the end of the input or on an error.
    while (::read(0, &ch, 1) == 1)
      rest += ch;
    EXPECT_EQ(rest, c.unread) << c.name;
  }
}

} // namespace
