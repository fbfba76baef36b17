// Fuzzing tangoback's copy of a Tango file: a board is extracted once from
// a sample Tango file, and every input is copied back against it, as the
// program would with "-b board.vek in.pcb out.rou". A run may end in a
// fatal error (the throwing sink turns it into an exception); it must never
// crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/obspieces/collect.h"
#include "boarddb/services/args.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_import.h"
#include "translators/tango/tango_run.h"
#include "translators/tango/tango_state.h"
#include "translators/tango/tangoback.h"

namespace {

std::string g_in, g_args;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  fuzzfolder::copyFile(KORVEL_BIN_DIR "/inch.tpl", fuzzfolder::file("inch.tpl"));
  const std::string sample = fuzzfolder::file("sample.pcb");
  fuzzfolder::copyFile(KORVEL_SOURCE_DIR "/tests/data/tango/comment_head.pcb", sample);
  const std::string board = fuzzfolder::file("board.vek");
  fuzzfolder::quietStderr();
  ParseArgs(("-b " + sample + " " + board + " inch.tpl").c_str());
  int saved = 0;
  fuzzfolder::survives([&] { saved = tango::RunTangoImport(); });
  tango::ResetState();
  fuzzfolder::closeAll();
  ParseClose();
  if (saved != 1) abort();
  g_in = fuzzfolder::file("in.pcb");
  g_args = "-b " + board + " " + g_in + " " + fuzzfolder::file("out.rou");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  if (!fuzzfolder::survives([&] { tangoback::RunTangoBack(); })) kv::ObsPiecesForget();
  fuzzfolder::closeAll();
  ParseClose();
  fuzzfolder::afterInput();
  return 0;
}
