// Status lines on the canvas and the console, the information box, and the
// interrupt key as a job polls it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/status.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using platform::DrawOp;
using platform::kCellMetrics;
using platform::Primitive;

int lineY(int n) { return kCellMetrics.externalLeading + (n + 1) * kCellMetrics.height; }
const int kLeft = 10 * kCellMetrics.averageCharWidth;
int width(const std::string &s) { return int(s.size()) * kCellMetrics.averageCharWidth; }

struct Fresh {
  testutil::SinkGuard sink;
  Fresh() { frame::ResetStatus(); }
  ~Fresh() { frame::ResetStatus(); }
};

size_t count(const std::string &hay, const std::string &needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    ++n;
  return n;
}

TEST(StatusLine, AShorterTextBlanksTheRestOfTheLongerOne) {
  struct Write {
    int line;
    std::string text;
    bool blanks; // the earlier text on the line was wider
  };
  std::vector<Write> writes = {
      {3, "Reading components", false}, {3, "Nets", true}, {3, "Nets and routes", false},
      {7, "line seven", false},         {3, "", true},     {7, "line seven", false},
  };
  Fresh f;
  testing::internal::CaptureStderr();
  std::string previous[101];
  std::vector<DrawOp> expected;
  for (const auto &w : writes) {
    if (w.blanks) {
      int oldWidth = width(previous[w.line]);
      expected.push_back({Primitive::FillRect,
                          kLeft + width(w.text),
                          lineY(w.line),
                          oldWidth - width(w.text),
                          kCellMetrics.height,
                          platform::kWhite,
                          {}});
    }
    expected.push_back(
        {Primitive::Text, kLeft, lineY(w.line), width(w.text), kCellMetrics.height, 0, w.text});
    EXPECT_EQ(frame::StatusLine(int16_t(w.line), w.text.c_str()), 1);
    previous[w.line] = w.text;
  }
  testing::internal::GetCapturedStderr();
  const auto &ops = frame::MainCanvas().ops;
  ASSERT_EQ(ops.size(), expected.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(ops[i].kind, expected[i].kind) << i;
    EXPECT_EQ(ops[i].x, expected[i].x) << i;
    EXPECT_EQ(ops[i].y, expected[i].y) << i;
    EXPECT_EQ(ops[i].width, expected[i].width) << i;
    EXPECT_EQ(ops[i].height, expected[i].height) << i;
    EXPECT_EQ(ops[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(frame::StatusText(3), "");
  EXPECT_EQ(frame::StatusText(7), "line seven");
}

TEST(StatusLine, LineNumbersAndLength) {
  Fresh f;
  testing::internal::CaptureStderr();
  EXPECT_EQ(frame::StatusLine(101, "beyond"), 0);
  EXPECT_TRUE(frame::MainCanvas().ops.empty());
  EXPECT_EQ(frame::StatusText(101), "");
  EXPECT_EQ(frame::StatusLine(100, "last"), 1);
  EXPECT_EQ(frame::StatusLine(0, "first"), 1);
  std::string longText(300, 'x');
  EXPECT_EQ(frame::StatusPrintf(4, "%s%d", longText.c_str(), 42), 1);
  EXPECT_EQ(frame::StatusText(4), std::string(255, 'x'));
  EXPECT_EQ(frame::StatusText(100), "last");
  auto e = testutil::catchFatal([] { frame::StatusLine(-1, "negative"); });
  EXPECT_EQ(e.code, 33402);
  EXPECT_EQ(e.detail, "109");
  testing::internal::GetCapturedStderr();
}

TEST(StatusLine, ALongTextIsDrawnWholeAndKeptCut) {
  Fresh f;
  testing::internal::CaptureStderr();
  const std::string longText = std::string(300, 'x') + "42";
  EXPECT_EQ(frame::StatusPrintf(4, "%s", longText.c_str()), 1);
  const auto &ops = frame::MainCanvas().ops;
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].text, longText);
  EXPECT_EQ(ops[0].width, width(longText));
  platform::Canvas paint;
  frame::RedrawStatus(paint);
  ASSERT_EQ(paint.ops.size(), 1u);
  EXPECT_EQ(paint.ops[0].text, std::string(255, 'x'));
  // A shorter text blanks up to the end of the whole text drawn before.
  frame::StatusLine(4, "short");
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1].kind, Primitive::FillRect);
  EXPECT_EQ(ops[1].x, kLeft + width("short"));
  EXPECT_EQ(ops[1].width, width(longText) - width("short"));
}

