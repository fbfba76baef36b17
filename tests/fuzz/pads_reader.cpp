// Fuzzing the PADS reader through padsimp's run: every input is written to
// a file of the run's folder and read as "-b in.asc out.vek inch.tpl" would
// read it, onto the build's inch template. A run may end in a fatal error
// (the throwing sink turns it into an exception); it must never crash, hang
// or read outside a buffer, and a board it says it saved loads back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace {

std::string g_in, g_out, g_args;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.asc");
  g_out = fuzzfolder::file("out.vek");
  g_args = "-b " + g_in + " " + g_out + " " KORVEL_BIN_DIR "/inch.tpl";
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
  if (!fuzzfolder::survives([&] { saved = padsimp::RunPadsImport(); })) pads::CloseInput();
  fuzzfolder::closeAll();
  ParseClose();
  if (saved == 1 && DbLoad(g_out.c_str(), 1) != 1) abort();
  fuzzfolder::closeAll();
  fuzzfolder::afterInput();
  return 0;
}
