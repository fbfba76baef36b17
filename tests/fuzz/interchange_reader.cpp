// Fuzzing the VKX reader through xchgimp's run: every input is written to
// a file of the run's folder and read as "-b in.vkx out.vek" would read it,
// into a new board. A run may end in a fatal error (the throwing sink turns
// it into an exception); it must never crash, hang or read outside a
// buffer, and a board it says it saved loads back.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_import.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_reader.h"

namespace {

std::string g_in, g_out, g_args;

// A fatal error leaves the input open: the program would end there.
void closeLexer() {
  fuzzfolder::survives([] { xchg::LexClose(); });
}

const fuzzfolder::ImportRun kRun = {.run = xchgimp::RunInterchangeImport, .afterFatal = closeLexer};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.vkx");
  g_out = fuzzfolder::file("out.vek");
  xchg::LexSetFatalRoutine(&kv::ThrowingFatalSink);
  // The run without a template only needs the strategy file to be there.
  if (FILE *sf = std::fopen(fuzzfolder::file("std.sf").c_str(), "w")) std::fclose(sf);
  g_args = "-b " + g_in + " " + g_out;
  fuzzfolder::quietStderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::runImport(kRun, g_args, g_in, g_out, data, size);
  return 0;
}