// A line counts as changed by its kept text, the first 255 characters: a
// text that differs only past them is drawn whole but not written again,
// and one that differs within them, however little, is written.
TEST(StatusLine, TheKeptTextDecidesWhetherTheLineChanged) {
  const std::string x255(255, 'x');
  struct Case {
    std::string first, second, written;
  } cases[] = {
      {std::string(300, 'x'), x255 + "yy", x255 + "\n"},
      {x255, x255 + "x", x255 + "\n"},
      {std::string(254, 'x'), x255, std::string(254, 'x') + "\n" + x255 + "\n"},
      {x255 + "a", std::string(254, 'x') + "y", x255 + "\n" + std::string(254, 'x') + "y\n"},
      {"abc", "abd", "abc\nabd\n"},
      {"abc", "ab", "abc\nab\n"},
      {"ab", "abc", "ab\nabc\n"},
      {"same", "same", "same\n"},
      {"", "", ""},
      {"x", "", "x\n"}, // an emptied line shows nothing
      {"", "y", "y\n"},
  };
  for (const auto &c : cases) {
    Fresh f;
    testing::internal::CaptureStderr();
    frame::StatusLine(6, c.first.c_str());
    frame::StatusLine(6, c.second.c_str());
    frame::FlushStatus();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.first << " / " << c.second;
    EXPECT_EQ(frame::StatusText(6), c.second.substr(0, 255));
    const auto &ops = frame::MainCanvas().ops;
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops.front().text, c.first);
    EXPECT_EQ(ops.back().text, c.second);
    EXPECT_EQ(ops.back().width, width(c.second));
  }
}

// A job that shows a line per record draws far more texts than the canvas
// keeps: past its bound it is emptied and records on, and every draw after
// that is recorded as the first ones were, blanks and texts of every length.
TEST(StatusLine, DrawsPastTheCanvasBoundAreRecordedAlike) {
  Fresh f;
  testing::internal::CaptureStderr();
  platform::Canvas reference;
  int drawnWidth[101] = {};
  for (int i = 0; i < 25000; ++i) {
    const int line = 3 + i % 3;
    // Short and long texts in turn, so that a text goes where a blank or a
    // text of another length was recorded before the canvas was emptied.
    // Now and then a text past the kept length, and an empty one.
    const std::string text = i % 13 == 0 ? std::string()
                                         : (i % 11 == 0  ? std::string(size_t(300 + i % 3), 'M')
                                            : i % 7 == 0 ? std::string(40, 'L')
                                                         : std::string(size_t(i % 5), 'x')) +
                                               "Component U" + std::to_string(i);
    if (reference.ops.size() >= 10000) reference.ops.clear();
    const int w = width(text);
    if (drawnWidth[line] > w)
      reference.FillRect(kLeft + w, lineY(line), drawnWidth[line] - w, kCellMetrics.height,
                         platform::kWhite);
    reference.Text(kLeft, lineY(line), text);
    drawnWidth[line] = w;
    frame::StatusLine(int16_t(line), text.c_str());
  }
  testing::internal::GetCapturedStderr();
  const auto &ops = frame::MainCanvas().ops;
  ASSERT_EQ(ops.size(), reference.ops.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    const DrawOp &a = ops[i], &b = reference.ops[i];
    ASSERT_TRUE(a.kind == b.kind && a.x == b.x && a.y == b.y && a.width == b.width &&
                a.height == b.height && a.color == b.color && a.text == b.text)
        << i << ": " << a.text << " / " << b.text;
  }
}

TEST(RedrawStatus, RepaintsLinesOneToAHundredButNotLineZero) {
  Fresh f;
  platform::Canvas before;
  frame::RedrawStatus(before);
  EXPECT_TRUE(before.ops.empty()); // nothing was ever written

  testing::internal::CaptureStderr();
  frame::StatusLine(0, "zero");
  frame::StatusLine(2, "two");
  frame::StatusLine(100, "hundred");
  frame::StatusLine(2, "two again");
  testing::internal::GetCapturedStderr();
  platform::Canvas paint;
  frame::RedrawStatus(paint);
  ASSERT_EQ(paint.ops.size(), 2u);
  EXPECT_EQ(paint.ops[0].text, "two again");
  EXPECT_EQ(paint.ops[0].y, lineY(2));
  EXPECT_EQ(paint.ops[1].text, "hundred");
  EXPECT_EQ(paint.ops[1].y, lineY(100));
}

TEST(StatusConsole, ChangesAreWrittenAndRepeatsThrottled) {
  Fresh f;
  testing::internal::CaptureStderr();
  frame::StatusLine(1, "Loading board");
  frame::StatusLine(1, "Loading board"); // unchanged: not written again
  frame::StatusLine(2, "");              // an empty line shows nothing
  for (int i = 1; i <= 1000; ++i)
    frame::StatusPrintf(5, "Net %d", i);
  frame::StatusLine(6, "Saving");
  platform::SetCaption("Tester");
  frame::ShowMessage("Board saved");
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(count(err, "Loading board\n"), 1u);
  EXPECT_EQ(err.find("Loading board\n"), 0u);
  EXPECT_NE(err.find("Net 1\n"), std::string::npos);
  EXPECT_LT(count(err, "Net "), 100u) << "repeats of one line are throttled";
  // The newest text of the held line comes before the next line.
  size_t last = err.find("Net 1000\n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(last, err.find("Saving\n"));
  EXPECT_LT(err.find("Saving\n"), err.find("Tester: Board saved\n"));
  EXPECT_EQ(frame::StatusText(5), "Net 1000");

  // A held line is written before a box.
  testing::internal::CaptureStderr();
  frame::StatusLine(8, "step 1");
  frame::StatusLine(8, "step 2");
  frame::ShowMessage("done");
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "step 1\nstep 2\nTester: done\n");
}

