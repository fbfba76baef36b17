// The catalogue compiler: the source format, the printf check, the
// sources of one catalogue, and the round trip from source through
// korvel.ctl back to every text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boarddb/services/ctlformat.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "tests/testutil.h"
#include "tools/ctlc/ctlc.h"

namespace {

// Follows the message catalogue from source text to formatted message and checks the stages on the
// way. Source lines go through Parse or ParseSources into messages, Build lays those out in
// 512-byte pages, and LangInit opens the written file so that LangTest and MsgFormat can fetch
// texts by id. Problems come back as strings beside the result, and many are compared word for
// word. Two tests start the compiler as a program and look at its exit status, standard error and
// files. The open catalogue is shared by the process, so a test using it closes it before and
// after.
TEST(Conversions, LettersOfEachFormat) {
  struct Case {
    const char *format;
    bool ok;
    // Length and conversion letters run together, without flags, width or precision: "%+5ld" after
    // "%08.3f" adds "ld" to "f". "%%" adds nothing.
    const char *sig;
  } cases[] = {
      {"plain", true, ""},
      {"100%% sure", true, ""},
      {"%s has %d pins", true, "sd"},
      {"%-8s|%08.3f|%+5ld|%#x", true, "sfldx"},
      {"%lu %hd %lld %c", true, "luhdlldc"},
      {"%*d", false, ""},
      {"%.*s", false, ""},
      {"%n", false, ""},
      {"%p", false, ""},
      {"%ls", false, ""},
      {"ends with %", false, ""},
      {"ends with %l", false, ""},
  };
  for (const auto &c : cases) {
    std::string sig, why;
    EXPECT_EQ(ctl::Conversions(c.format, sig, why), c.ok) << c.format;
    // The signature is compared for accepted formats only; for a refused one the test asks just
    // for a reason.
    if (c.ok) {
      EXPECT_EQ(sig, c.sig) << c.format;
    } else {
      EXPECT_FALSE(why.empty()) << c.format;
    }
  }
}

// The quick checks the reader makes of every text as it opens a control
// file answer as the full ones do, on formats built to sit at every edge of
// the rule: conversions at the very end and across the cut, NULs, flags
// and digits without end, a signature one letter short or long.
TEST(Conversions, TheQuickChecksAnswerAsTheFullOnes) {
  // Formats holding a NUL are given with their length, since a string built from the bare literal
  // would end at the NUL. The long ones sit around the cut at byte 255: after 254 letters "%s" has
  // its "%" before the cut and its "s" behind it, after 255 the whole conversion lies behind it,
  // and after 253 a "%%" just fits.
  std::vector<std::string> formats = {"",
                                      "%",
                                      "%%",
                                      "%%%",
                                      "%%d",
                                      "%d%",
                                      "%5",
                                      "%-+ #0",
                                      "%.",
                                      "%.3",
                                      "%08.3",
                                      "%l",
                                      "%ll",
                                      "%lll",
                                      "%lld",
                                      "%hd",
                                      "%hhd",
                                      "%ls",
                                      "%lc",
                                      "%hs",
                                      "%s%d%x",
                                      "%*d",
                                      "%.*s",
                                      "%n",
                                      "%p",
                                      std::string("%\0d", 3),
                                      std::string("%\0", 2),
                                      std::string("a\0%", 3),
                                      std::string(254, 'x') + "%s",
                                      std::string(253, 'x') + "%ld",
                                      std::string(255, 'x') + "%s",
                                      std::string(200, 'x') + "%s" + std::string(100, 'y'),
                                      std::string(253, 'x') + "%%",
                                      std::string(254, 'x') + "%%",
                                      std::string(250, 'x') + "%-08.3f" + "%n"};
  // Random formats over the letters that matter, some longer than the cut.
  const char alphabet[] = "%%%-+ #0123456789.*lhdiuxXocsfegEGnpa";
  // The seed is fixed, so each run tries the same formats and a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator; the unsigned product wraps at 32 bits by rule. The low bits
  // of such a generator repeat after few steps, so the lowest eight are shifted out before the
  // callers take remainders.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int k = 0; k < 3000; ++k) {
    // One format in ten may grow to 299 bytes and so pass the cut; the others stay below 12, where
    // conversions are dense. Length zero can occur.
    std::string f(next() % (k % 10 == 0 ? 300 : 12), 'x');
    // About one byte in seven becomes a NUL. The others come from the alphabet, whose own
    // terminator is left out by the "- 1" and whose repeated "%" makes conversions more frequent.
    for (char &c : f)
      c = next() % 7 == 0 ? '\0' : alphabet[next() % (sizeof alphabet - 1)];
    formats.push_back(f);
  }
  int agreeing = 0;
  for (const std::string &f : formats) {
    std::string sig, why;
    const bool converts = ctl::Conversions(f, sig, why);
    EXPECT_EQ(ctl::ConvertsSafely(f), converts) << testing::PrintToString(f);
    // The format's own signature comes first, then an empty one, unrelated ones and ones that are
    // too long. A format without conversions has an empty signature, so it agrees with the first
    // two and counts twice.
    std::vector<std::string> sigs = {sig, "", "d", "s", sig + "d", sig + "ll"};
    // The guard keeps size() - 1 from wrapping round on an empty signature. Cutting a single
    // letter from the front as well would only give the empty string again, so the next line asks
    // for two.
    if (!sig.empty()) sigs.push_back(sig.substr(0, sig.size() - 1));
    if (sig.size() > 1) sigs.push_back(sig.substr(1));
    for (const std::string &s : sigs) {
      std::string reason;
      const bool agrees = ctl::AgreesWith(f, s, reason);
      agreeing += agrees;
      EXPECT_EQ(ctl::Agrees(f, s), agrees) << testing::PrintToString(f) << " with " << s;
    }
  }
  // The cases reach both answers many times over.
  EXPECT_GT(agreeing, 500);
  // Each format is tried with at least six signatures, so fewer than four agreements for each on
  // average leave more than two refusals.
  EXPECT_LT(agreeing, int(formats.size()) * 4);
}

