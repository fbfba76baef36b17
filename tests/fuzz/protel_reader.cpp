// Fuzzing the Protel reader through protelimp's run: every input is written
// to a file of the run's folder and extracted onto the inch template, as the
// program would with "-b in.pcb out.vek inch.tpl". A run may end in a fatal
// error (the throwing sink turns it into an exception); it must never
// crash, hang or read outside a buffer, and a board it says it saved loads
// again.
#include <cstdint>
#include <string>

#include "boarddb/obspieces/collect.h"
#include "tests/fuzz/fuzz_import.h"
#include "translators/protel/protel_run.h"
#include "translators/protel/protel_state.h"

namespace {

std::string g_in, g_out, g_args;

const fuzzfolder::ImportRun kRun = {
    .run = protel::RunProtelImport, .afterFatal = kv::ObsPiecesForget, .reset = protel::ResetState};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.pcb");
  g_out = fuzzfolder::file("out.vek");
  fuzzfolder::copyFile(KORVEL_BIN_DIR "/inch.tpl", fuzzfolder::file("inch.tpl"));
  g_args = "-b " + g_in + " " + g_out + " inch.tpl";
  fuzzfolder::quietStderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::runImport(kRun, g_args, g_in, g_out, data, size);
  return 0;
}
