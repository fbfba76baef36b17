// The console that stands in for the main window and its boxes.
//
// Results go to standard output; status and messages to standard error. A
// message box is its text on standard error, prefixed by the caption; a
// question takes its answer from the answer source (answer.h), so a run
// without a terminal never blocks. The caption is the program's; the frame
// sets it once at start-up.
#pragma once

#include <string>
#include <string_view>

namespace platform {

void SetCaption(std::string_view caption);
const std::string &Caption();

// The kinds of box and the buttons they answer with.
enum class BoxKind { Information, Stop, YesNo, OkCancel };
enum class Button { Ok, Cancel, Yes, No };

// Shows text as a box titled with caption: "CAPTION: TEXT" on standard
// error, the text alone when there is no caption. An information or stop box
// answers Ok at once; a question reads its answer ("y", "yes", "n", "no",
// "ok", "cancel", in any case) from the answer source and takes
// defaultButton when the source has none or gives something else.
Button MessageBox(std::string_view caption, std::string_view text, BoxKind kind,
                  Button defaultButton = Button::Ok);

// One line on standard error, as it is (status and notes of the frame).
void ErrorLine(std::string_view text);

// The debugger's output service: the bytes as they are, on standard error.
void DebuggerWrite(std::string_view bytes);

} // namespace platform