TEST(Parse, ProblemsAreReportedByLine) {
  struct Case {
    const char *name;
    std::string source;
    std::string error; // empty: accepted
  } cases[] = {
      {"comment, blank and CRLF lines", "# c\n\n7\td\tseven %d\r\n", ""},
      {"signature disagrees", "7\td\t%s\n", "1: text converts \"s\" but the signature says \"d\""},
      {"conversion without signature", "7\t-\t%d\n",
       "1: text converts \"d\" but the signature says \"-\""},
      {"signature without conversion", "7\tld\tnone\n",
       "1: text converts \"-\" but the signature says \"ld\""},
      {"duplicate id", "7\t-\ta\n# x\n7\t-\tb\n", "3: message id 7 already on line 1"},
      {"id out of range", "65536\t-\ta\n",
       "1: message id \"65536\" is not a number from 1 to 65535"},
      {"id zero", "0\t-\ta\n", "1: message id \"0\" is not a number from 1 to 65535"},
      {"missing tab", "7 - a\n", "1: expected ID<TAB>SIG<TAB>TEXT"},
      {"bad signature", "7\tq\ta\n",
       "1: signature \"q\" is not \"-\" or a run of conversion letters"},
      {"bad escape", "7\t-\ta\\q\n", "1: unknown escape \\q"},
      {"text too long", "7\t-\t" + std::string(503, 'a') + "\n",
       "1: text of 503 bytes; at most 502 fit a page"},
      {"a conversion where a long text is cut", "7\ts\t" + std::string(254, 'a') + "%s\n",
       "1: a conversion across byte 255, where the text is cut"},
      {"a long text converting before the cut",
       "7\ts\t" + std::string(250, 'a') + "%s" + std::string(100, 'b') + "\n", ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> errors;
    // The messages are dropped here; this table is about the errors alone.
    ctlc::Parse(c.source, errors);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    } else {
      // This must end the test when it fails, because the next line reads errors[0]. It also shows
      // that one bad line gives one error and not a chain of them.
      ASSERT_EQ(errors.size(), 1u) << c.name;
      EXPECT_EQ(errors[0], c.error) << c.name;
    }
  }
}

