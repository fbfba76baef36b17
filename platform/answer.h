// The answer source: where questions and dialogs take their answers.
//
// On a terminal the prompt is written on standard error and a line is read.
// When standard input is not a terminal the next line of it is the answer,
// without waiting for a person. At its end, or with no input at all, there is
// no answer and the caller takes its default (and says so through
// SayDefault). Lines are read byte by byte, so that the library and the
// program, each of which carries this layer, never take lines from each
// other's buffers.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes prompt (when not empty) on standard error, then reads one answer
// line without its line end. False when there is none.
bool ReadAnswer(std::string_view prompt, std::string &answer);

// Tells on standard error which default was taken for want of an answer.
void SayDefault(std::string_view caption, std::string_view what);

} // namespace platform
