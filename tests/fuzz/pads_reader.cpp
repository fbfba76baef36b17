// Fuzzing the PADS reader through padsimp's run: every input is written to
// a file of the run's folder and read as "-b in.asc out.vek inch.tpl" would
// read it, onto the build's inch template. A run may end in a fatal error
// (the throwing sink turns it into an exception); it must never crash, hang
// or read outside a buffer, and a board it says it saved loads back.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_import.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace {

std::string g_in, g_out, g_args;

// A fatal error leaves the input open: the program would end there.
const fuzzfolder::ImportRun kRun = {.run = padsimp::RunPadsImport, .afterFatal = pads::CloseInput};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.asc");
  g_out = fuzzfolder::file("out.vek");
  g_args = "-b " + g_in + " " + g_out + " " KORVEL_BIN_DIR "/inch.tpl";
  fuzzfolder::quietStderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::runImport(kRun, g_args, g_in, g_out, data, size);
  return 0;
}