TEST(ParseSources, OneCatalogueOfManySources) {
  struct Case {
    const char *name;
    std::vector<ctlc::Source> sources;
    std::vector<std::string> errors;
    // The messages left after the refused lines are dropped. For an id given twice the first one
    // stays, so two sources with three lines and one duplicate leave 2.
    size_t messages;
  } cases[] = {
      {.name = "ids spread over sources",
       .sources = {{"library.txt", "1\t-\ta\n2\td\tb %d\n"}, {"frame.txt", "# f\n3\t-\tc\n"}},
       .errors = {},
       .messages = 3},
      {.name = "an id in two sources",
       .sources = {{"library.txt", "1\t-\ta\n\n7\t-\tb\n"}, {"frame.txt", "# f\n7\t-\tc\n"}},
       .errors = {"frame.txt:2: message id 7 already at library.txt:3"},
       .messages = 2},
      {.name = "an id in three sources names the first",
       .sources = {{"a.txt", "7\t-\ta\n"}, {"b.txt", "7\t-\tb\n"}, {"c.txt", "7\t-\tc\n"}},
       .errors = {"b.txt:1: message id 7 already at a.txt:1",
                  "c.txt:1: message id 7 already at a.txt:1"},
       .messages = 1},
      {.name = "twice in one source",
       .sources = {{"netlist.txt", "7\t-\ta\n7\t-\tb\n"}},
       .errors = {"netlist.txt:2: message id 7 already on line 1"},
       .messages = 1},
      {.name = "a problem is named by its source",
       .sources = {{"library.txt", "1\t-\ta\n"}, {"frame.txt", "2\td\tnone\n"}},
       .errors = {"frame.txt:1: text converts \"-\" but the signature says \"d\""},
       .messages = 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    auto messages = ctlc::ParseSources(c.sources, errors);
    // The whole list is compared, so the order of the errors counts too: they follow the order of
    // the sources.
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(messages.size(), c.messages);
  }
}

// The control file depends on the messages alone, not on how they are
// spread over sources or in which order the sources come.
TEST(ParseSources, SpreadAndOrderGiveTheSameControlFile) {
  std::string whole;
  std::vector<ctlc::Source> spread(3);
  // The ids fall from 40000 to 10997 in steps of 97, so none repeats and the source order is the
  // reverse of the numeric one. The texts are dealt out in turn, 100 to each of the three sources.
  for (int i = 0; i < 300; ++i) {
    std::string line = std::to_string(40000 - 97 * i) + "\t-\ttext " + std::to_string(i) +
                       std::string(size_t(i % 50), 'x') + "\n";
    whole += line;
    spread[size_t(i % 3)].text += line;
  }
  spread[0].name = "a.txt", spread[1].name = "b.txt", spread[2].name = "c.txt";
  // The checks inside are EXPECT and not ASSERT, because a fatal assertion returns without a value
  // and cannot stand in a function that returns the bytes.
  auto build = [](const std::vector<ctlc::Source> &sources) {
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(ctlc::Build(ctlc::ParseSources(sources, errors), bytes, why)) << why;
    EXPECT_TRUE(errors.empty());
    return bytes;
  };
  std::vector<uint8_t> one = build({{"all.txt", whole}});
  EXPECT_EQ(build(spread), one);
  // The names move with their texts, so this also shows that the names of the sources leave no
  // trace in the file.
  std::reverse(spread.begin(), spread.end());
  EXPECT_EQ(build(spread), one);
}

// The build compiles every source of data/messages/ into the korvel.ctl
// beside the programs.
TEST(ParseSources, TheBuiltCatalogueHoldsEverySource) {
  std::vector<ctlc::Source> sources = ctlc::SourcesIn(KORVEL_SOURCE_DIR "/data/messages");
  // A wrong or nearly empty folder would otherwise give a small catalogue and a less telling
  // failure further down.
  ASSERT_GE(sources.size(), 3u);
  std::vector<std::string> errors;
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(ctlc::Build(ctlc::ParseSources(sources, errors), bytes, why)) << why;
  // Build succeeds on whatever messages survived parsing, so the parse errors need a check of
  // their own.
  EXPECT_EQ(errors, std::vector<std::string>{});
  // Compared byte for byte, so a korvel.ctl built from other message texts than those now in the
  // folder fails here.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testutil::readFile(KORVEL_BIN_DIR "/korvel.ctl"));
}

// The tool itself refuses a catalogue with an id in two sources: the
// message names both places, the exit status is 1, nothing is written.
TEST(Ctlc, DuplicateIdAcrossSourcesIsRefused) {
  testutil::TempDir t;
  testutil::writeFile(t / "library.txt", "1\t-\ta\n7\t-\tb\n");
  testutil::writeFile(t / "frame.txt", "7\t-\tc\n");
  // The arguments are the control file, the signature header and then the sources. The shell sends
  // standard error to a file, so that its text can be compared.
  std::string command = std::string(KORVEL_CTLC) + " " + (t / "korvel.ctl") + " " +
                        (t / "msgsig.h") + " " + (t / "library.txt") + " " + (t / "frame.txt") +
                        " 2>" + (t / "stderr");
  int status = std::system(command.c_str());
  // std::system returns a wait status and not the exit code; WEXITSTATUS has a meaning only once
  // WIFEXITED has said yes.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testutil::readFile(t / "stderr"),
            (t / "frame.txt") + ":1: message id 7 already at " + (t / "library.txt") + ":2\n");
  EXPECT_FALSE(testutil::fileExists(t / "korvel.ctl"));
  EXPECT_FALSE(testutil::fileExists(t / "msgsig.h"));
}

