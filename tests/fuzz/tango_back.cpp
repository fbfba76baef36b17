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
#include "tests/fuzz/fuzz_folder.h"
#include "translators/tango/tango_run.h"
#include "translators/tango/tango_state.h"
#include "translators/tango/tangoback.h"

namespace {

std::string g_in, g_args;

void copyFile(const char *from, const std::string &to) {
  FILE *in = std::fopen(from, "rb");
  FILE *out = std::fopen(to.c_str(), "wb");
  if (!in || !out) abort();
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  copyFile(KORVEL_BIN_DIR "/inch.tpl", fuzzfolder::file("inch.tpl"));
  const std::string sample = fuzzfolder::file("sample.pcb");
  copyFile(KORVEL_SOURCE_DIR "/tests/data/tango/comment_head.pcb", sample);
  const std::string board = fuzzfolder::file("board.vek");
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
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
