// The command line: switches, file names and the path rule of this platform.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/services/args.h"
#include "tests/testutil.h"

namespace {

// Each test hands a whole command line to ParseArgs through parse, which copies the resulting
// globals into a Parsed value for comparison. File names fill the load, save and strategy slots in
// that order, while switches collects the letters that were turned on. ParseClose comes last in a
// test, since it leaves LoadFilename and Flags null until the next parse.
std::string switches() {
  std::string on;
  // Index 0 stands for 'a' and 25 for 'z', so letters come out in alphabetical order, not as
  // typed: "-z -bk x" reads back as "bz".
  for (int i = 0; i < 26; ++i)
    if (Flags[i]) on += char('a' + i);
  return on;
}

struct Parsed {
  std::string load, save, strat, on;
};

Parsed parse(const std::string &line) {
  ParseArgs(line.c_str());
  // A std::string cannot be built from a null pointer, so this relies on ParseArgs leaving an
  // empty string, not null, in each unused name slot.
  return {LoadFilename, SaveFilename, StratFilename, switches()};
}

TEST(ParseArgs, SwitchesAndNames) {
  // Parsing with VEKDEBUG set turns DebugEnabled on even when its value is empty, so a variable
  // inherited from the shell would break the check after the loop.
  testutil::EnvGuard nodebug("VEKDEBUG", std::nullopt);
  const std::string name300(300, 'n');
  struct Case {
    const char *name;
    std::string line;
    Parsed want;
  } cases[] = {
      {"empty line", "", {"", "", "", ""}},
      {"dash and slash, either case", "-b /B -K /k", {"", "", "", "bk"}},
      {"three names", "a.vek b.vek c.sf", {"a.vek", "b.vek", "c.sf", ""}},
      {"fourth name ignored", "a b c d", {"a", "b", "c", ""}},
      {"dash before a digit", "-1 x", {"1", "x", "", ""}},
      {"dash before a blank", "- x", {"x", "", "", ""}},
      {"letters after the switch start a token", "-bk", {"k", "", "", "b"}},
      {"z skips the rest of switch arguments", "-z -bk x", {"x", "", "", "bz"}},
      {"z on its own token", "-zq", {"", "", "", "z"}},
      {"quoted name with blanks",
       "\"C:\\My Boards\\a.vek\" out.vek",
       {"C:\\My Boards\\a.vek", "out.vek", "", ""}},
      {"lone quote gives an empty name", "a \"", {"a", "", "", ""}},
      {"an open quote holds the blanks after it", "\" b c", {" b c", "", "", ""}},
      {"two quotes give an empty name", "\"\" b", {"", "b", "", ""}},
      {"quotes inside stay", "a\"b c\"d e", {"a\"b c\"d", "e", "", ""}},
      {"tabs separate", "a\tb", {"a", "b", "", ""}},
      {"long names are carried whole", name300, {name300, "", "", ""}},
      {"bytes of 128 and above are name characters",
       "\xe9t\xe9.vek -b",
       {"\xe9t\xe9.vek", "", "", "b"}},
      {"absolute path is not a switch", "/home/u/a.vek -b", {"/home/u/a.vek", "", "", "b"}},
      {"slash, letter and point is a name", "/b.vek", {"/b.vek", "", "", ""}},
      {"slash and letters is a switch", "/bq", {"q", "", "", "b"}},
      {"dash switch inside a path token stays a name", "a-b.vek", {"a-b.vek", "", "", ""}},
  };
  // No ParseClose runs between cases, so a name or switch left over from one line would show up in
  // the next.
  for (const auto &c : cases) {
    Parsed got = parse(c.line);
    EXPECT_EQ(got.load, c.want.load) << c.name;
    EXPECT_EQ(got.save, c.want.save) << c.name;
    EXPECT_EQ(got.strat, c.want.strat) << c.name;
    EXPECT_EQ(got.on, c.want.on) << c.name;
  }
  EXPECT_EQ(DebugEnabled, 0);
  ParseClose();
  EXPECT_EQ(LoadFilename, nullptr);
  EXPECT_EQ(Flags, nullptr);
}

TEST(ParseArgs, SlashNamingAnExistingFileIsAName) {
  // The rule needs a file right below the root; skipped where that cannot
  // be made.
  std::string token = "/kvslash" + std::to_string(::getpid());
  // While no such file exists, "/k" is taken as the switch and the rest of the token, from index 2
  // on, becomes the load name.
  Parsed before = parse(token);
  EXPECT_EQ(before.on, "k");
  EXPECT_EQ(before.load, token.substr(2));
  FILE *f = std::fopen(token.c_str(), "w");
  if (!f) GTEST_SKIP() << "cannot create " << token;
  std::fclose(f);
  Parsed after = parse(token);
  std::remove(token.c_str());
  EXPECT_EQ(after.on, "");
  EXPECT_EQ(after.load, token);
  ParseClose();
}

TEST(ParseArgs, PathLimit) {
  testutil::SinkGuard sink;
  std::string longest(4095, 'p');
  EXPECT_EQ(parse(longest).load, longest);
  // 4095 characters is the longest name accepted; one more is fatal.
  auto e = testutil::catchFatal([] { parse(std::string(4096, 'p')); });
  EXPECT_EQ(e.code, 37851);
  EXPECT_EQ(e.detail, "File name longer than 4095 bytes");
  // A fourth name is read over, whatever its length.
  EXPECT_EQ(parse("a b c " + std::string(5000, 'q')).strat, "c");
  ParseClose();
}

TEST(ParseArgs, DebugEnabledByAnEmptyVariable) {
  testutil::EnvGuard debug("VEKDEBUG", "");
  // Cleared first, so that the 1 below can only come from this parse.
  DebugEnabled = 0;
  parse("x");
  EXPECT_EQ(DebugEnabled, 1);
  DebugSync(0, 0);
  EXPECT_EQ(DebugEnabled, 0);
  ParseClose();
}

} // namespace
