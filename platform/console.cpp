// Boxes on standard error and their answers from the answer source.
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/answer.h"

namespace platform {
namespace {

std::string g_caption;

std::string lowered(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t') continue;
    out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return out;
}

const char *buttonName(Button b) {
  switch (b) {
  case Button::Ok:
    return "OK";
  case Button::Cancel:
    return "Cancel";
  case Button::Yes:
    return "Yes";
  case Button::No:
    return "No";
  }
  return "OK";
}

} // namespace

void SetCaption(std::string_view caption) { g_caption = caption; }
const std::string &Caption() { return g_caption; }

void ErrorLine(std::string_view text) {
  // One write for the line and its end: standard error is unbuffered, and a
  // job that shows its progress line by line would pay two calls a line.
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void DebuggerWrite(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

Button MessageBox(std::string_view caption, std::string_view text, BoxKind kind,
                  Button defaultButton) {
  // A box raised before the program's caption is known carries none.
  std::string line(caption);
  if (!line.empty()) line += ": ";
  line += text;
  ErrorLine(line);
  if (kind == BoxKind::Information || kind == BoxKind::Stop) return Button::Ok;

  bool yesNo = kind == BoxKind::YesNo;
  std::string answer;
  if (ReadAnswer(yesNo ? "[yes/no] " : "[ok/cancel] ", answer)) {
    std::string a = lowered(answer);
    if (yesNo && (a == "y" || a == "yes")) return Button::Yes;
    if (yesNo && (a == "n" || a == "no")) return Button::No;
    if (!yesNo && a == "ok") return Button::Ok;
    if (!yesNo && (a == "cancel" || a == "c")) return Button::Cancel;
  }
  SayDefault(caption, buttonName(defaultButton));
  return defaultButton;
}

} // namespace platform
