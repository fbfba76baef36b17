// What the fuzz targets of the translators' runs share: the files they copy
// into the run's folder, the quieting of the messages that would drown the
// fuzzer's own lines, and one input carried through an extractor's run as
// the program would carry it, with the check that a board the run says it
// saved loads back whole.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"

namespace fuzzfolder {

// Copies the file from to the path to; a missing file ends the run, since
// no input could be tried without it.
inline void copyFile(const char *from, const std::string &to) {
  FILE *in = std::fopen(from, "rb");
  FILE *out = std::fopen(to.c_str(), "wb");
  if (!in || !out) abort();
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
}

// Status lines and messages would drown the fuzzer's own lines.
inline void quietStderr() {
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
}

// An extractor's run as a fuzz target drives it: the run itself, what a
// fatal error leaves open that the program would have ended with, and the
// state to forget after every input (either may be null).
struct ImportRun {
  int (*run)();
  void (*afterFatal)();
  void (*reset)();
};

// Writes the input to in, runs the extractor with the command line args
// (which names in and out) and, when the run says it saved out, loads it:
// a fatal error there, or a refusal, is a fault.
inline void runImport(const ImportRun &r, const std::string &args, const std::string &in,
                      const std::string &out, const uint8_t *data, size_t size) {
  writeInput(in, data, size);
  unlink(out.c_str());
  frame::ResetStatus();
  ParseArgs(args.c_str());
  int saved = 0;
  if (!survives([&] { saved = r.run(); }) && r.afterFatal) r.afterFatal();
  if (r.reset) r.reset();
  closeAll();
  ParseClose();
  if (saved == 1) {
    if (!survives([&] {
          if (DbLoad(out.c_str(), 1) != 1) abort();
        }))
      abort();
    closeAll();
  }
  afterInput();
}

} // namespace fuzzfolder