// An output that is one of the sources, by any spelling, is refused before
// anything is written; so is a source that is no plain file.
TEST(Ctlc, AnOutputThatIsASourceIsRefused) {
  testutil::TempDir t;
  const std::string source = "1\t-\ta\n";
  testutil::writeFile(t / "library.txt", source);
  // The link's target is relative and is resolved from the folder of the link, so alias.txt leads
  // to the library.txt beside it.
  std::filesystem::create_symlink("library.txt", t / "alias.txt");
  ::mkfifo((t / "fifo.txt").c_str(), 0600);
  struct Case {
    const char *name;
    std::string control, header, source, said;
  } cases[] = {
      {.name = "the control file over the source",
       .control = t / "library.txt",
       .header = t / "msgsig.h",
       .source = t / "library.txt",
       .said = "ctlc: " + (t / "library.txt") + " is one of the sources: nothing was written\n"},
      {.name = "the header over the source through a link",
       .control = t / "korvel.ctl",
       .header = t / "alias.txt",
       .source = t / "library.txt",
       .said = "ctlc: " + (t / "alias.txt") + " is one of the sources: nothing was written\n"},
      {.name = "a fifo for a source",
       .control = t / "korvel.ctl",
       .header = t / "msgsig.h",
       .source = t / "fifo.txt",
       .said = "ctlc: cannot read " + (t / "fifo.txt") + "\n"},
  };
  // The cases share one folder. That works because a refused run leaves it as it was, and the
  // redirection empties the stderr file each time.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = std::string(KORVEL_CTLC) + " " + c.control + " " + c.header + " " +
                          c.source + " 2>" + (t / "stderr");
    // The fifo has no writer, so an ordinary open for reading would block. That this call returns
    // shows that the tool does not wait on it.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testutil::readFile(t / "stderr"), c.said);
    EXPECT_EQ(testutil::readFile(t / "library.txt"), source);
    // A tool that wrote a new file and renamed it over the link would leave the source intact but
    // turn the link into a plain file; this check would catch it.
    EXPECT_TRUE(std::filesystem::is_symlink(t / "alias.txt"));
    EXPECT_FALSE(testutil::fileExists(t / "korvel.ctl"));
    EXPECT_FALSE(testutil::fileExists(t / "msgsig.h"));
  }
}

TEST(Parse, EscapesAndTextAsWritten) {
  std::vector<std::string> errors;
  // The doubled backslashes reach Parse as escapes, while the single "\t" are real tabs between
  // the fields. Blanks at both ends of the text belong to it and are kept.
  auto m = ctlc::Parse("5\ts\t  lead\\tand\\n%s\\\\  \n", errors);
  ASSERT_TRUE(errors.empty());
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, "  lead\tand\n%s\\  ");
  EXPECT_EQ(m[0].sig, "s");
}

