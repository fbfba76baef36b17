// The test host's job: copy the first file to the second. The input's first
// word can ask for more: "fatal" raises a fatal error of the library during
// the job, "pause" holds the debug pause, "poll" polls the interrupt key ten
// times. The name of the input is written to standard output as the job
// received it.
#include <cstdio>
#include <string>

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

int RunHostJob() {
  std::printf("load=%s\n", LoadFilename);
  std::fflush(stdout);
  FILE *in = platform::OpenExisting(LoadFilename, "rb");
  if (!in) {
    platform::MessageBox(frame::Caption(), std::string("Cannot read ") + LoadFilename,
                         platform::BoxKind::Information);
    return 0;
  }
  std::string content = readAll(in);
  std::fclose(in);
  if (content.rfind("fatal", 0) == 0) ComErrLong(33195, -5);
  if (content.rfind("pause", 0) == 0) frame::DebugPause("paused");
  if (content.rfind("poll", 0) == 0)
    for (int i = 1; i <= 10; ++i)
      if (platform::PollInterruptKey()) std::printf("interrupted at poll %d\n", i);
  if (*SaveFilename) {
    platform::OutputFile out;
    if (!out.Open(SaveFilename) ||
        std::fwrite(content.data(), 1, content.size(), out.Stream()) != content.size() ||
        !out.Commit())
      return 0;
  }
  OutStr("RunHostJob: done");
  return 1;
}

} // namespace

int main(int argc, char **argv) { return frame::ProgramMain(argc, argv, kHost, &RunHostJob); }
