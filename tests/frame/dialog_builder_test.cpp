// The dialog builder: sizes and rows of the layout, the closing buttons,
// misuse that is fatal, and the modal loop answered from standard input:
// OK refused by the callback, Help, check boxes and nested dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boarddb/services/lang.h"
#include "frame/dialog_builder.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using namespace frame;

// Ids of controls that the control file has no text for: the tests give
// their labels through UDSetText.
constexpr uint16_t kFirst = 60001;

// The builder's state is shared by the whole process and some tests leave dialogs open, so it is
// reset both before and after each test. The control file is loaded once for the suite.
struct Builder : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override { UDReset(); }
  void TearDown() override { UDReset(); }
  testutil::SinkGuard sink;
};

// What the callback saw, and what it does.
struct Script {
  // Codes are recorded in the order they arrive. What on returns is handed back to the dialog; by
  // default that is 1, which accepts everything.
  std::vector<int> codes;
  std::function<int(int)> on = [](int) { return 1; };
};
// The builder takes a plain function, which cannot capture, so the script is reached through this
// pointer. It points at a local of the running test and must be set before a dialog with scripted
// is run.
Script *g_script = nullptr;
int scripted(int code) {
  g_script->codes.push_back(code);
  return g_script->on(code);
}

// The entries of the current dialog that are controls (no spaces or group
// marks), with their rows told by their y.
std::vector<UdEntry> controls() {
  // Returns copies, so a test can still examine the controls after the dialog has closed.
  std::vector<UdEntry> out;
  for (const UdEntry &e : UDEntries())
    if (e.kind == kUdText || e.kind == kUdButton) out.push_back(e);
  return out;
}

// The test adds only the two texts; the three buttons come from running the dialog, which makes
// five controls. They are captured at kUdInit, when the layout is complete and the dialog is still
// current.
TEST_F(Builder, ATextOnlyDialogGetsOkHelpAndCancelOnItsLastRowSpreadEvenly) {
  Script s;
  std::vector<UdEntry> seen;
  s.on = [&](int code) {
    if (code == kUdInit) seen = controls();
    return 1;
  };
  g_script = &s;
  testutil::StdinGuard in("OK\n");
  ASSERT_EQ(UDBeginDialog(&scripted, 0, "Texts"), 1);
  UDAddText(kUdCentre, 0, "A line of text", kUdNewRow, 1);
  UDAddText(kUdLeft, 0, "Another", kUdNewRow, 1);
  EXPECT_EQ(UDRunDialog(), 1);
  ASSERT_EQ(seen.size(), 5u);
  const UdEntry &ok = seen[2], &help = seen[3], &cancel = seen[4];
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ(help.text, "Help");
  EXPECT_EQ(cancel.text, "Cancel");
  EXPECT_EQ(ok.y, help.y);
  EXPECT_EQ(help.y, cancel.y);
  EXPECT_GT(ok.y, seen[1].y);
  // Equal gaps: between the left side and OK, OK and Help, Help and Cancel.
  int gap = ok.x;
  EXPECT_EQ(help.x - (ok.x + ok.cx), gap);
  EXPECT_EQ(cancel.x - (help.x + help.cx), gap);
  EXPECT_EQ((std::vector<int>{kUdInit, kUdOkCode}), s.codes);
}

