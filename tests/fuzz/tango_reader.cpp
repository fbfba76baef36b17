// Fuzzing the Tango reader through tangoimp's run: every input is written
// to a file of the run's folder and extracted onto the inch template, as the
// program would with "-b in.pcb out.vek inch.tpl". A run may end in a fatal
// error (the throwing sink turns it into an exception); it must never
// crash, hang or read outside a buffer, and a board it says it saved loads
// again.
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

namespace {

std::string g_in, g_out, g_args;

void copyTemplate(const std::string &to) {
  FILE *in = std::fopen(KORVEL_BIN_DIR "/inch.tpl", "rb");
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
  g_in = fuzzfolder::file("in.pcb");
  g_out = fuzzfolder::file("out.vek");
  copyTemplate(fuzzfolder::file("inch.tpl"));
  g_args = "-b " + g_in + " " + g_out + " inch.tpl";
  // Status lines and messages would drown the fuzzer's own lines.
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  unlink(g_out.c_str());
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  int saved = 0;
  if (!fuzzfolder::survives([&] { saved = tango::RunTangoImport(); })) kv::ObsPiecesForget();
  tango::ResetState();
  fuzzfolder::closeAll();
  ParseClose();
  if (saved == 1) {
    if (!fuzzfolder::survives([&] {
          if (DbLoad(g_out.c_str(), 1) != 1) abort();
        }))
      abort();
    fuzzfolder::closeAll();
  }
  fuzzfolder::afterInput();
  return 0;
}
