// Fuzzing the CadStar reader through cadstarimp's run: every input is
// written to a file of the run's folder and read as "-b in.cdi out.vek
// inch.tpl" would read it, into the inch template. A run may end in a fatal
// error (the throwing sink turns it into an exception); it must never
// crash, hang or read outside a buffer, and a board it says it saved loads
// back.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_import.h"
#include "translators/cadstar/cadstarimp.h"
#include "translators/cadstar/cdi_reader.h"

namespace {

std::string g_in, g_out, g_args;

// A fatal error leaves the input open: the program would end there.
const fuzzfolder::ImportRun kRun = {.run = cadstar::RunCadstarImport,
                                    .afterFatal = cadstar::CloseCadstarFile};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.cdi");
  g_out = fuzzfolder::file("out.vek");
  g_args = "-b " + g_in + " " + g_out + " " + KORVEL_BIN_DIR "/inch.tpl";
  fuzzfolder::quietStderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::runImport(kRun, g_args, g_in, g_out, data, size);
  return 0;
}
