// Fuzzing the VKX reader through xchgimp's run: every input is written to
// a file of the run's folder and read as "-b in.vkx out.vek" would read it,
// into a new board. A run may end in a fatal error (the throwing sink turns
// it into an exception); it must never crash, hang or read outside a
// buffer, and a board it says it saved loads back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_reader.h"

namespace {

std::string g_in, g_out, g_args;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.vkx");
  g_out = fuzzfolder::file("out.vek");
  g_args = "-b " + g_in + " " + g_out;
  xchg::LexSetFatalRoutine(&kv::ThrowingFatalSink);
  // The run without a template only needs the strategy file to be there.
  if (FILE *sf = std::fopen(fuzzfolder::file("std.sf").c_str(), "w")) std::fclose(sf);
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  unlink(g_out.c_str());
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  int saved = 0;
  // A fatal error leaves the input open: the program would end there.
  if (!fuzzfolder::survives([&] { saved = xchgimp::RunInterchangeImport(); })) {
    fuzzfolder::survives([] { xchg::LexClose(); });
  }
  fuzzfolder::closeAll();
  ParseClose();
  if (saved == 1 && DbLoad(g_out.c_str(), 1) != 1) abort();
  fuzzfolder::afterInput();
  return 0;
}
