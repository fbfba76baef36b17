// The test host's job: copy the first file to the second. The input's first
// word can ask for more: "pause" holds the debug pause, "poll" polls the
// interrupt key ten times; once the copy is written, but before it is put in
// place, "fatal" raises a fatal error of the library, "oom" asks for more
// memory than there is, "signal N" raises signal N, "interrupt" presses the
// interrupt key twice. The name of the input is written to standard output
// as the job received it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "frame/app.h"
#include "frame/debugpause.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupt.h"

namespace {

const frame::ProgramInfo kHost = {"korvel_testhost", "Korvel Test Host", "Plimo_Korvel_Tool",
                                  false};

std::string readAll(FILE *f) {
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    s.append(buf, n);
  return s;
}

// What the input asks for once the copy is written.
void actOnCopy(const std::string &content) {
  if (content.rfind("fatal", 0) == 0) ComErrLong(33195, -5);
  if (content.rfind("oom", 0) == 0) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator ends the process rather than throw.
    throw std::bad_alloc();
#else
    std::vector<char> huge(size_t(1) << 60);
    std::printf("%d\n", huge[huge.size() / 2]); // never reached: the memory is not there
#endif
  }
  if (content.rfind("signal ", 0) == 0) std::raise(std::atoi(content.c_str() + 7));
  if (content.rfind("interrupt", 0) == 0) {
    std::raise(SIGINT);
    std::raise(SIGINT);
  }
}

int RunHostJob() {
  std::printf("load=%s\n", LoadFilename);
  std::fflush(stdout);
  FILE *in = platform::OpenInput(LoadFilename);
  if (!in) {
    platform::MessageBox(frame::Caption(), std::string("Cannot read ") + LoadFilename,
                         platform::BoxKind::Information);
    return 0;
  }
  std::string content = readAll(in);
  // Asked while the input is open: that is what makes it the run's input.
  bool overInput = *SaveFilename && platform::IsRunInput(SaveFilename);
  std::fclose(in);
  if (content.rfind("pause", 0) == 0) frame::DebugPause("paused");
  if (content.rfind("poll", 0) == 0)
    for (int i = 1; i <= 10; ++i)
      if (platform::PollInterruptKey()) std::printf("interrupted at poll %d\n", i);
  if (*SaveFilename) {
    if (overInput) {
      platform::MessageBox(frame::Caption(), std::string(SaveFilename) + " is the input itself",
                           platform::BoxKind::Information);
      return 0;
    }
    platform::OutputFile out;
    if (!out.Open(SaveFilename) ||
        std::fwrite(content.data(), 1, content.size(), out.Stream()) != content.size())
      return 0;
    std::fflush(out.Stream());
    actOnCopy(content);
    if (!out.Commit()) return 0;
  } else {
    actOnCopy(content);
  }
  OutStr("RunHostJob: done");
  return 1;
}

} // namespace

int main(int argc, char **argv) { return frame::ProgramMain(argc, argv, kHost, &RunHostJob); }
