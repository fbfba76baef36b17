// The answer source over standard input.
#include "platform/answer.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

bool ReadAnswer(std::string_view prompt, std::string &answer) {
  answer.clear();
  // What the process gathered for its line-buffered streams (the log's
  // among them) is in its files before anyone is asked.
  _flushlbf();
  if (!prompt.empty()) {
    std::fwrite(prompt.data(), 1, prompt.size(), stderr);
    if (!::isatty(0)) std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  bool any = false;
  for (;;) {
    char c;
    ssize_t n = ::read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    answer += c;
  }
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return any;
}

void SayDefault(std::string_view caption, std::string_view what) {
  std::string line(caption);
  line += ": no answer, taking ";
  line += what;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

} // namespace platform