// Compiles the source, reads every text back through the message reader.
TEST(RoundTrip, EveryTextComesBack) {
  std::string source;
  std::vector<std::pair<uint16_t, std::string>> want;
  // Enough texts of varied lengths to fill many pages, ids out of order.
  for (int i = 0; i < 400; ++i) {
    // The ids run from 60000 down to 45237 in steps of 37, which leaves gaps to probe between
    // them.
    uint16_t id = uint16_t(60000 - i * 37);
    std::string text = "m" + std::to_string(id) + std::string(size_t(i % 90), char('a' + i % 26));
    source += std::to_string(id) + "\t-\t" + text + "\n";
    want.push_back({id, text});
  }
  // The longest text allowed, under the lowest id although it comes last in the source.
  source += "1\t-\t" + std::string(502, 'L') + "\n";
  want.push_back({1, std::string(502, 'L')});
  std::vector<std::string> errors;
  auto messages = ctlc::Parse(source, errors);
  ASSERT_TRUE(errors.empty());
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(ctlc::Build(messages, bytes, why)) << why;
  // With this many pages a lookup has to choose the right page, not only the right text within
  // one.
  EXPECT_GT(bytes.size() / 512, 20u);

  testutil::TempDir t;
  testutil::writeFile(t / "korvel.ctl", std::string(bytes.begin(), bytes.end()));
  // An earlier test in the same process may have left a catalogue open.
  kv::LangClose();
  ASSERT_EQ(LangInit((t / "korvel.ctl").c_str()), 1);
  for (const auto &[id, text] : want) {
    // 502 bytes for the longest text and one for the terminator.
    char buf[503];
    ASSERT_EQ(LangTest(id, 502, buf), 1) << id;
    EXPECT_EQ(std::string(buf), text) << id;
    // The neighbours of an id that are not in the file are not found.
    if (id > 1 && id % 37 != 1) {
      // 60000 is 23 modulo 37 and so are the ids counted down from it, so the id just below one of
      // them is never in the file. Id 1 is kept out because 0 is no message id.
      ASSERT_EQ(LangTest(uint16_t(id - 1), 502, buf), 0) << id - 1;
    }
  }
  kv::LangClose();
}

TEST(Build, TooManyPagesIsRefused) {
  std::vector<ctlc::Message> m;
  // A text of 502 bytes is the most a page takes, so each message needs a page of its own and 255
  // messages need 255 pages.
  for (int i = 1; i <= 255; ++i)
    m.push_back({uint16_t(i), "", std::string(502, 'x'), i});
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_FALSE(ctlc::Build(m, bytes, why));
  EXPECT_EQ(why, "255 pages of text; at most 254 fit the directory");
  // One message less reaches the limit exactly.
  m.pop_back();
  EXPECT_TRUE(ctlc::Build(m, bytes, why));
  // The 254 pages of text and one page more, 130560 bytes. The vector was already passed to the
  // refused build, so the size also shows that nothing of that attempt remains.
  EXPECT_EQ(bytes.size(), 255u * 512u);
}

// The compile-time check of arguments against signatures.
using kv::msgcheck::matches;
// These are checked while the test is compiled, so a wrong answer stops the build before a test
// can run.
static_assert(matches<>(""));
static_assert(matches<int>("d") && matches<short>("d") && matches<char>("c"));
// A uint16_t is promoted to int when passed to a printf-like function, yet it counts as unsigned
// here; a plain int does not.
static_assert(matches<unsigned>("u") && matches<uint16_t>("u") && !matches<int>("u"));
// The length must fit in both directions, since int and long may differ in size.
static_assert(matches<long>("ld") && !matches<int>("ld") && !matches<long>("d"));
static_assert(matches<const char *, int>("sd") && !matches<int, const char *>("sd"));
static_assert(matches<char *>("s") && !matches<int>("s") && matches<double>("f"));
// Too many arguments, too few, and a null signature are each a mismatch.
static_assert(!matches<int>("") && !matches<>("d") && !matches<int>(nullptr));

TEST(MsgFormat, TheBuiltCatalogueFormatsMessages) {
  kv::LangClose();
  ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  // Small on purpose: 15 characters and the terminator.
  char line[16];
  // The id is a template argument and so known to the compiler; no arguments follow the size
  // because none are formatted into this text.
  int n = kv::MsgFormat<32950>(line, sizeof line);
  EXPECT_GT(n, 15); // the whole text is longer than the buffer: cut, terminated
  EXPECT_EQ(std::string(line).size(), 15u);
  kv::LangClose();
}

} // namespace