// A job that writes its progress on two lines in turn changes each line
// far faster than it can be read: each line's repeats are throttled as if
// it changed alone, and every line's newest text is written in the end.
TEST(StatusConsole, LinesChangedInTurnAreThrottledEachAlone) {
  Fresh f;
  testing::internal::CaptureStderr();
  frame::StatusLine(1, "Reading");
  for (int i = 1; i <= 1000; ++i) {
    frame::StatusPrintf(4, "Net %d", i);
    frame::StatusPrintf(3, "Comp %d", i);
  }
  frame::StatusLine(4, "Net 1000 done");
  frame::FlushStatus();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Reading\nNet 1\nComp 1\n"), 0u);
  EXPECT_LT(count(err, "Comp "), 100u);
  EXPECT_LT(count(err, "Net "), 100u);
  // The newest texts, in the order they were given.
  const std::string last = "Comp 1000\nNet 1000 done\n";
  ASSERT_GE(err.size(), last.size());
  EXPECT_EQ(err.substr(err.size() - last.size()), last);
  EXPECT_EQ(frame::StatusText(3), "Comp 1000");
  EXPECT_EQ(frame::StatusText(4), "Net 1000 done");

  // A line changed again just after it was written is held, and written
  // before the next line that is written.
  testing::internal::CaptureStderr();
  frame::StatusLine(3, "Comp a");
  frame::StatusLine(9, "Done");
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Comp a\nDone\n");
}

TEST(StatusConsole, OnATerminalTheBlockIsRedrawnInPlace) {
  Fresh f;
  int master, slave;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int savedErr = ::dup(2);
  ::dup2(slave, 2);
  frame::StatusLine(1, "Board");
  for (int i = 1; i <= 500; ++i)
    frame::StatusPrintf(2, "Net %d", i);
  frame::FlushStatus();
  ::dup2(savedErr, 2);
  ::close(savedErr);
  ::close(slave);
  std::string screen;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(master, buf, sizeof buf)) > 0)
    screen.append(buf, size_t(n));
  ::close(master);
  frame::ResetStatus();

  size_t redraws = count(screen, "\x1b[J");
  EXPECT_GE(redraws, 2u);
  EXPECT_LT(redraws, 100u) << "at most ten redraws a second";
  // Every redraw after the first moves up over the block it replaces, and
  // the last one shows both lines.
  EXPECT_EQ(count(screen, "\r\x1b["), redraws - 1);
  size_t lastDraw = screen.rfind("\r\x1b[2A");
  ASSERT_NE(lastDraw, std::string::npos);
  std::string tail = screen.substr(lastDraw);
  EXPECT_NE(tail.find("Board"), std::string::npos);
  EXPECT_NE(tail.find("Net 500"), std::string::npos);
}

TEST(ShowMessage, SwitchBShowsNothing) {
  Fresh f;
  platform::SetCaption("Tester");
  for (const char *line : {"-b", ""}) {
    testutil::ArgsGuard args(line);
    testing::internal::CaptureStderr();
    frame::ShowMessage("A problem that does not stop the job");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.empty(), *line != '\0') << line << ": " << err;
  }
}

// Runs the probe with its steps, with KORVEL_INTERRUPT_AFTER set when
// interruptAfter is not null.
e2e::Result runProbe(const std::string &steps, const char *interruptAfter) {
  auto env = e2e::baseEnv();
  if (interruptAfter) env["KORVEL_INTERRUPT_AFTER"] = interruptAfter;
  return e2e::run(KORVEL_BIN_DIR "/frame_probe", {steps}, ".", env);
}

TEST(AskInterrupt, SeenOnceAsEscThenAsTheFlagUntilReset) {
  struct Case {
    const char *name;
    const char *steps;
    const char *after; // KORVEL_INTERRUPT_AFTER, or null
    const char *out;
  } cases[] = {
      {"the third poll finds the key", "pppppp", "3", "0 0 27 1 1 1 \n"},
      {"ResetKeys clears the flag", "ppprpp", "2", "0 27 1 0 0 \n"},
      {"a poll count that is no number is ignored", "ppp", "x", "0 0 0 \n"},
      {"Ctrl-C is the key", "pspp", nullptr, "0 27 1 \n"},
      {"a press before the start-up's reset is discarded", "spp", nullptr, "0 0 \n"},
  };
  for (const auto &c : cases) {
    std::string steps = c.steps;
    // A press before the first poll stands for one before ResetKeys.
    if (steps[0] == 's') steps = "sr" + steps.substr(1);
    e2e::Result p = runProbe(steps, c.after);
    EXPECT_EQ(p.out, c.out) << c.name;
    EXPECT_EQ(p.exit, 0) << c.name;
  }
  // A second press ends the program at once.
  e2e::Result p = runProbe("pspsp", nullptr);
  EXPECT_NE(p.exit, 0);
  EXPECT_EQ(p.out, "0 27 ");
}

} // namespace