// Mode 0 starts a row and mode 1 stays on the current one. A mode n of 2 or more fills rows of n:
// with four controls of mode 3, the first three share row 0 and the fourth opens row 1.
TEST_F(Builder, RowModesShareRowsAndFillRowsOfN) {
  struct Case {
    const char *name;
    std::vector<int> modes;
    std::vector<int> rowOf; // the row index of each control
  };
  const Case cases[] = {
      {"0 and 1 share a row, then 0 starts one", {0, 1, 0}, {0, 0, 1}},
      {"fourteen of mode 2 make seven rows of two",
       std::vector<int>(14, 2),
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
      {"mode 3 fills rows of three", {3, 3, 3, 3}, {0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UDReset();
    Script s;
    std::vector<int> ys;
    // Only ids from kFirst on are kept; the row of closing buttons would otherwise add heights
    // that the table does not list.
    s.on = [&](int code) {
      if (code == kUdInit)
        for (const UdEntry &e : controls())
          if (e.id >= kFirst) ys.push_back(e.y);
      return 1;
    };
    g_script = &s;
    testutil::StdinGuard in("OK\n");
    ASSERT_EQ(UDBeginDialog(&scripted, 0, "Rows"), 1);
    for (size_t i = 0; i < c.modes.size(); ++i) {
      // The button has to exist before its text is set, since UDSetText is fatal for an id that no
      // control has.
      UDAddButton(kUdCheck, uint16_t(kFirst + i), c.modes[i], 0, 1);
      UDSetText(uint16_t(kFirst + i), kFirst + int(i), "Box");
    }
    UDRunDialog();
    ASSERT_EQ(ys.size(), c.modes.size());
    std::vector<int> rows;
    int row = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
      // A change of height starts the next row, so heights become indexes that do not depend on
      // the spacing: a, a, b gives 0, 0, 1.
      if (i > 0 && ys[i] != ys[i - 1]) ++row;
      rows.push_back(row);
    }
    EXPECT_EQ(rows, c.rowOf);
  }
}

// A line of text takes 8 units of height plus 2 for the control: one line gives 10, three give 3 *
// 8 + 2 = 26. The dialog is only built, never run, so it needs no callback.
TEST_F(Builder, SizesFollowTheKindOfControl) {
  ASSERT_EQ(UDBeginDialog(nullptr, 0, "Sizes"), 1);
  UDAddText(kUdLeft, 0, "abcdefg", kUdNewRow, 1); // (7 + 1) * 4 * 7 / 8 + 4
  UDAddText(kUdLeft, 0, "two", kUdNewRow, -3);    // three lines high
  UDAddSpace(kUdNewRow);
  UDAddButton(kUdPush, kFirst, kUdNewRow, 0, 1);
  UDAddButton(kUdCheck, kFirst + 1, kUdNewRow, 0, 1);
  UDSetText(kFirst + 1, 7, "&Check");
  // Entry 0 is there before the first control is added, so the controls below start at index 1.
  const std::vector<UdEntry> &e = UDEntries();
  EXPECT_EQ(e[1].cx, 32);
  EXPECT_EQ(e[1].cy, 10);
  EXPECT_EQ(e[2].cy, 26);
  EXPECT_EQ(e[3].cx, 2);
  EXPECT_EQ(e[3].cy, 2);
  EXPECT_EQ(e[4].cx, 0) << "a button without a message has no text and no size";
  EXPECT_EQ(e[4].text, "");
  // "&Check" counts as 6 characters with its mark, so the width is 8 * 4 + 8 = 40.
  EXPECT_EQ(e[5].cx, (6 + 2) * 4 + 8);
  EXPECT_EQ(e[5].cy, 10);
  EXPECT_EQ(e[5].accel, 'C');
  EXPECT_EQ(e[5].value, 7);
  // The accelerator is the letter after the mark, in upper case; without a mark, or with nothing
  // after it, the result is 0.
  EXPECT_EQ(parseAccel("E&xit"), 'X');
  EXPECT_EQ(parseAccel("none"), 0);
  EXPECT_EQ(parseAccel("end&"), 0);
}

TEST_F(Builder, MisuseIsFatalWithItsCode) {
  struct Case {
    const char *name;
    std::function<void()> misuse;
    int32_t code;
  };
  const Case cases[] = {
      {"the same id twice",
       [] {
         UDAddButton(kUdPush, kFirst, 0, 0, 1);
         UDAddButton(kUdPush, kFirst, 0, 0, 1);
       },
       31109},
      {"a row mode above 32", [] { UDAddSpace(33); }, 31107},
      {"unknown button flags", [] { UDAddButton(kUdPush | kUdCheck, kFirst, 0, 0, 1); }, 32628},
      {"unknown text flags", [] { UDAddText(kUdLeft | kUdRight, 0, "x", 0, 1); }, 32629},
      {"a text for an id no control has", [] { UDSetText(kFirst + 9, 0, "x"); }, 32671},
      {"a hundredth entry",
       [] {
         for (int i = 0; i < 100; ++i)
           UDAddSpace(0);
       },
       31181},
      {"a group left open",
       [] {
         UDBeginGroup(0, 0, 1);
         UDRunDialog();
       },
       31313},
      {"OK posted while nothing is shown", [] { UDPostOk(); }, 31356},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each misuse leaves its dialog half built, so the next case has to start from a reset.
    UDReset();
    ASSERT_EQ(UDBeginDialog(nullptr, 0, "Misuse"), 1);
    // catchFatal hands the fatal error back as a value, so the loop can go on to the next case.
    EXPECT_EQ(testutil::catchFatal(c.misuse).code, c.code);
  }
}

// The five dialogs are never run and so stay open together. A sixth is an ordinary failure that
// returns 0, unlike the fatal misuse above.
TEST_F(Builder, TheSixthDialogIsRefusedWithAMessage) {
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(UDBeginDialog(nullptr, 0, "Open"), 1);
  EXPECT_EQ(UDBeginDialog(nullptr, 0, "One too many"), 0);
}

TEST_F(Builder, OkRefusedByTheCallbackLeavesTheDialogOpenAndHelpPostsTheTitleId) {
  Script s;
  int oks = 0;
  // The counter moves only on OK codes, as && stops at any other. The first OK returns 0 and is
  // refused, the second returns 1. kUdInit gets 0 as well, and the dialog opens all the same.
  s.on = [&](int code) { return code == kUdOkCode && ++oks == 2 ? 1 : 0; };
  g_script = &s;
  testutil::StdinGuard in("ok\nhelp\nOK\n");
  ASSERT_EQ(UDBeginDialog(&scripted, 31340, "Title"), 1);
  EXPECT_EQ(UDRunDialog(), 1);
  EXPECT_EQ((std::vector<int>{kUdInit, kUdOkCode, kUdOkCode}), s.codes)
      << "Help reaches no callback";
  EXPECT_EQ(UDLastHelpPosted(), 31340);
}

// An answer names a button by its text without the & mark, and "Tick=1" also gives the check box
// its value. The line that matches no control is passed over without a call to the callback.
TEST_F(Builder, ButtonsReachTheCallbackAndCheckBoxesTakeTheirAnswers) {
  Script s;
  int checked = -1;
  s.on = [&](int code) {
    // Read during the OK call, while the dialog and its controls still exist.
    if (code == kUdOkCode) checked = UDIsButtonChecked(kFirst + 1);
    return 1;
  };
  g_script = &s;
  testutil::StdinGuard in("Press\nnothing like it\nTick=1\nOK\n");
  ASSERT_EQ(UDBeginDialog(&scripted, 0, "Buttons"), 1);
  UDAddButton(kUdPush, kFirst, 0, 0, 1);
  UDSetText(kFirst, kFirst, "&Press");
  UDAddButton(kUdCheck, kFirst + 1, 0, 0, 1);
  UDSetText(kFirst + 1, kFirst + 1, "Tick");
  EXPECT_EQ(UDRunDialog(), 1);
  EXPECT_EQ((std::vector<int>{kUdInit, kFirst, kFirst + 1, kUdOkCode}), s.codes);
  EXPECT_EQ(checked, 1);
}

// With the input at its end no further answer can come, so trying a refused OK again would never
// finish; the dialog sends the cancel code and returns 0.
TEST_F(Builder, WithoutAnswersOkIsTriedOnceAndThenTheDialogIsCancelled) {
  Script s;
  s.on = [](int code) { return code == kUdOkCode ? 0 : 1; };
  g_script = &s;
  testutil::StdinGuard in("");
  ASSERT_EQ(UDBeginDialog(&scripted, 0, "Stuck"), 1);
  EXPECT_EQ(UDRunDialog(), 0);
  EXPECT_EQ((std::vector<int>{kUdInit, kUdOkCode, kUdCancelCode}), s.codes);
}

// inner is a plain function without captures, so it leaves the owner it saw here for the test to
// compare.
void *g_innerOwner = nullptr;
int inner(int code) {
  if (code == kUdInit) g_innerOwner = UDOwner();
  return 1;
}

// The inner dialog runs inside the outer one's callback. "Nest" presses the button, the first OK
// closes the inner dialog and the second closes the outer.
TEST_F(Builder, ANestedDialogIsOwnedByTheOuterOneWhichIsCurrentAgainAfterIt) {
  void *outerWindow = nullptr;
  g_innerOwner = nullptr;
  std::string titleAfter;
  Script s;
  s.on = [&](int code) {
    if (code != kFirst) return 1;
    // Has to be read before UDBeginDialog, which makes the inner dialog the current one.
    outerWindow = UDDialogWindow();
    UDBeginDialog(&inner, 0, "Inner");
    UDAddText(kUdLeft, 0, "inside", 0, 1);
    UDRunDialog();
    titleAfter = UDTitle();
    return 1;
  };
  g_script = &s;
  testutil::StdinGuard in("Nest\nOK\nOK\n");
  ASSERT_EQ(UDBeginDialog(&scripted, 0, "Outer"), 1);
  UDAddButton(kUdPush, kFirst, 0, 0, 1);
  UDSetText(kFirst, kFirst, "Nest");
  EXPECT_EQ(UDRunDialog(), 1);
  EXPECT_NE(outerWindow, nullptr);
  EXPECT_EQ(g_innerOwner, outerWindow);
  EXPECT_EQ(titleAfter, "Outer");
}

TEST_F(Builder, TheLayoutOfATestDialogMatchesGolden) {
  std::string layout;
  Script s;
  s.on = [&](int code) {
    // The layout is taken while the dialog is open, since the text describes the current dialog.
    if (code == kUdInit) layout = UDLayoutText();
    return 1;
  };
  g_script = &s;
  testutil::StdinGuard in("OK\n");
  ASSERT_EQ(UDBeginDialog(&scripted, 0, "Section choice"), 1);
  UDAddSpace(kUdNewRow);
  UDAddText(kUdCentre, 0, "Choose the sections to write:", kUdNewRow, 1);
  UDBeginGroup(31344, kUdNewRow, 1);
  const char *sections[] = {"Components", "Nets", "Routes", "Texts"};
  for (int i = 0; i < 4; ++i) {
    UDAddButton(kUdCheck, uint16_t(kFirst + i), 2, i % 2, 1);
    UDSetText(uint16_t(kFirst + i), kFirst + i, sections[i]);
  }
  // The group must be closed before the dialog runs; an open one is fatal there.
  UDEndGroup();
  UDAddButton(kUdPush | kUdDisabled, kFirst + 9, kUdNewRow, 0, 1);
  UDSetText(kFirst + 9, kFirst + 9, "&Later");
  ASSERT_EQ(UDRunDialog(), 1);
  golden::expectText(layout, "frame/dialog_layout.txt");
}

} // namespace
