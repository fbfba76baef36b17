// xchgback run as a program: a template written as VKX under each switch
// set, and a board that cannot be opened, which leaves no output behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using e2e::Result;

// Runs the VKX writer on a real board or library inside a new temporary folder and judges it by
// exit status, standard error and the file it leaves. Tests go through this helper, which hands
// answers to the program as its whole standard input. Left out, that input is an empty file, so
// nothing is answered; the dialog cases pass one answer per line.
Result xchgback(const std::vector<std::string> &args, const std::string &cwd,
                const std::string &answers = "") {
  return e2e::run(KORVEL_BIN_DIR "/xchgback", args, cwd, e2e::baseEnv(), answers);
}

TEST(Xchgback, WritesTheInchTemplateAsGoldenText) {
  testutil::TempDir dir;
  // The output is named without an extension here, and the text is read back from out.vkx: the
  // program adds the ending itself.
  Result r = xchgback({"-b", KORVEL_BIN_DIR "/inch.tpl", "out"}, dir.path);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(e2e::has(r.err, "Written without errors."));
  golden::expectText(testutil::readFile(dir / "out.vkx"), "vkx/inch-tpl.vkx");
}

// The library's footprints, obstacles and texts under switch n: records
// open with their quoted names.
TEST(Xchgback, WritesTheFootprintLibraryByNameAsGoldenText) {
  testutil::TempDir dir;
  Result r = xchgback({"-b", "-n", KORVEL_BIN_DIR "/standard.llb", "out.vkx"}, dir.path);
  ASSERT_EQ(r.exit, 0) << r.err;
  golden::expectText(testutil::readFile(dir / "out.vkx"), "vkx/standard-llb-n.vkx");
}

TEST(Xchgback, EverySwitchSetWritesAWholeFrame) {
  const char *sets[][2] = {{"-b", ""}, {"-b", "-n"}, {"-b", "-t"}, {"-b", "-v"}, {"-n", "-t"}};
  for (auto &s : sets) {
    testutil::TempDir dir;
    std::vector<std::string> args{"-b"};
    // args already opens with -b, so a -b in the first column adds nothing, and an empty second
    // column is skipped. {"-b", ""} runs with -b alone, {"-n", "-t"} with -b -n -t.
    if (std::string(s[0]) != "-b") args.push_back(s[0]);
    if (*s[1]) args.push_back(s[1]);
    args.push_back(KORVEL_BIN_DIR "/standard.llb");
    args.push_back("out.vkx");
    Result r = xchgback(args, dir.path);
    ASSERT_EQ(r.exit, 0) << s[1] << r.err;
    std::string text = testutil::readFile(dir / "out.vkx");
    // rfind from position 0 can match only at the very start, so this is a prefix test, line ends
    // included.
    EXPECT_EQ(text.rfind("(VKX\r\n(Version 5004)\r\n", 0), 0u) << s[1];
    EXPECT_TRUE(text.ends_with("(End))\r\n") || text.ends_with("(End)))\r\n")) << s[1];
    // Only sets whose second switch is -t are held to having no line that opens with a C record;
    // for the others the right side is false and the check passes.
    EXPECT_FALSE(e2e::has(text, "\r\n(C ") && std::string(s[1]) == "-t") << s[1];
  }
}

TEST(Xchgback, ABoardThatCannotBeOpenedIsFatalAndWritesNothing) {
  testutil::TempDir dir;
  Result r = xchgback({"-b", "missing.vek", "out.vkx"}, dir.path);
  EXPECT_EQ(r.exit, 6);
  EXPECT_TRUE(e2e::has(r.err, "missing.vek"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.vkx"));
}

TEST(Xchgback, AnOutputThatNamesTheBoardIsRefused) {
  testutil::TempDir dir;
  const std::string board = testutil::readFile(KORVEL_BIN_DIR "/inch.tpl");
  testutil::writeFile(dir / "b.vek", board);
  // The two arguments differ as strings but name one file, so comparing their spelling would not
  // be enough to refuse the run.
  Result r = xchgback({"-b", "b.vek", "./b.vek"}, dir.path);
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(e2e::has(r.err, "would replace the board")) << r.err;
  // Refusal must come before the output is opened for writing: the board has to be unchanged byte
  // for byte.
  EXPECT_EQ(testutil::readFile(dir / "b.vek"), board);
}

// The section dialog answered from standard input: All unchecked and Nets
// checked writes the prefix without L and V and the Net records only.
TEST(Xchgback, TheSectionDialogChoosesWhatIsWritten) {
  testutil::TempDir dir;
  // The command line is that of the golden-text case; only the answers on standard input make the
  // result differ.
  Result r = xchgback({"-b", KORVEL_BIN_DIR "/inch.tpl", "out"}, dir.path, "All=0\nNets=1\nOK\n");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(e2e::has(r.err, "Dialog: Sections to write")) << r.err;
  const std::string text = testutil::readFile(dir / "out.vkx");
  EXPECT_FALSE(e2e::has(text, "(L ")) << text;
  EXPECT_FALSE(e2e::has(text, "(Header")) << text;
  // Either form will do: an empty body when there is no net to write, or at least one Net record.
  EXPECT_TRUE(e2e::has(text, "(Begin\r\n(End)))\r\n") || e2e::has(text, "(Net ")) << text;
  EXPECT_FALSE(e2e::has(text, "(THRU")) << text;
}

TEST(Xchgback, CancellingTheSectionDialogWritesNothing) {
  testutil::TempDir dir;
  Result r = xchgback({"-b", KORVEL_BIN_DIR "/inch.tpl", "out"}, dir.path, "Cancel\n");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.vkx"));
}

} // namespace
