// Boxes and the answer source: answers from standard input, defaults when
// there is none.
#include <gtest/gtest.h>

#include <string>

#include "platform/answer.h"
#include "platform/console.h"
#include "tests/testutil.h"

namespace {

using platform::BoxKind;
using platform::Button;
using testutil::StdinGuard;

// Feeds text to standard input, captures standard error, and checks both the button a box returns
// and what it prints. Answers are matched without regard to case, and an unknown or absent one
// falls back to the caller's default. In most cases the default differs from the wanted button, so
// that a box ignoring its input would fail.
TEST(MessageBox, QuestionsTakeTheirAnswerOrTheDefault) {
  struct Case {
    const char *name;
    BoxKind kind;
    std::string input;
    Button deflt;
    Button want;
  } cases[] = {
      {"yes", BoxKind::YesNo, "yes\n", Button::No, Button::Yes},
      {"Y in upper case", BoxKind::YesNo, "Y\r\n", Button::No, Button::Yes},
      {"no", BoxKind::YesNo, "n\n", Button::Yes, Button::No},
      {"no input: the default", BoxKind::YesNo, "", Button::Yes, Button::Yes},
      {"something else: the default", BoxKind::YesNo, "maybe\n", Button::No, Button::No},
      {"cancel", BoxKind::OkCancel, "Cancel\n", Button::Ok, Button::Cancel},
      {"ok", BoxKind::OkCancel, "OK\n", Button::Cancel, Button::Ok},
      {"an information box reads nothing", BoxKind::Information, "yes\n", Button::Ok, Button::Ok},
  };
  for (const auto &c : cases) {
    StdinGuard in(c.input);
    testing::internal::CaptureStderr();
    Button b = platform::MessageBox("Cap", "Question?", c.kind, c.deflt);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(b, c.want) << c.name;
    // rfind from position 0 can match at the start alone, so this checks that the caption and
    // question come first, whatever follows them. The information box must print them too, though
    // it reads no answer.
    EXPECT_EQ(err.rfind("Cap: Question?\n", 0), 0u) << c.name << err;
  }
}

TEST(AnswerSource, LinesInTurnThenNone) {
  // The three lines end in a line feed, in a carriage return and line feed, and in nothing; each
  // must come back bare, and the unfinished last one still counts as an answer.
  StdinGuard in("first\nsecond\r\nlast");
  std::string a;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(platform::ReadAnswer("", a));
  EXPECT_EQ(a, "first");
  ASSERT_TRUE(platform::ReadAnswer("", a));
  EXPECT_EQ(a, "second");
  ASSERT_TRUE(platform::ReadAnswer("", a));
  EXPECT_EQ(a, "last");
  EXPECT_FALSE(platform::ReadAnswer("", a));
  platform::SayDefault("Cap", "cancel");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cap: no answer, taking cancel\n");
}

} // namespace
