// Fuzzing the PDIF reader with the parsing it serves: every input is read as
// a PDIF design into the inch template (with the default settings file's
// layer map), then as a pad-definition file. A run may end in a fatal error
// (the throwing sink turns it into an exception); it must never crash, hang
// or read outside a buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_import.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"
#include "translators/pdif/pdif_structure.h"
#include "translators/pdif/pdif_vekdef.h"

namespace {
std::string g_in;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.pdf");
  // The layer map is read from the settings file of the current folder.
  fuzzfolder::copyFile(KORVEL_SOURCE_DIR "/data/korvel.ini", fuzzfolder::file("korvel.ini"));
  fuzzfolder::quietStderr();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  frame::ResetStatus();
  pdif::ResetReader();
  pdif::ResetLayers();
  pdif::ResetRun();
  if (DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1) != 1) abort();
  fuzzfolder::survives([] {
    if (pdif::PdifOpen(g_in.c_str())) pdif::ParsePdif();
  });
  pdif::PdifClose();
  fuzzfolder::survives([] {
    if (pdif::PdifOpen(g_in.c_str())) pdif::ParseVekDef();
    pdif::CheckPadType();
  });
  pdif::PdifClose();
  fuzzfolder::closeAll();
  fuzzfolder::afterInput();
  return 0;
}
